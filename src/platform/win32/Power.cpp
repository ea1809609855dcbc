#include "velquist/platform/Power.h"
#include "velquist/platform/PowerFunctions.h"

#include <atomic>
#include <cstring>

namespace velquist::platform {

namespace {

struct Loaded {
    PowerFunctions Functions;
    DWORD LoadError = ERROR_PROC_NOT_FOUND;
};

template <class F>
void Resolve(HMODULE module, const char* name, F& target) {
    target = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const Loaded& LoadOnce() {
    static const Loaded loaded = [] {
        Loaded result;
        result.Functions.FreeBuffer = &LocalFree;
        // Only the system's copy: never a PowrProf.dll lying beside the program.
        HMODULE module = LoadLibraryExW(L"powrprof.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (module == nullptr) {
            result.LoadError = GetLastError();
            if (result.LoadError == ERROR_SUCCESS) result.LoadError = ERROR_MOD_NOT_FOUND;
            return result;
        }
        Resolve(module, "PowerGetActiveScheme", result.Functions.GetActiveScheme);
        Resolve(module, "PowerSetActiveScheme", result.Functions.SetActiveScheme);
        Resolve(module, "PowerReadACValueIndex", result.Functions.ReadACValueIndex);
        Resolve(module, "PowerWriteACValueIndex", result.Functions.WriteACValueIndex);
        return result;
    }();
    return loaded;
}

std::atomic<const PowerFunctions*> g_override{nullptr};

const PowerFunctions& Current() {
    const PowerFunctions* functions = g_override.load(std::memory_order_acquire);
    return functions ? *functions : LoadOnce().Functions;
}

DWORD Missing() { return g_override.load(std::memory_order_acquire) ? ERROR_PROC_NOT_FOUND : LoadOnce().LoadError; }

GUID ToWin32(const Guid& guid) {
    GUID out{};
    out.Data1 = guid.Data1;
    out.Data2 = guid.Data2;
    out.Data3 = guid.Data3;
    std::memcpy(out.Data4, guid.Data4.data(), sizeof out.Data4);
    return out;
}

Guid FromWin32(const GUID& guid) {
    Guid out;
    out.Data1 = guid.Data1;
    out.Data2 = guid.Data2;
    out.Data3 = guid.Data3;
    std::memcpy(out.Data4.data(), guid.Data4, sizeof guid.Data4);
    return out;
}

// Frees the system's buffer on every way out.
class SchemeBuffer {
public:
    explicit SchemeBuffer(const PowerFunctions& functions) : _functions(functions) {}
    ~SchemeBuffer() {
        if (_buffer == nullptr) return;
        if (_functions.FreeBuffer)
            _functions.FreeBuffer(_buffer);
        else
            LocalFree(_buffer);
    }
    SchemeBuffer(const SchemeBuffer&) = delete;
    SchemeBuffer& operator=(const SchemeBuffer&) = delete;
    GUID** Address() { return &_buffer; }
    const GUID* Get() const { return _buffer; }

private:
    const PowerFunctions& _functions;
    GUID* _buffer = nullptr;
};

} // namespace

const PowerFunctions& LoadedPowerFunctions() { return LoadOnce().Functions; }

DWORD PowerFunctionsLoadError() { return LoadOnce().LoadError; }

void UsePowerFunctions(const PowerFunctions* functions) { g_override.store(functions, std::memory_order_release); }

std::uint32_t PowerGetActiveScheme(Guid& scheme) {
    const PowerFunctions& functions = Current();
    if (!functions.GetActiveScheme) return Missing();
    SchemeBuffer buffer(functions);
    const DWORD result = functions.GetActiveScheme(nullptr, buffer.Address());
    if (result != ERROR_SUCCESS) return result;
    if (buffer.Get() == nullptr) return ERROR_INVALID_DATA;
    scheme = FromWin32(*buffer.Get());
    return ERROR_SUCCESS;
}

std::uint32_t PowerSetActiveScheme(const Guid& scheme) {
    const PowerFunctions& functions = Current();
    if (!functions.SetActiveScheme) return Missing();
    const GUID win = ToWin32(scheme);
    return functions.SetActiveScheme(nullptr, &win);
}

std::uint32_t PowerReadACValueIndex(const Guid& scheme, const Guid& subGroup, const Guid& setting,
                                    std::uint32_t& value) {
    const PowerFunctions& functions = Current();
    if (!functions.ReadACValueIndex) return Missing();
    const GUID winScheme = ToWin32(scheme), winSubGroup = ToWin32(subGroup), winSetting = ToWin32(setting);
    DWORD read = 0;
    const DWORD result = functions.ReadACValueIndex(nullptr, &winScheme, &winSubGroup, &winSetting, &read);
    if (result == ERROR_SUCCESS) value = read;
    return result;
}

std::uint32_t PowerWriteACValueIndex(const Guid& scheme, const Guid& subGroup, const Guid& setting,
                                     std::uint32_t value) {
    const PowerFunctions& functions = Current();
    if (!functions.WriteACValueIndex) return Missing();
    const GUID winScheme = ToWin32(scheme), winSubGroup = ToWin32(subGroup), winSetting = ToWin32(setting);
    return functions.WriteACValueIndex(nullptr, &winScheme, &winSubGroup, &winSetting, value);
}

} // namespace velquist::platform
