#include "velquist/core/Services/LogFormat.h"

#include <ctime>
#include <typeinfo>

#if defined(__GNUG__)
#include <cstdlib>
#include <cxxabi.h>
#endif

namespace velquist::logging {

namespace {

std::string DemangledTypeName(const std::type_info& type) {
    std::string name = type.name();
#if defined(__GNUG__)
    int status = 0;
    char* demangled = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (status == 0 && demangled != nullptr) name = demangled;
    std::free(demangled);
#endif
    // std::throw_with_nested wraps the thrown type in a library class; show the
    // type that the code threw.
    constexpr std::string_view wrapper = "std::_Nested_exception<";
    if (name.starts_with(wrapper) && name.ends_with('>')) {
        name = name.substr(wrapper.size(), name.size() - wrapper.size() - 1);
    }
    return name;
}

std::tm ToLocal(std::time_t seconds) {
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    return local;
}

} // namespace

std::string_view LevelName(Level level) noexcept {
    switch (level) {
    case Level::Trace:
        return "Trace";
    case Level::Debug:
        return "Debug";
    case Level::Info:
        return "Info";
    case Level::Warn:
        return "Warn";
    case Level::Error:
        return "Error";
    case Level::Fatal:
        return "Fatal";
    }
    return "Info";
}

std::string_view LevelName(spdlog::level::level_enum level) noexcept {
    switch (level) {
    case spdlog::level::trace:
        return "Trace";
    case spdlog::level::debug:
        return "Debug";
    case spdlog::level::info:
        return "Info";
    case spdlog::level::warn:
        return "Warn";
    case spdlog::level::err:
        return "Error";
    case spdlog::level::critical:
        return "Fatal";
    default:
        return "Info";
    }
}

spdlog::level::level_enum ToSpdlogLevel(Level level) noexcept {
    switch (level) {
    case Level::Trace:
        return spdlog::level::trace;
    case Level::Debug:
        return spdlog::level::debug;
    case Level::Info:
        return spdlog::level::info;
    case Level::Warn:
        return spdlog::level::warn;
    case Level::Error:
        return spdlog::level::err;
    case Level::Fatal:
        return spdlog::level::critical;
    }
    return spdlog::level::info;
}

std::string FormatMessageTemplate(std::string_view messageTemplate, std::span<const std::string> arguments) noexcept {
    try {
        std::string out;
        out.reserve(messageTemplate.size() + 16);
        std::size_t next = 0;
        std::size_t i = 0;
        const std::size_t n = messageTemplate.size();
        while (i < n) {
            const char c = messageTemplate[i];
            if (c == '{') {
                if (i + 1 < n && messageTemplate[i + 1] == '{') {
                    out += '{';
                    i += 2;
                    continue;
                }
                // "{}" is a placeholder too, with an empty name: its argument is
                // never dropped.
                const std::size_t close = messageTemplate.find_first_of("{}", i + 1);
                if (close != std::string_view::npos && messageTemplate[close] == '}') {
                    if (next < arguments.size()) {
                        out += arguments[next];
                    } else {
                        out += messageTemplate.substr(i, close - i + 1);
                    }
                    ++next;
                    i = close + 1;
                    continue;
                }
                out += '{';
                ++i;
                continue;
            }
            if (c == '}' && i + 1 < n && messageTemplate[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            out += c;
            ++i;
        }
        return out;
    } catch (...) {
        try {
            return std::string(messageTemplate);
        } catch (...) {
            return {};
        }
    }
}

std::string DescribeException(const std::exception& exception) noexcept {
    try {
        std::string text = DemangledTypeName(typeid(exception)) + ": " + exception.what();
        try {
            std::rethrow_if_nested(exception);
        } catch (const std::exception& inner) {
            text += " ---> " + DescribeException(inner);
        } catch (...) {
            text += " ---> unknown exception";
        }
        return text;
    } catch (...) {
        return {};
    }
}

std::string FormatLocalTimestamp(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto seconds = floor<std::chrono::seconds>(time);
    const auto tenthsOfMilliseconds = duration_cast<microseconds>(time - seconds).count() / 100;
    const std::tm local = ToLocal(system_clock::to_time_t(seconds));
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:04}", local.tm_year + 1900, local.tm_mon + 1,
                       local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, tenthsOfMilliseconds);
}

std::string FormatLocalDate(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const std::tm local = ToLocal(system_clock::to_time_t(floor<seconds>(time)));
    return fmt::format("{:04}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

void LineFormatter::format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) {
    const std::string timestamp = FormatLocalTimestamp(msg.time);
    const std::string_view level = LevelName(msg.level);
    dest.append(timestamp.data(), timestamp.data() + timestamp.size());
    dest.push_back(' ');
    dest.append(level.data(), level.data() + level.size());
    dest.push_back(' ');
    dest.append(msg.payload.data(), msg.payload.data() + msg.payload.size());
    dest.push_back('\r');
    dest.push_back('\n');
}

std::unique_ptr<spdlog::formatter> LineFormatter::clone() const { return std::make_unique<LineFormatter>(); }

} // namespace velquist::logging
