#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace velquist::utils {

// One progress report of a running download.
struct Aria2Progress {
    std::string Gid;
    // The engine's status word; empty when the reply had none.
    std::string Status;
    // Share completed, 0 to 100.
    double Percent = 0;
    std::int64_t CompletedBytes = 0;
    // 0 while the engine does not know the size.
    std::int64_t TotalBytes = 0;
    std::int64_t DownloadSpeedBps = 0;
    // Time still needed at the current speed; none when it cannot be told.
    std::optional<std::chrono::duration<double>> Eta;
};

} // namespace velquist::utils
