#pragma once
// The log line's own form: templates with named placeholders, exception texts,
// and the spdlog formatter that writes "yyyy-MM-dd HH:mm:ss.ffff Level message ".
#include <chrono>
#include <concepts>
#include <exception>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>
#include <spdlog/formatter.h>

namespace velquist::logging {

enum class Level { Trace, Debug, Info, Warn, Error, Fatal };

// "Trace", "Debug", "Info", "Warn", "Error", "Fatal".
std::string_view LevelName(Level level) noexcept;
std::string_view LevelName(spdlog::level::level_enum level) noexcept;
spdlog::level::level_enum ToSpdlogLevel(Level level) noexcept;

// Fills the placeholders of a template ("{DatabasePath}", any name, the empty
// one "{}" too) with the arguments in order: the first placeholder takes the
// first argument whatever its name. "{{" and "}}" are literal braces; a
// placeholder without an argument and a brace that opens or closes nothing stay
// as written. Never throws (an allocation failure yields the template unchanged
// or an empty text).
std::string FormatMessageTemplate(std::string_view messageTemplate, std::span<const std::string> arguments) noexcept;

// "Type: message", then " ---> Inner: message" for each nested exception
// (std::throw_with_nested). Type names are demangled.
std::string DescribeException(const std::exception& exception) noexcept;

// Local time as "yyyy-MM-dd HH:mm:ss.ffff" (fraction truncated) and the local
// date as "yyyy-MM-dd".
std::string FormatLocalTimestamp(std::chrono::system_clock::time_point time);
std::string FormatLocalDate(std::chrono::system_clock::time_point time);

// Writes the whole line: timestamp, blank, level name, blank, payload, CR LF.
// The payload already holds the message, a blank and the exception text.
class LineFormatter final : public spdlog::formatter {
public:
    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override;
    std::unique_ptr<spdlog::formatter> clone() const override;
};

namespace detail {

// One argument as text, the way it shows in a log line.
template <typename T>
std::string ToLogText(const T& value) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, bool>) {
        return value ? "True" : "False";
    } else if constexpr (std::is_same_v<V, char>) {
        return std::string(1, value);
    } else if constexpr (std::is_same_v<V, const char*> || std::is_same_v<V, char*>) {
        return value != nullptr ? std::string(value) : std::string("(null)");
    } else if constexpr (std::is_same_v<V, std::filesystem::path>) {
        const auto text = value.u8string();
        return std::string(text.begin(), text.end());
    } else if constexpr (std::is_convertible_v<const V&, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (std::is_base_of_v<std::exception, V>) {
        return value.what();
    } else if constexpr (std::is_enum_v<V>) {
        return fmt::format("{}", static_cast<std::underlying_type_t<V>>(value));
    } else {
        return fmt::format("{}", value);
    }
}

} // namespace detail
} // namespace velquist::logging
