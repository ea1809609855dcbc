#pragma once
// One inventory run as plain data, read on a worker thread. The app turns each
// finished stage into the observable models on the UI thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HardwareInfoBase.h"

namespace velquist::models {

struct OperatingSystemData {
    std::string Name;     // "Unknown" when the reader has none
    std::string Version;  // the reader's version text
    bool IsWin11 = false;
};

// Stage 1: operating system, notebook flag and graphics adapters.
struct GpuStage {
    bool Succeeded = false;
    std::string Error;
    std::optional<OperatingSystemData> OS;
    bool IsLaptop = false;
    std::vector<hardware::VideoController> Gpus;
};

// Stage 2: physical network adapters.
struct NetworkStage {
    bool Succeeded = false;
    std::string Error;
    std::vector<hardware::NetworkAdapter> Adapters;
};

// Stage 3: everything else. Each part says whether it was read.
struct HardwareStage {
    bool Succeeded = false;  // every part below was read
    std::vector<std::string> Errors;
    std::optional<hardware::MemoryStatus> Memory;
    std::optional<std::vector<std::uint64_t>> MemoryModuleCapacities;
    std::optional<std::vector<hardware::CPU>> Cpus;
    std::optional<std::vector<hardware::Drive>> Disks;
    std::optional<std::vector<hardware::Volume>> Volumes;  // named volumes of every partition, by Name
    std::optional<std::vector<hardware::Battery>> Batteries;
    std::optional<std::vector<hardware::ComputerSystem>> ComputerSystems;
    std::optional<std::vector<hardware::Components::AntivirusProduct>> AntivirusProducts;
};

// Builds of 22000 and above are Windows 11 (22000 is its first release).
bool IsWin11Build(int build);

OperatingSystemData MapOperatingSystem(const hardware::OS* os);

// The flat list of named volumes, ordered by Name (ties keep the walk order).
std::vector<hardware::Volume> MapVolumes(const std::vector<hardware::Drive>& drives);

// A four-part driver version to the vendor's short form ("31.0.15.3623" -> "536.23").
std::string ShortFromWddm(std::string_view wddm);

// Drives the reader through the inventory in its fixed order. A failing step is
// caught and reported in its stage; the steps after it still run, and each
// stage is handed on once it has ended. Runs on the calling thread.
class InventoryRun {
public:
    struct Callbacks {
        std::function<void(GpuStage)> OnGpuStage;
        std::function<void(NetworkStage)> OnNetworkStage;
        std::function<void(HardwareStage)> OnHardwareStage;
    };
    static void Run(hardware::HardwareInfoBase& reader, const Callbacks& callbacks);
};

} // namespace velquist::models
