#pragma once
#include <memory>
#include <vector>

#include "velquist/hardware/BIOS.h"
#include "velquist/hardware/Battery.h"
#include "velquist/hardware/CPU.h"
#include "velquist/hardware/Components/AntivirusProduct.h"
#include "velquist/hardware/ComputerSystem.h"
#include "velquist/hardware/Drive.h"
#include "velquist/hardware/Keyboard.h"
#include "velquist/hardware/Memory.h"
#include "velquist/hardware/MemoryStatus.h"
#include "velquist/hardware/Monitor.h"
#include "velquist/hardware/Motherboard.h"
#include "velquist/hardware/Mouse.h"
#include "velquist/hardware/NetworkAdapter.h"
#include "velquist/hardware/OS.h"
#include "velquist/hardware/Printer.h"
#include "velquist/hardware/SoundDevice.h"
#include "velquist/hardware/VideoController.h"

namespace velquist::hardware {

// What every platform back end provides. Each call describes the machine at
// the time of the call; a back end may hand out the same OS and MemoryStatus
// object on every call and update it in place.
class IPlatformHardwareInfo {
public:
    virtual ~IPlatformHardwareInfo() = default;

    virtual std::shared_ptr<OS> GetOperatingSystem() = 0;
    virtual std::shared_ptr<hardware::MemoryStatus> GetMemoryStatus() = 0;
    virtual std::vector<Battery> GetBatteryList() = 0;
    virtual std::vector<BIOS> GetBiosList() = 0;
    virtual std::vector<ComputerSystem> GetComputerSystemList() = 0;
    virtual std::vector<CPU> GetCpuList(bool includePercentProcessorTime = true,
                                        int millisecondsDelayBetweenTwoMeasurements = 500,
                                        bool includePerformanceCounter = true) = 0;
    virtual std::vector<Drive> GetDriveList() = 0;
    virtual std::vector<Keyboard> GetKeyboardList() = 0;
    virtual std::vector<Memory> GetMemoryList() = 0;
    virtual std::vector<Monitor> GetMonitorList() = 0;
    virtual std::vector<Motherboard> GetMotherboardList() = 0;
    virtual std::vector<Mouse> GetMouseList() = 0;
    virtual std::vector<NetworkAdapter> GetNetworkAdapterList(bool includeBytesPersec = true,
                                                              bool includeNetworkAdapterConfiguration = true,
                                                              int millisecondsDelayBetweenTwoMeasurements = 1000) = 0;
    virtual std::vector<Printer> GetPrinterList() = 0;
    virtual std::vector<SoundDevice> GetSoundDeviceList() = 0;
    virtual std::vector<VideoController> GetVideoControllerList() = 0;
    virtual std::vector<Components::AntivirusProduct> GetAntivirusProductList() = 0;
    virtual bool CheckLaptop() = 0;
};

} // namespace velquist::hardware
