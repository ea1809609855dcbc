#include "velquist/core/Services/LogSink.h"

#include <fstream>

#include "velquist/core/Services/LogFormat.h"

namespace velquist::logging {

DailyFileSink::DailyFileSink(std::filesystem::path logsFolder, Clock clock)
    : _logsFolder(std::move(logsFolder)), _clock(std::move(clock)) {
    formatter_ = std::make_unique<LineFormatter>();
}

void DailyFileSink::sink_it_(const spdlog::details::log_msg& msg) {
    try {
        spdlog::details::log_msg stamped = msg;
        if (_clock) stamped.time = _clock();

        spdlog::memory_buf_t line;
        formatter_->format(stamped, line);

        std::error_code ignored;
        std::filesystem::create_directories(_logsFolder, ignored);
        std::ofstream file(_logsFolder / (FormatLocalDate(stamped.time) + ".log"), std::ios::binary | std::ios::app);
        if (!file) return;
        file.write(line.data(), static_cast<std::streamsize>(line.size()));
    } catch (...) {
        // A failed write is dropped: logging never ends the program.
    }
}

// The line's form is fixed; spdlog patterns cannot express it.
void DailyFileSink::set_pattern_(const std::string&) {}

void DailyFileSink::set_formatter_(std::unique_ptr<spdlog::formatter>) {}

} // namespace velquist::logging
