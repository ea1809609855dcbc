#pragma once
#include <velquist/platform/Network.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "velquist/hardware/IHardwareInfo.h"

namespace velquist::hardware {

// Owns one back end, forwards every refresh to it and keeps what it returns.
// Holds no lock: one thread at a time.
class HardwareInfoBase : public IHardwareInfo {
public:
    ~HardwareInfoBase() override;

    bool IsLaptop() const override { return _isLaptop; }
    std::shared_ptr<const OS> OperatingSystem() const override { return _operatingSystem; }
    std::shared_ptr<const hardware::MemoryStatus> MemoryStatus() const override { return _memoryStatus; }
    const std::vector<Battery>& BatteryList() const override { return _batteryList; }
    const std::vector<BIOS>& BiosList() const override { return _biosList; }
    const std::vector<ComputerSystem>& ComputerSystemList() const override { return _computerSystemList; }
    const std::vector<CPU>& CpuList() const override { return _cpuList; }
    const std::vector<Drive>& DriveList() const override { return _driveList; }
    const std::vector<Keyboard>& KeyboardList() const override { return _keyboardList; }
    const std::vector<Memory>& MemoryList() const override { return _memoryList; }
    const std::vector<Monitor>& MonitorList() const override { return _monitorList; }
    const std::vector<Motherboard>& MotherboardList() const override { return _motherboardList; }
    const std::vector<Mouse>& MouseList() const override { return _mouseList; }
    const std::vector<NetworkAdapter>& NetworkAdapterList() const override { return _networkAdapterList; }
    const std::vector<Printer>& PrinterList() const override { return _printerList; }
    const std::vector<SoundDevice>& SoundDeviceList() const override { return _soundDeviceList; }
    const std::vector<VideoController>& VideoControllerList() const override { return _videoControllerList; }
    const std::vector<Components::AntivirusProduct>& AntivirusProductList() const override {
        return _antivirusProductList;
    }

    void RefreshAll() override;
    void RefreshOperatingSystem() override;
    void RefreshMemoryStatus() override;
    void RefreshBatteryList() override;
    void RefreshBIOSList() override;
    void RefreshComputerSystemList() override;
    void RefreshAntivirusProductList() override;
    void RefreshCPUList(bool includePercentProcessorTime = true, int millisecondsDelayBetweenTwoMeasurements = 500,
                        bool includePerformanceCounter = true) override;
    void RefreshDriveList() override;
    void RefreshKeyboardList() override;
    void RefreshMemoryList() override;
    void RefreshMonitorList() override;
    void RefreshMotherboardList() override;
    void RefreshMouseList() override;
    void RefreshNetworkAdapterList(bool includeBytesPerSec = true, bool includeNetworkAdapterConfiguration = true,
                                   int millisecondsDelayBetweenTwoMeasurements = 1000) override;
    void RefreshPrinterList() override;
    void RefreshSoundDeviceList() override;
    void RefreshVideoControllerList() override;
    void RefreshIsLaptop();

    // One ICMP echo (32 bytes of 'a', 12 s, TTL 64, do-not-fragment) at a time
    // in the whole process; returns at once and reports through the callback.
    // A call while one is under way does nothing.
    static void Ping(const std::string& hostNameOrAddress, std::function<void(bool)> onPingComplete);

    // The addresses name resolution gives for this machine's host name (on
    // macOS the interfaces' addresses), IPv4 only.
    static std::vector<IPAddress> GetLocalIPv4Addresses();
    static std::vector<IPAddress> GetLocalIPv4Addresses(platform::NetworkInterfaceType networkInterfaceType);
    static std::vector<IPAddress> GetLocalIPv4Addresses(platform::OperationalStatus operationalStatus);
    static std::vector<IPAddress> GetLocalIPv4Addresses(platform::NetworkInterfaceType networkInterfaceType,
                                                        platform::OperationalStatus operationalStatus);

protected:
    // The back end is created by the derived class before this base exists,
    // so it is handed in here.
    explicit HardwareInfoBase(std::unique_ptr<IPlatformHardwareInfo> platformHardwareInfo);

private:
    bool _isLaptop = false;
    std::shared_ptr<OS> _operatingSystem = std::make_shared<OS>();
    std::shared_ptr<hardware::MemoryStatus> _memoryStatus = std::make_shared<hardware::MemoryStatus>();
    std::vector<Battery> _batteryList;
    std::vector<BIOS> _biosList;
    std::vector<ComputerSystem> _computerSystemList;
    std::vector<CPU> _cpuList;
    std::vector<Drive> _driveList;
    std::vector<Components::AntivirusProduct> _antivirusProductList;
    std::vector<Keyboard> _keyboardList;
    std::vector<Memory> _memoryList;
    std::vector<Monitor> _monitorList;
    std::vector<Motherboard> _motherboardList;
    std::vector<Mouse> _mouseList;
    std::vector<NetworkAdapter> _networkAdapterList;
    std::vector<Printer> _printerList;
    std::vector<SoundDevice> _soundDeviceList;
    std::vector<VideoController> _videoControllerList;

    std::unique_ptr<IPlatformHardwareInfo> _platformHardwareInfo;
};

} // namespace velquist::hardware
