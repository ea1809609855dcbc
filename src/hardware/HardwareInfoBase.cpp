#include "velquist/hardware/HardwareInfoBase.h"

#include "velquist/hardware/PingCoordinator.h"

namespace velquist::hardware {

HardwareInfoBase::HardwareInfoBase(std::unique_ptr<IPlatformHardwareInfo> platformHardwareInfo)
    : _platformHardwareInfo(std::move(platformHardwareInfo)) {}

HardwareInfoBase::~HardwareInfoBase() = default;

void HardwareInfoBase::RefreshAll() {
    RefreshOperatingSystem();
    RefreshMemoryStatus();
    RefreshBatteryList();
    RefreshBIOSList();
    RefreshComputerSystemList();
    RefreshCPUList(true, 500, true);
    RefreshDriveList();
    RefreshKeyboardList();
    RefreshMemoryList();
    RefreshMonitorList();
    RefreshMotherboardList();
    RefreshMouseList();
    RefreshNetworkAdapterList(true, true, 1000);
    RefreshPrinterList();
    RefreshSoundDeviceList();
    RefreshVideoControllerList();
}

void HardwareInfoBase::RefreshOperatingSystem() { _operatingSystem = _platformHardwareInfo->GetOperatingSystem(); }
void HardwareInfoBase::RefreshMemoryStatus() { _memoryStatus = _platformHardwareInfo->GetMemoryStatus(); }
void HardwareInfoBase::RefreshBatteryList() { _batteryList = _platformHardwareInfo->GetBatteryList(); }
void HardwareInfoBase::RefreshBIOSList() { _biosList = _platformHardwareInfo->GetBiosList(); }
void HardwareInfoBase::RefreshComputerSystemList() {
    _computerSystemList = _platformHardwareInfo->GetComputerSystemList();
}
void HardwareInfoBase::RefreshAntivirusProductList() {
    _antivirusProductList = _platformHardwareInfo->GetAntivirusProductList();
}
void HardwareInfoBase::RefreshCPUList(bool includePercentProcessorTime, int millisecondsDelayBetweenTwoMeasurements,
                                      bool includePerformanceCounter) {
    _cpuList = _platformHardwareInfo->GetCpuList(includePercentProcessorTime, millisecondsDelayBetweenTwoMeasurements,
                                                 includePerformanceCounter);
}
void HardwareInfoBase::RefreshDriveList() { _driveList = _platformHardwareInfo->GetDriveList(); }
void HardwareInfoBase::RefreshKeyboardList() { _keyboardList = _platformHardwareInfo->GetKeyboardList(); }
void HardwareInfoBase::RefreshMemoryList() { _memoryList = _platformHardwareInfo->GetMemoryList(); }
void HardwareInfoBase::RefreshMonitorList() { _monitorList = _platformHardwareInfo->GetMonitorList(); }
void HardwareInfoBase::RefreshMotherboardList() { _motherboardList = _platformHardwareInfo->GetMotherboardList(); }
void HardwareInfoBase::RefreshMouseList() { _mouseList = _platformHardwareInfo->GetMouseList(); }
void HardwareInfoBase::RefreshNetworkAdapterList(bool includeBytesPerSec, bool includeNetworkAdapterConfiguration,
                                                 int millisecondsDelayBetweenTwoMeasurements) {
    _networkAdapterList = _platformHardwareInfo->GetNetworkAdapterList(
        includeBytesPerSec, includeNetworkAdapterConfiguration, millisecondsDelayBetweenTwoMeasurements);
}
void HardwareInfoBase::RefreshPrinterList() { _printerList = _platformHardwareInfo->GetPrinterList(); }
void HardwareInfoBase::RefreshSoundDeviceList() { _soundDeviceList = _platformHardwareInfo->GetSoundDeviceList(); }
void HardwareInfoBase::RefreshVideoControllerList() {
    _videoControllerList = _platformHardwareInfo->GetVideoControllerList();
}
void HardwareInfoBase::RefreshIsLaptop() { _isLaptop = _platformHardwareInfo->CheckLaptop(); }

namespace {

PingCoordinator& ProcessPing() {
    // Never destroyed: a ping's thread may still report while the process ends.
    static auto* coordinator = new PingCoordinator([](const std::string& host) {
        platform::IcmpEchoRequest request;
        request.HostNameOrAddress = host;
        request.Payload.assign(32, 0x61);
        request.Timeout = std::chrono::milliseconds(12000);
        request.TimeToLive = 64;
        request.DontFragment = true;
        return platform::SendIcmpEcho(request);
    });
    return *coordinator;
}

std::vector<IPAddress> ToAddresses(const std::vector<std::string>& texts) {
    std::vector<IPAddress> addresses;
    for (const auto& t : texts) {
        IPAddress ip;
        if (IPAddress::TryParse(t, ip) && ip.AddressFamily() == IPAddress::Family::IPv4) addresses.push_back(ip);
    }
    return addresses;
}

template <typename Keep>
std::vector<IPAddress> InterfaceAddresses(Keep keep) {
    std::vector<IPAddress> addresses;
    for (const auto& nic : platform::GetNetworkInterfaces()) {
        if (!keep(nic)) continue;
        auto found = ToAddresses(nic.IPv4Addresses);
        addresses.insert(addresses.end(), found.begin(), found.end());
    }
    return addresses;
}

} // namespace

void HardwareInfoBase::Ping(const std::string& hostNameOrAddress, std::function<void(bool)> onPingComplete) {
    ProcessPing().Ping(hostNameOrAddress, std::move(onPingComplete));
}

std::vector<IPAddress> HardwareInfoBase::GetLocalIPv4Addresses() {
#if defined(__APPLE__)
    return InterfaceAddresses([](const platform::NetworkInterfaceInfo&) { return true; });
#else
    return ToAddresses(platform::ResolveIPv4Addresses(platform::GetHostName()));
#endif
}

std::vector<IPAddress> HardwareInfoBase::GetLocalIPv4Addresses(platform::NetworkInterfaceType networkInterfaceType) {
    return InterfaceAddresses([&](const platform::NetworkInterfaceInfo& n) { return n.Type == networkInterfaceType; });
}

std::vector<IPAddress> HardwareInfoBase::GetLocalIPv4Addresses(platform::OperationalStatus operationalStatus) {
    return InterfaceAddresses([&](const platform::NetworkInterfaceInfo& n) { return n.Status == operationalStatus; });
}

std::vector<IPAddress> HardwareInfoBase::GetLocalIPv4Addresses(platform::NetworkInterfaceType networkInterfaceType,
                                                               platform::OperationalStatus operationalStatus) {
    return InterfaceAddresses([&](const platform::NetworkInterfaceInfo& n) {
        return n.Type == networkInterfaceType && n.Status == operationalStatus;
    });
}

} // namespace velquist::hardware
