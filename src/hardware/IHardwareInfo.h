#pragma once
#include <memory>
#include <vector>

#include "velquist/hardware/IPlatformHardwareInfo.h"

namespace velquist::hardware {

// The reader as callers see it: the latest result of each kind of inventory
// and one refresh operation per kind. One thread at a time.
class IHardwareInfo {
public:
    virtual ~IHardwareInfo() = default;

    virtual bool IsLaptop() const = 0;
    virtual std::shared_ptr<const OS> OperatingSystem() const = 0;
    virtual std::shared_ptr<const hardware::MemoryStatus> MemoryStatus() const = 0;
    virtual const std::vector<Battery>& BatteryList() const = 0;
    virtual const std::vector<BIOS>& BiosList() const = 0;
    virtual const std::vector<ComputerSystem>& ComputerSystemList() const = 0;
    virtual const std::vector<CPU>& CpuList() const = 0;
    virtual const std::vector<Drive>& DriveList() const = 0;
    virtual const std::vector<Keyboard>& KeyboardList() const = 0;
    virtual const std::vector<Memory>& MemoryList() const = 0;
    virtual const std::vector<Monitor>& MonitorList() const = 0;
    virtual const std::vector<Motherboard>& MotherboardList() const = 0;
    virtual const std::vector<Mouse>& MouseList() const = 0;
    virtual const std::vector<NetworkAdapter>& NetworkAdapterList() const = 0;
    virtual const std::vector<Printer>& PrinterList() const = 0;
    virtual const std::vector<SoundDevice>& SoundDeviceList() const = 0;
    virtual const std::vector<VideoController>& VideoControllerList() const = 0;
    virtual const std::vector<Components::AntivirusProduct>& AntivirusProductList() const = 0;

    virtual void RefreshAll() = 0;
    virtual void RefreshOperatingSystem() = 0;
    virtual void RefreshMemoryStatus() = 0;
    virtual void RefreshBatteryList() = 0;
    virtual void RefreshBIOSList() = 0;
    virtual void RefreshComputerSystemList() = 0;
    virtual void RefreshAntivirusProductList() = 0;
    virtual void RefreshCPUList(bool includePercentProcessorTime = true,
                                int millisecondsDelayBetweenTwoMeasurements = 500,
                                bool includePerformanceCounter = true) = 0;
    virtual void RefreshDriveList() = 0;
    virtual void RefreshKeyboardList() = 0;
    virtual void RefreshMemoryList() = 0;
    virtual void RefreshMonitorList() = 0;
    virtual void RefreshMotherboardList() = 0;
    virtual void RefreshMouseList() = 0;
    virtual void RefreshNetworkAdapterList(bool includeBytesPerSec = true,
                                           bool includeNetworkAdapterConfiguration = true,
                                           int millisecondsDelayBetweenTwoMeasurements = 1000) = 0;
    virtual void RefreshPrinterList() = 0;
    virtual void RefreshSoundDeviceList() = 0;
    virtual void RefreshVideoControllerList() = 0;
};

} // namespace velquist::hardware
