#pragma once
// Small COM helpers of the WMI query provider (Windows builds only).
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <string>
#include <utility>

#include "velquist/platform/Utf8.h"

namespace velquist::hardware::Windows::com {

// An owning interface pointer.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    // Takes over a reference the caller already holds.
    static ComPtr Adopt(T* p) {
        ComPtr c;
        c._p = p;
        return c;
    }
    ComPtr(const ComPtr& o) : _p(o._p) {
        if (_p) _p->AddRef();
    }
    ComPtr(ComPtr&& o) noexcept : _p(std::exchange(o._p, nullptr)) {}
    ComPtr& operator=(ComPtr o) noexcept {
        std::swap(_p, o._p);
        return *this;
    }
    ~ComPtr() {
        if (_p) _p->Release();
    }
    T* Get() const { return _p; }
    T* operator->() const { return _p; }
    explicit operator bool() const { return _p != nullptr; }
    // For out-parameters; releases what was held.
    T** Put() {
        if (_p) _p->Release();
        _p = nullptr;
        return &_p;
    }

private:
    T* _p = nullptr;
};

class Bstr {
public:
    explicit Bstr(const std::string& text) : _b(SysAllocString(platform::utf8::ToWide(text).c_str())) {}
    ~Bstr() { SysFreeString(_b); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    operator BSTR() const { return _b; }

private:
    BSTR _b;
};

// Joins the calling thread to the multithreaded apartment once, for the
// thread's life. A thread that already runs a single-threaded apartment keeps it.
void EnsureComOnThisThread();

// Gives a WMI proxy the process's identity with impersonation and packet
// integrity; an in-process object (not a proxy) needs none.
HRESULT SetWmiProxyBlanket(IUnknown* proxy);

} // namespace velquist::hardware::Windows::com
