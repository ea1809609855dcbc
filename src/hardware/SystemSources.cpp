#include "velquist/hardware/SystemSources.h"

#include <thread>

namespace velquist::hardware {

SystemSources SystemSources::Real() {
    SystemSources sources;
    sources.CommandRunner = CreateProcessCommandRunner();
    sources.Drives = [] { return platform::GetDrives(); };
    sources.NetworkInterfaces = [] { return platform::GetNetworkInterfaces(); };
    sources.Sleep = [](std::chrono::milliseconds delay) { std::this_thread::sleep_for(delay); };
    sources.Root = "/";
    return sources;
}

} // namespace velquist::hardware
