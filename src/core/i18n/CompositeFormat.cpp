#include "velquist/core/i18n/CompositeFormat.h"

#include <charconv>
#include <cmath>
#include <optional>

#include <fmt/format.h>

namespace velquist::i18n {

namespace {

// Digits of an optional precision such as the "2" of "F2"; fallback when absent.
std::optional<int> Precision(std::string_view digits, int fallback) {
    if (digits.empty()) {
        return fallback;
    }
    int value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value > 99) {
        return std::nullopt;
    }
    return value;
}

std::string Group(std::string integerDigits, const std::string& separator) {
    std::string out;
    const bool negative = !integerDigits.empty() && integerDigits[0] == '-';
    std::string_view digits(integerDigits);
    if (negative) {
        digits.remove_prefix(1);
    }
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) {
            out += separator;
        }
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

// Fixed notation with the culture's separators; grouped for "N".
std::string Fixed(double value, int decimals, bool grouped, const NumberFormat& numbers) {
    std::string text = fmt::format("{:.{}f}", value, decimals);
    if (text == "-" + fmt::format("{:.{}f}", 0.0, decimals)) {
        text.erase(0, 1); // no "-0.00"
    }
    const auto point = text.find('.');
    std::string integer = text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    if (grouped) {
        integer = Group(std::move(integer), numbers.GroupSeparator);
    }
    return fraction.empty() ? integer : integer + numbers.DecimalSeparator + fraction;
}

std::string FormatDouble(double value, std::string_view spec, const NumberFormat& numbers) {
    if (!std::isfinite(value)) {
        return std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
    }
    if (!spec.empty()) {
        const char kind = static_cast<char>(spec[0] & ~0x20);
        if (kind == 'F' || kind == 'N') {
            if (auto decimals = Precision(spec.substr(1), 2)) {
                return Fixed(value, *decimals, kind == 'N', numbers);
            }
        }
    }
    std::string text = fmt::format("{}", value);
    if (auto point = text.find('.'); point != std::string::npos) {
        text.replace(point, 1, numbers.DecimalSeparator);
    }
    return text;
}

template <class Integer>
std::string FormatInteger(Integer value, std::string_view spec, const NumberFormat& numbers) {
    if (!spec.empty()) {
        const char kind = static_cast<char>(spec[0] & ~0x20);
        if (kind == 'D') {
            if (auto width = Precision(spec.substr(1), 0)) {
                const bool negative = value < Integer{};
                std::string digits = fmt::format("{}", value);
                if (negative) {
                    digits.erase(0, 1);
                }
                if (static_cast<int>(digits.size()) < *width) {
                    digits.insert(0, static_cast<std::size_t>(*width) - digits.size(), '0');
                }
                return negative ? "-" + digits : digits;
            }
        }
        if (kind == 'F' || kind == 'N') {
            if (auto decimals = Precision(spec.substr(1), 2)) {
                if (kind == 'N' && *decimals == 0) {
                    return Group(fmt::format("{}", value), numbers.GroupSeparator);
                }
                return Fixed(static_cast<double>(value), *decimals, kind == 'N', numbers);
            }
        }
    }
    return fmt::format("{}", value);
}

std::string FormatDate(const DateTime& date, std::string_view pattern) {
    if (pattern.empty()) {
        pattern = "yyyy-MM-dd HH:mm:ss";
    }
    std::string out;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) {
            ++run;
        }
        auto number = [&](int value, std::size_t minimumDigits) { out += fmt::format("{:0{}}", value, minimumDigits); };
        switch (c) {
        case 'y':
            if (run <= 2) {
                number(date.Year % 100, run);
            } else {
                number(date.Year, run);
            }
            break;
        case 'M':
            number(date.Month, std::min<std::size_t>(run, 2));
            break;
        case 'd':
            number(date.Day, std::min<std::size_t>(run, 2));
            break;
        case 'H':
            number(date.Hour, std::min<std::size_t>(run, 2));
            break;
        case 'h':
            number(date.Hour % 12 == 0 ? 12 : date.Hour % 12, std::min<std::size_t>(run, 2));
            break;
        case 'm':
            number(date.Minute, std::min<std::size_t>(run, 2));
            break;
        case 's':
            number(date.Second, std::min<std::size_t>(run, 2));
            break;
        case 'f': {
            std::string millis = fmt::format("{:03}", date.Millisecond) + std::string(4, '0');
            out += millis.substr(0, std::min<std::size_t>(run, 7));
            break;
        }
        case 't':
            out += std::string_view(date.Hour < 12 ? "AM" : "PM").substr(0, run == 1 ? 1 : 2);
            break;
        case '\'':
        case '"': {
            const auto close = pattern.find(c, i + 1);
            const auto end = close == std::string_view::npos ? pattern.size() : close;
            out += pattern.substr(i + 1, end - i - 1);
            i = close == std::string_view::npos ? pattern.size() : close + 1;
            continue;
        }
        case '\\':
            if (i + 1 < pattern.size()) {
                out += pattern[i + 1];
            }
            i += 2;
            continue;
        default:
            out.append(run, c);
            break;
        }
        i += run;
    }
    return out;
}

