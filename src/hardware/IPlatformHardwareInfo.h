#pragma once
#include <memory>
#include <vector>

#include "BIOS.h"
#include "Battery.h"
#include "CPU.h"
#include "Components/AntivirusProduct.h"
#include "ComputerSystem.h"
#include "Drive.h"
#include "Keyboard.h"
#include "Memory.h"
#include "MemoryStatus.h"
#include "Monitor.h"
#include "Motherboard.h"
#include "Mouse.h"
#include "NetworkAdapter.h"
#include "OS.h"
#include "Printer.h"
#include "SoundDevice.h"
#include "VideoController.h"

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
