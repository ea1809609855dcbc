#pragma once
// The Windows calls of the WMI back end behind one interface, so the mapping
// can be tested with recorded answers; WindowsApi.cpp holds the real calls.
#include <velquist/platform/Errors.h>
#include <velquist/platform/Registry.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace velquist::hardware::Windows {

// The layout of the Windows structure of this name.
struct MEMORYSTATUSEX {
    std::uint32_t dwLength = 0;
    std::uint32_t dwMemoryLoad = 0;
    std::uint64_t ullTotalPhys = 0;
    std::uint64_t ullAvailPhys = 0;
    std::uint64_t ullTotalPageFile = 0;
    std::uint64_t ullAvailPageFile = 0;
    std::uint64_t ullTotalVirtual = 0;
    std::uint64_t ullAvailVirtual = 0;
    std::uint64_t ullAvailExtendedVirtual = 0;
};
static_assert(sizeof(MEMORYSTATUSEX) == 64);

// The layout of the wide-character extended version information. Not named
// OSVERSIONINFOEX: <windows.h> defines that name as a macro.
struct OsVersionInfoEx {
    std::uint32_t dwOSVersionInfoSize = 0;
    std::uint32_t dwMajorVersion = 0;
    std::uint32_t dwMinorVersion = 0;
    std::uint32_t dwBuildNumber = 0;
    std::uint32_t dwPlatformId = 0;
    char16_t szCSDVersion[128] = {};
    std::uint16_t wServicePackMajor = 0;
    std::uint16_t wServicePackMinor = 0;
    std::uint16_t wSuiteMask = 0;
    std::uint8_t wProductType = 0;
    std::uint8_t wReserved = 0;
};
static_assert(sizeof(OsVersionInfoEx) == 284);

// One performance counter, open until destroyed.
class IPerformanceCounter {
public:
    virtual ~IPerformanceCounter() = default;
    // Takes a sample and computes the value from it and the sample before;
    // nullopt when there is no valid value yet. Throws when it cannot be read.
    virtual std::optional<float> NextValue() = 0;
};

class IWindowsApi {
public:
    virtual ~IWindowsApi() = default;

    // ntdll's RtlGetVersion: the NTSTATUS, 0 on success.
    virtual long RtlGetVersion(OsVersionInfoEx& lpVersionInformation) = 0;
    // kernel32's GlobalMemoryStatusEx.
    virtual bool GlobalMemoryStatusEx(MEMORYSTATUSEX& lpBuffer) = 0;
    // Opens a counter of the local machine read-only; throws when it cannot.
    virtual std::unique_ptr<IPerformanceCounter> OpenPerformanceCounter(const std::string& categoryName,
                                                                        const std::string& counterName,
                                                                        const std::string& instanceName) = 0;
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
    // A value under HKEY_LOCAL_MACHINE in the process's registry view; nullopt
    // when the key or value is missing. Failures raise NativeError.
    virtual std::optional<platform::RegistryValue> ReadLocalMachineValue(const std::string& subKey,
                                                                         const std::string& valueName) = 0;
};

// The real calls on Windows. Elsewhere the Windows calls fail (status or
// false, counters cannot be opened) and the registry is the platform layer's.
std::shared_ptr<IWindowsApi> CreateWindowsApi();

// True for a registry failure that means access denied or a security refusal.
bool IsAccessDenied(const platform::NativeError& error);

} // namespace velquist::hardware::Windows
