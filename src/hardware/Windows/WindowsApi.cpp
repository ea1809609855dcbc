#include "velquist/hardware/Windows/WindowsApi.h"

#include <cerrno>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#include <pdh.h>
#include <pdhmsg.h>
#endif

#include "velquist/platform/Utf8.h"

namespace velquist::hardware::Windows {

namespace {

#if defined(_WIN32)
static_assert(sizeof(MEMORYSTATUSEX) == sizeof(::MEMORYSTATUSEX));
static_assert(sizeof(OsVersionInfoEx) == sizeof(::OSVERSIONINFOEXW));

class PdhCounter : public IPerformanceCounter {
public:
    PdhCounter(const std::string& category, const std::string& counter, const std::string& instance) {
        const std::wstring path = platform::utf8::ToWide("\\" + category + "(" + instance + ")\\" + counter);
        PDH_STATUS status = PdhOpenQueryW(nullptr, 0, &_query);
        if (status != ERROR_SUCCESS)
            throw platform::NativeError("Cannot open a performance query.", static_cast<long>(status));
        status = PdhAddEnglishCounterW(_query, path.c_str(), 0, &_counter);
        if (status != ERROR_SUCCESS) {
            PdhCloseQuery(_query);
            throw platform::NativeError("Cannot open the performance counter '" + counter + "'.",
                                        static_cast<long>(status));
        }
    }
    ~PdhCounter() override { PdhCloseQuery(_query); }
    PdhCounter(const PdhCounter&) = delete;
    PdhCounter& operator=(const PdhCounter&) = delete;

    std::optional<float> NextValue() override {
        PDH_STATUS status = PdhCollectQueryData(_query);
        if (status != ERROR_SUCCESS)
            throw platform::NativeError("Cannot sample the performance counter.", static_cast<long>(status));
        PDH_FMT_COUNTERVALUE value{};
        status = PdhGetFormattedCounterValue(_counter, PDH_FMT_DOUBLE | PDH_FMT_NOCAP100, nullptr, &value);
        // A rate counter has no value before its second sample.
        if (status != ERROR_SUCCESS) return std::nullopt;
        if (value.CStatus != PDH_CSTATUS_VALID_DATA && value.CStatus != PDH_CSTATUS_NEW_DATA) return std::nullopt;
        return static_cast<float>(value.doubleValue);
    }

private:
    PDH_HQUERY _query = nullptr;
    PDH_HCOUNTER _counter = nullptr;
};
#endif

class WindowsApi : public IWindowsApi {
public:
    long RtlGetVersion(OsVersionInfoEx& info) override {
#if defined(_WIN32)
        using RtlGetVersionFn = LONG(WINAPI*)(::OSVERSIONINFOEXW*);
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        auto fn =
            ntdll ? reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                  : nullptr;
        if (!fn) return static_cast<long>(0xC0000002); // STATUS_NOT_IMPLEMENTED
        return fn(reinterpret_cast<::OSVERSIONINFOEXW*>(&info));
#else
        (void)info;
        return static_cast<long>(0xC0000002);
#endif
    }

    bool GlobalMemoryStatusEx(MEMORYSTATUSEX& buffer) override {
#if defined(_WIN32)
        return ::GlobalMemoryStatusEx(reinterpret_cast<::MEMORYSTATUSEX*>(&buffer)) != FALSE;
#else
        (void)buffer;
        return false;
#endif
    }

    std::unique_ptr<IPerformanceCounter> OpenPerformanceCounter(const std::string& category, const std::string& counter,
                                                                const std::string& instance) override {
#if defined(_WIN32)
        return std::make_unique<PdhCounter>(category, counter, instance);
#else
        (void)category;
        (void)instance;
        throw platform::NativeError("The performance counter '" + counter + "' exists only on Windows.", ENOSYS);
#endif
    }

    void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }

    std::optional<platform::RegistryValue> ReadLocalMachineValue(const std::string& subKey,
                                                                 const std::string& valueName) override {
        auto key = platform::RegistryKey::Open(platform::RegistryHive::LocalMachine, platform::RegistryView::Default,
                                               subKey, false);
        if (!key) return std::nullopt;
        return key->GetValue(valueName);
    }
};

} // namespace

std::shared_ptr<IWindowsApi> CreateWindowsApi() { return std::make_shared<WindowsApi>(); }

bool IsAccessDenied(const platform::NativeError& error) {
#if defined(_WIN32)
    return error.NativeErrorCode() == ERROR_ACCESS_DENIED || error.NativeErrorCode() == ERROR_PRIVILEGE_NOT_HELD;
#else
    return error.NativeErrorCode() == EACCES || error.NativeErrorCode() == EPERM;
#endif
}

} // namespace velquist::hardware::Windows
