#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velquist/hardware/IPAddress.h"
#include "velquist/hardware/PlatformHardwareInfoBase.h"
#include "velquist/hardware/Windows/IWmiQueryProvider.h"
#include "velquist/hardware/Windows/WindowsApi.h"

namespace velquist::hardware::Windows {

// The WMI back end: every list comes from WMI through the query provider, the
// memory status and the version fallback from the Windows calls, the video
// memory from the display adapters' registry keys.
class PlatformHardwareInfo : public PlatformHardwareInfoBase {
public:
    // Reads the operating system at once; a WMI failure fails the construction.
    PlatformHardwareInfo(std::unique_ptr<IWmiQueryProvider> wmiQueryProvider,
                         std::shared_ptr<IWindowsApi> windowsApi = CreateWindowsApi());

    std::shared_ptr<OS> GetOperatingSystem() override;
    std::shared_ptr<hardware::MemoryStatus> GetMemoryStatus() override;
    std::vector<Battery> GetBatteryList() override;
    std::vector<BIOS> GetBiosList() override;
    std::vector<ComputerSystem> GetComputerSystemList() override;
    std::vector<CPU> GetCpuList(bool includePercentProcessorTime = true,
                                int millisecondsDelayBetweenTwoMeasurements = 500,
                                bool includePerformanceCounter = true) override;
    std::vector<Drive> GetDriveList() override;
    std::vector<Keyboard> GetKeyboardList() override;
    std::vector<Memory> GetMemoryList() override;
    std::vector<Monitor> GetMonitorList() override;
    std::vector<Motherboard> GetMotherboardList() override;
    std::vector<Mouse> GetMouseList() override;
    std::vector<NetworkAdapter> GetNetworkAdapterList(bool includeBytesPersec = true,
                                                      bool includeNetworkAdapterConfiguration = true,
                                                      int millisecondsDelayBetweenTwoMeasurements = 1000) override;
    std::vector<Printer> GetPrinterList() override;
    std::vector<SoundDevice> GetSoundDeviceList() override;
    std::vector<VideoController> GetVideoControllerList() override;
    std::vector<Components::AntivirusProduct> GetAntivirusProductList() override;
    bool CheckLaptop() override;

    // Value readers: each takes one property value and never reads WMI itself.
    static std::string GetPropertyString(const WmiValue& obj);
    // Null gives 0 (false); a value of another kind is an InvalidCastError.
    template <typename T>
    static T GetPropertyValue(const WmiValue& obj) {
        if (obj.IsNull()) return T{};
        if (const T* value = obj.TryGet<T>()) return *value;
        throw InvalidCastError();
    }
    // The texts of an array of texts; empty for anything else.
    static std::vector<std::string> GetPropertyArray(const WmiValue& obj);
    // UTF-16 code units to text, NULs trimmed at both ends; "" on failure.
    static std::string GetStringFromUInt16Array(const std::vector<std::uint16_t>& array);
    // An address in WMI's configuration texts: IPv6 when it has a colon, else
    // IPv4 in the inet_aton forms (1 to 4 parts, decimal, 0-octal, 0x-hex).
    static std::optional<IPAddress> TryParseAddress(std::string_view text);

    // Version by RtlGetVersion (major.minor.build), or nullopt on a failing status.
    std::optional<Version> GetOsVersionByRtlGetVersion();

private:
    void GetOs();
    std::vector<CpuCore> ReadCoreLoads(std::uint64_t& totalLoad);
    float ReadProcessorPerformance();
    void ReadVideoMemory(VideoController& controller);

    MEMORYSTATUSEX _memoryStatusEx;
    std::shared_ptr<hardware::MemoryStatus> _memoryStatus;
    std::shared_ptr<OS> _os;
    const std::string _managementScope = "root\\cimv2";
    const std::string _managementScopeWmi = "root\\wmi";
    std::unique_ptr<IWmiQueryProvider> _wmiQueryProvider;
    std::shared_ptr<IWindowsApi> _windowsApi;
};

} // namespace velquist::hardware::Windows
