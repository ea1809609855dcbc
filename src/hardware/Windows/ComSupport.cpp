#include "velquist/hardware/Windows/ComSupport.h"

namespace velquist::hardware::Windows::com {

namespace {

struct ThreadApartment {
    HRESULT Result;
    ThreadApartment() : Result(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ThreadApartment() {
        if (SUCCEEDED(Result)) CoUninitialize();
    }
};

} // namespace

void EnsureComOnThisThread() {
    thread_local ThreadApartment apartment;
    (void)apartment;
}

HRESULT SetWmiProxyBlanket(IUnknown* proxy) {
    const HRESULT hr =
        CoSetProxyBlanket(proxy, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_PKT_INTEGRITY,
                          RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    return hr == E_NOINTERFACE ? S_OK : hr;
}

} // namespace velquist::hardware::Windows::com
