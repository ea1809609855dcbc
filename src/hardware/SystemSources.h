#pragma once
// Where a back end reads the machine from. The program uses Real(); tests hand
// in fixture folders, recorded command outputs and waits that return at once.
#include <velquist/platform/Drives.h>
#include <velquist/platform/Network.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "velquist/hardware/ICommandRunner.h"

namespace velquist::hardware {

struct SystemSources {
    std::shared_ptr<ICommandRunner> CommandRunner;
    std::function<std::vector<platform::DriveInfo>()> Drives;
    std::function<std::vector<platform::NetworkInterfaceInfo>()> NetworkInterfaces;
    // Blocks between the two samples of a measured rate.
    std::function<void(std::chrono::milliseconds)> Sleep;
    // The folder that stands for "/" when the kernel's files are read.
    std::filesystem::path Root = "/";

    static SystemSources Real();
};

} // namespace velquist::hardware
