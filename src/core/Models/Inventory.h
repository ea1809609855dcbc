#pragma once
// One inventory run as plain data, read on a worker thread. The app turns each
// finished stage into the observable models on the UI thread.
#include <functional>
#include <stop_token>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velquist/hardware/HardwareInfoBase.h"

namespace velquist::models {

struct OperatingSystemData {
    std::string Name;    // "Unknown" when the reader has none
    std::string Version; // the reader's version text
    bool IsWin11 = false;
};

// Stage 1: operating system, notebook flag and graphics adapters.
struct GpuStage {
    bool Succeeded = false;
    std::string Error;
    std::optional<OperatingSystemData> OS;
    bool IsLaptop = false;
    std::vector<::velquist::hardware::VideoController> Gpus;
};

// Stage 2: physical network adapters.
struct NetworkStage {
    bool Succeeded = false;
    std::string Error;
    std::vector<::velquist::hardware::NetworkAdapter> Adapters;
};

// Stage 3: everything else. Each part says whether it was read.
struct HardwareStage {
    bool Succeeded = false; // every part below was read
    std::vector<std::string> Errors;
    std::optional<::velquist::hardware::MemoryStatus> Memory;
    std::optional<std::vector<::velquist::hardware::Memory>> MemoryList; // the memory modules
    std::optional<std::vector<::velquist::hardware::CPU>> Cpus;
    std::optional<std::vector<::velquist::hardware::Drive>> Disks;
    std::optional<std::vector<::velquist::hardware::Volume>> Volumes; // named volumes of every partition, by Name
    std::optional<std::vector<::velquist::hardware::Battery>> Batteries;
    std::optional<std::vector<::velquist::hardware::ComputerSystem>> ComputerSystems;
    std::optional<std::vector<::velquist::hardware::Components::AntivirusProduct>> AntivirusProducts;
};

// Builds of 22000 and above are Windows 11 (22000 is its first release).
bool IsWin11Build(int build);

OperatingSystemData MapOperatingSystem(const ::velquist::hardware::OS* os);

// Orders two volume names; the app passes the culture's comparison.
using VolumeNameLess = std::function<bool(const std::string&, const std::string&)>;

// The flat list of named volumes, ordered by Name (ties keep the walk order);
// without a comparison the names compare ordinally.
std::vector<::velquist::hardware::Volume> MapVolumes(const std::vector<::velquist::hardware::Drive>& drives,
                                                     const VolumeNameLess& less = {});

// A four-part driver version to the vendor's short form ("31.0.15.3623" -> "536.23").
std::string ShortFromWddm(std::string_view wddm);

// Drives the reader through the inventory in its fixed order. A failing step is
// caught and reported in its stage; the steps after it still run, and each
// stage is handed on once it has ended. Runs on the calling thread. When stop
// is requested the run ends before its next step and hands on nothing more.
class InventoryRun {
public:
    struct Callbacks {
        std::function<void(GpuStage)> OnGpuStage;
        std::function<void(NetworkStage)> OnNetworkStage;
        std::function<void(HardwareStage)> OnHardwareStage;
        // Orders the flat volume list (ordinal when empty).
        VolumeNameLess VolumeLess;
    };
    static void Run(::velquist::hardware::HardwareInfoBase& reader, const Callbacks& callbacks,
                    std::stop_token stop = {});
};

} // namespace velquist::models