std::optional<std::string> FormatArgumentText(const FormatArgument& argument, std::string_view spec,
                                              const NumberFormat& numbers) {
    struct Visitor {
        std::string_view Spec;
        const NumberFormat& Numbers;
        std::optional<std::string> operator()(std::monostate) const { return std::nullopt; }
        std::optional<std::string> operator()(const std::string& text) const { return text; }
        std::optional<std::string> operator()(std::int64_t value) const { return FormatInteger(value, Spec, Numbers); }
        std::optional<std::string> operator()(std::uint64_t value) const { return FormatInteger(value, Spec, Numbers); }
        std::optional<std::string> operator()(double value) const { return FormatDouble(value, Spec, Numbers); }
        std::optional<std::string> operator()(const DateTime& date) const { return FormatDate(date, Spec); }
    };
    return std::visit(Visitor{spec, numbers}, argument);
}

std::string Align(std::string text, int alignment) {
    // Width counts UTF-8 code points.
    std::size_t length = 0;
    for (unsigned char c : text) {
        length += (c & 0xC0) != 0x80 ? 1 : 0;
    }
    const std::size_t width = static_cast<std::size_t>(std::abs(alignment));
    if (length >= width) {
        return text;
    }
    const std::string padding(width - length, ' ');
    return alignment > 0 ? padding + text : text + padding;
}

} // namespace

std::string CompositeFormat(std::string_view format, std::span<const FormatArgument> arguments,
                            const NumberFormat& numbers) {
    std::string out;
    out.reserve(format.size());
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c == '}') {
            out += '}';
            i += (i + 1 < format.size() && format[i + 1] == '}') ? 2 : 1;
            continue;
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        const auto close = format.find('}', i + 1);
        if (close == std::string_view::npos) {
            out.append(format.substr(i));
            break;
        }
        const std::string_view item = format.substr(i + 1, close - i - 1);
        const std::string_view whole = format.substr(i, close - i + 1);
        i = close + 1;

        std::string_view head = item;
        std::string_view spec;
        if (const auto colon = item.find(':'); colon != std::string_view::npos) {
            head = item.substr(0, colon);
            spec = item.substr(colon + 1);
        }
        std::string_view indexText = head;
        int alignment = 0;
        bool valid = true;
        if (const auto comma = head.find(','); comma != std::string_view::npos) {
            indexText = head.substr(0, comma);
            std::string_view alignText = head.substr(comma + 1);
            while (!alignText.empty() && alignText.front() == ' ') {
                alignText.remove_prefix(1);
            }
            auto [end, error] = std::from_chars(alignText.data(), alignText.data() + alignText.size(), alignment);
            valid = error == std::errc() && end == alignText.data() + alignText.size() && std::abs(alignment) < 1000;
        }
        while (!indexText.empty() && indexText.back() == ' ') {
            indexText.remove_suffix(1);
        }
        std::size_t index = 0;
        auto [end, error] = std::from_chars(indexText.data(), indexText.data() + indexText.size(), index);
        valid = valid && !indexText.empty() && error == std::errc() && end == indexText.data() + indexText.size();

        std::optional<std::string> text;
        if (valid && index < arguments.size()) {
            text = FormatArgumentText(arguments[index], spec, numbers);
        }
        out += text ? Align(std::move(*text), alignment) : std::string(whole);
    }
    return out;
}

} // namespace velquist::i18n
