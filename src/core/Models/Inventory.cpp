#include "velquist/core/Models/Inventory.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace velquist::models {

namespace {

std::string ErrorText(std::string_view step) {
    try {
        throw;
    } catch (const std::exception& e) {
        return std::string(step) + ": " + e.what();
    } catch (...) {
        return std::string(step) + ": unknown error";
    }
}

bool IsBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

} // namespace

bool IsWin11Build(int build) { return build >= 22000; }

OperatingSystemData MapOperatingSystem(const ::velquist::hardware::OS* os) {
    OperatingSystemData data;
    data.Name = os && !os->Name.empty() ? os->Name : "Unknown";
    data.Version = os ? os->VersionString : "";
    data.IsWin11 = os && IsWin11Build(os->Version.Build);
    return data;
}

std::vector<::velquist::hardware::Volume> MapVolumes(const std::vector<::velquist::hardware::Drive>& drives,
                                                     const VolumeNameLess& less) {
    std::vector<::velquist::hardware::Volume> volumes;
    for (const auto& drive : drives)
        for (const auto& partition : drive.PartitionList)
            for (const auto& volume : partition.VolumeList)
                if (!IsBlank(volume.Name)) volumes.push_back(volume);
    std::stable_sort(volumes.begin(), volumes.end(),
                     [&less](const auto& a, const auto& b) { return less ? less(a.Name, b.Name) : a.Name < b.Name; });
    return volumes;
}

std::string ShortFromWddm(std::string_view wddm) {
    if (IsBlank(wddm)) return {};
    if (std::count(wddm.begin(), wddm.end(), '.') != 3) return std::string(wddm);
    std::string digits;
    for (char c : wddm)
        if (c != '.') digits += c;
    if (digits.size() < 5) return std::string(wddm);
    const std::string last = digits.substr(digits.size() - 5);
    return last.substr(0, 3) + "." + last.substr(3);
}

void InventoryRun::Run(::velquist::hardware::HardwareInfoBase& reader, const Callbacks& callbacks,
                       std::stop_token stop) {
    GpuStage gpu;
    gpu.Succeeded = true;
    auto gpuStep = [&](std::string_view name, auto&& step) {
        if (stop.stop_requested()) return;
        try {
            step();
        } catch (...) {
            gpu.Succeeded = false;
            gpu.Error += (gpu.Error.empty() ? "" : "; ") + ErrorText(name);
        }
    };
    gpuStep("RefreshOperatingSystem", [&] {
        reader.RefreshOperatingSystem();
        gpu.OS = MapOperatingSystem(reader.OperatingSystem().get());
    });
    gpuStep("RefreshVideoControllerList", [&] {
        reader.RefreshVideoControllerList();
        gpu.Gpus = reader.VideoControllerList();
    });
    gpuStep("RefreshIsLaptop", [&] {
        reader.RefreshIsLaptop();
        gpu.IsLaptop = reader.IsLaptop();
    });
    if (stop.stop_requested()) return;
    if (callbacks.OnGpuStage) callbacks.OnGpuStage(std::move(gpu));

    if (stop.stop_requested()) return;
    NetworkStage network;
    try {
        reader.RefreshNetworkAdapterList(false, true, 0);
        network.Adapters = reader.NetworkAdapterList();
        network.Succeeded = true;
    } catch (...) {
        network.Error = ErrorText("RefreshNetworkAdapterList");
    }
    if (stop.stop_requested()) return;
    if (callbacks.OnNetworkStage) callbacks.OnNetworkStage(std::move(network));

    HardwareStage hw;
    auto step = [&](std::string_view name, auto&& body) {
        if (stop.stop_requested()) return;
        try {
            body();
        } catch (...) {
            hw.Errors.push_back(ErrorText(name));
        }
    };
    step("RefreshCPUList", [&] {
        reader.RefreshCPUList(true, 500, true);
        hw.Cpus = reader.CpuList();
    });
    step("RefreshMemoryList", [&] {
        reader.RefreshMemoryList();
        hw.MemoryList = reader.MemoryList();
    });
    step("RefreshMemoryStatus", [&] {
        reader.RefreshMemoryStatus();
        if (const auto status = reader.MemoryStatus()) hw.Memory = *status;
    });
    step("RefreshDriveList", [&] {
        reader.RefreshDriveList();
        hw.Disks = reader.DriveList();
        hw.Volumes = MapVolumes(*hw.Disks, callbacks.VolumeLess);
    });
    step("RefreshBatteryList", [&] {
        reader.RefreshBatteryList();
        hw.Batteries = reader.BatteryList();
    });
    step("RefreshComputerSystemList", [&] {
        reader.RefreshComputerSystemList();
        hw.ComputerSystems = reader.ComputerSystemList();
    });
    step("RefreshAntivirusProductList", [&] {
        reader.RefreshAntivirusProductList();
        hw.AntivirusProducts = reader.AntivirusProductList();
    });
    if (stop.stop_requested()) return;
    hw.Succeeded = hw.Errors.empty() && hw.Memory.has_value();
    if (callbacks.OnHardwareStage) callbacks.OnHardwareStage(std::move(hw));
}

} // namespace velquist::models
