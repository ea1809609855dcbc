#pragma once
// The program's logging: one file per local day in "logs" under the program
// folder. Every class takes a named logger; messages are templates with named
// placeholders filled from the arguments in order. Thread-safe.
#include <array>
#include <exception>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "velquist/core/Services/LogFormat.h"

namespace velquist::logging {

// Installs the daily log file under programFolder/"logs" process-wide. Only
// the first call takes effect; nothing is written to the file before it.
void Configure(const std::filesystem::path& programFolder);

// Whether Configure has run.
bool IsConfigured() noexcept;

// For the std::set_terminate handler: writes one Fatal line (the text, then a
// blank) and flushes. Never throws.
void WriteFatalAndFlush(std::string_view text) noexcept;

class Logger {
public:
    explicit Logger(std::string name);

    // The class name; it does not appear in the line.
    const std::string& Name() const noexcept { return _name; }

#define VELQUIST_LOGGER_LEVEL(Method, LevelValue)                                                                      \
    template <typename... Args>                                                                                        \
    void Method(std::string_view messageTemplate, const Args&... args) const noexcept {                                \
        Write(LevelValue, nullptr, messageTemplate, args...);                                                          \
    }                                                                                                                  \
    template <typename... Args>                                                                                        \
    void Method(const std::exception& exception, std::string_view messageTemplate, const Args&... args)                \
        const noexcept {                                                                                               \
        Write(LevelValue, &exception, messageTemplate, args...);                                                       \
    }

    VELQUIST_LOGGER_LEVEL(Trace, Level::Trace)
    VELQUIST_LOGGER_LEVEL(Debug, Level::Debug)
    VELQUIST_LOGGER_LEVEL(Info, Level::Info)
    VELQUIST_LOGGER_LEVEL(Warn, Level::Warn)
    VELQUIST_LOGGER_LEVEL(Error, Level::Error)
    VELQUIST_LOGGER_LEVEL(Fatal, Level::Fatal)
#undef VELQUIST_LOGGER_LEVEL

    // The arguments already as text.
    void Log(Level level, const std::exception* exception, std::string_view messageTemplate,
             std::span<const std::string> arguments) const noexcept;

private:
    template <typename... Args>
    void Write(Level level, const std::exception* exception, std::string_view messageTemplate,
               const Args&... args) const noexcept {
        if (!IsConfigured()) return;
        try {
            const std::array<std::string, sizeof...(Args)> texts{detail::ToLogText(args)...};
            Log(level, exception, messageTemplate, texts);
        } catch (...) {
            // An argument that cannot be turned into text: log the bare template.
            Log(level, exception, messageTemplate, {});
        }
    }

    std::string _name;
};

// The logger of a class, one per name, shared.
std::shared_ptr<Logger> GetLogger(std::string_view name);

} // namespace velquist::logging
