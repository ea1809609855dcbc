#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>

#include <spdlog/sinks/base_sink.h>

namespace velquist::logging {

// Appends each line to "<folder>/<local date>.log", opening the file for every
// line so that lines after local midnight go into the next day's file. Creates
// the folder when missing. A line that cannot be written is dropped: the sink
// never throws and never ends the program.
class DailyFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // Without a clock each line keeps the time at which it was logged; tests
    // pass a clock to stamp the lines themselves.
    explicit DailyFileSink(std::filesystem::path logsFolder, Clock clock = {});

    const std::filesystem::path& LogsFolder() const noexcept { return _logsFolder; }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override {}
    void set_pattern_(const std::string& pattern) override;
    void set_formatter_(std::unique_ptr<spdlog::formatter> sinkFormatter) override;

private:
    std::filesystem::path _logsFolder;
    Clock _clock;
};

} // namespace velquist::logging
