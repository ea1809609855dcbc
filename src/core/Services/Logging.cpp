#include "velquist/core/Services/Logging.h"

#include <atomic>
#include <map>
#include <mutex>

#include <spdlog/logger.h>
#include <spdlog/spdlog.h>

#include "velquist/core/Services/LogSink.h"

namespace velquist::logging {

namespace {

std::atomic<spdlog::logger*> g_target{nullptr};
std::once_flag g_configureOnce;

} // namespace

void Configure(const std::filesystem::path& programFolder) {
    std::call_once(g_configureOnce, [&] {
        auto sink = std::make_shared<DailyFileSink>(programFolder / "logs");
        // Kept for the life of the process: loggers may write from any thread
        // until the very end, the terminate handler included.
        auto* target = new spdlog::logger("velquist", std::move(sink));
        target->set_level(spdlog::level::trace);
        target->flush_on(spdlog::level::trace);
        target->set_error_handler([](const std::string&) {});
        g_target.store(target, std::memory_order_release);
    });
}

bool IsConfigured() noexcept { return g_target.load(std::memory_order_acquire) != nullptr; }

void WriteFatalAndFlush(std::string_view text) noexcept {
    spdlog::logger* target = g_target.load(std::memory_order_acquire);
    if (target == nullptr) return;
    try {
        std::string payload(text);
        payload += ' ';
        target->log(spdlog::level::critical, spdlog::string_view_t(payload.data(), payload.size()));
        target->flush();
    } catch (...) {}
}

Logger::Logger(std::string name) : _name(std::move(name)) {}

void Logger::Log(Level level, const std::exception* exception, std::string_view messageTemplate,
                 std::span<const std::string> arguments) const noexcept {
    spdlog::logger* target = g_target.load(std::memory_order_acquire);
    if (target == nullptr) return;
    try {
        std::string payload = FormatMessageTemplate(messageTemplate, arguments);
        payload += ' ';
        if (exception != nullptr) payload += DescribeException(*exception);
        target->log(ToSpdlogLevel(level), spdlog::string_view_t(payload.data(), payload.size()));
    } catch (...) {}
}

std::shared_ptr<Logger> GetLogger(std::string_view name) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<Logger>, std::less<>> loggers;
    std::lock_guard lock(mutex);
    if (auto found = loggers.find(name); found != loggers.end()) return found->second;
    auto logger = std::make_shared<Logger>(std::string(name));
    loggers.emplace(std::string(name), logger);
    return logger;
}

} // namespace velquist::logging
