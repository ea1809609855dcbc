#include "velquist/hardware/Windows/WmiQueryProvider.h"

#include <wbemidl.h>

#include "velquist/hardware/TextUtil.h"
#include "velquist/hardware/Windows/ComSupport.h"
#include "velquist/hardware/Windows/WmiObjectAdapter.h"

namespace velquist::hardware::Windows {

using com::Bstr;
using com::ComPtr;

// One namespace of the local machine; connects at its first query, under its
// lock, and again after a failed attempt.
class WmiConnection {
public:
    explicit WmiConnection(std::string path) : _path(std::move(path)) {}

    ComPtr<IWbemServices> Services() {
        std::lock_guard lock(_lock);
        if (!_services) Connect();
        return _services;
    }
    bool IsConnected() {
        std::lock_guard lock(_lock);
        return static_cast<bool>(_services);
    }

private:
    void Connect() {
        const WmiErrorContext context{WmiErrorContext::Step::Connecting, _path, {}};
        ComPtr<IWbemLocator> locator;
        HRESULT hr = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                      reinterpret_cast<void**>(locator.Put()));
        if (FAILED(hr)) ThrowWmiError(static_cast<std::uint32_t>(hr), context);
        ComPtr<IWbemServices> services;
        hr = locator->ConnectServer(Bstr(_path), nullptr, nullptr, nullptr, 0, nullptr, nullptr, services.Put());
        if (FAILED(hr)) ThrowWmiError(static_cast<std::uint32_t>(hr), context);
        hr = com::SetWmiProxyBlanket(services.Get());
        if (FAILED(hr)) ThrowWmiError(static_cast<std::uint32_t>(hr), context);
        _services = std::move(services);
    }

    std::string _path;
    std::mutex _lock;
    ComPtr<IWbemServices> _services;
};

namespace {

class ComRowEnumerator final : public IWmiRowEnumerator {
public:
    ComRowEnumerator(ComPtr<IEnumWbemClassObject> enumerator, std::optional<std::uint32_t> timeout,
                     WmiErrorContext context)
        : _enumerator(std::move(enumerator)), _timeout(timeout), _context(std::move(context)) {}

    WmiObject Next() override {
        if (!_enumerator) return nullptr;
        com::EnsureComOnThisThread();
        IWbemClassObject* row = nullptr;
        ULONG returned = 0;
        const HRESULT hr = _enumerator->Next(_timeout ? static_cast<long>(*_timeout) : static_cast<long>(WBEM_INFINITE),
                                             1, &row, &returned);
        if (returned == 1 && row) return std::make_shared<WmiObjectAdapter>(ComPtr<IWbemClassObject>::Adopt(row));
        if (row) row->Release();
        // Whatever ends the enumeration releases WMI's enumerator at once.
        _enumerator = {};
        if (hr == WBEM_S_TIMEDOUT) throw platform::TimeoutError("The WMI query did not deliver its next row in time.");
        if (FAILED(hr)) ThrowWmiError(static_cast<std::uint32_t>(hr), _context);
        return nullptr;
    }

private:
    ComPtr<IEnumWbemClassObject> _enumerator;
    std::optional<std::uint32_t> _timeout;
    WmiErrorContext _context;
};

class EmptyEnumerator final : public IWmiRowEnumerator {
public:
    WmiObject Next() override { return nullptr; }
};

} // namespace

std::unique_ptr<IWmiRowEnumerator> MakeRowEnumerator(IEnumWbemClassObject* enumerator,
                                                     std::optional<std::uint32_t> timeoutMilliseconds,
                                                     WmiErrorContext context) {
    if (enumerator) enumerator->AddRef();
    return std::make_unique<ComRowEnumerator>(ComPtr<IEnumWbemClassObject>::Adopt(enumerator), timeoutMilliseconds,
                                              std::move(context));
}

WmiQueryProvider::WmiQueryProvider(std::optional<std::chrono::milliseconds> enumerationOptionsTimeout)
    : _enumerationOptionsTimeout(enumerationOptionsTimeout) {
    FetchTimeoutMilliseconds(_enumerationOptionsTimeout); // rejects a negative time-out now
    std::promise<void> ready;
    auto started = ready.get_future();
    _apartmentKeeper = std::thread([this, &ready] {
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ready.set_value();
        std::unique_lock lock(_keeperLock);
        _keeperWake.wait(lock, [this] { return _keeperStop; });
        lock.unlock();
        if (SUCCEEDED(hr)) CoUninitialize();
    });
    started.wait();
}

WmiQueryProvider::~WmiQueryProvider() {
    _wmiConnectionDict.clear(); // release the proxies while the apartment still stands
    {
        std::lock_guard lock(_keeperLock);
        _keeperStop = true;
    }
    _keeperWake.notify_all();
    _apartmentKeeper.join();
}

std::shared_ptr<WmiConnection> WmiQueryProvider::GetConnection(const std::string& scope) {
    auto it = _wmiConnectionDict.find(scope);
    if (it != _wmiConnectionDict.end()) return it->second;
    auto connection = std::make_shared<WmiConnection>(scope);
    _wmiConnectionDict.emplace(scope, connection);
    return connection;
}

std::vector<std::string> WmiQueryProvider::ConnectionScopes() const {
    std::vector<std::string> scopes;
    for (const auto& entry : _wmiConnectionDict) scopes.push_back(entry.first);
    return scopes;
}

bool WmiQueryProvider::IsConnected(const std::string& scope) const {
    auto it = _wmiConnectionDict.find(scope);
    return it != _wmiConnectionDict.end() && it->second->IsConnected();
}

std::unique_ptr<IWmiRowEnumerator> WmiQueryProvider::Execute(const std::string& scope, const std::string& query) {
    com::EnsureComOnThisThread();
    auto services = GetConnection(scope)->Services();
    const WmiErrorContext context{WmiErrorContext::Step::ExecutingQuery, scope, query};
    ComPtr<IEnumWbemClassObject> enumerator;
    HRESULT hr = services->ExecQuery(Bstr("WQL"), Bstr(query), WBEM_FLAG_RETURN_IMMEDIATELY | WBEM_FLAG_FORWARD_ONLY,
                                     nullptr, enumerator.Put());
    if (FAILED(hr)) ThrowWmiError(static_cast<std::uint32_t>(hr), context);
    hr = com::SetWmiProxyBlanket(enumerator.Get());
    if (FAILED(hr)) ThrowWmiError(static_cast<std::uint32_t>(hr), context);
    return std::make_unique<ComRowEnumerator>(std::move(enumerator),
                                              FetchTimeoutMilliseconds(_enumerationOptionsTimeout), context);
}

WmiRows WmiQueryProvider::Query(const std::string& scope, const std::string& query) {
    return WmiRows([this, scope, query]() -> std::unique_ptr<IWmiRowEnumerator> {
        if (scope.empty()) throw platform::ArgumentError("scope");
        if (query.empty()) throw platform::ArgumentError("query");
        return Execute(scope, query);
    });
}

WmiRows WmiQueryProvider::QueryRelated(const std::string& scope, WmiObject wmiPropertySource,
                                       const std::string& relatedClass) {
    return WmiRows(
        [this, scope, source = std::move(wmiPropertySource), relatedClass]() -> std::unique_ptr<IWmiRowEnumerator> {
            if (scope.empty()) throw platform::ArgumentError("scope");
            GetConnection(scope);
            if (!source) return std::make_unique<EmptyEnumerator>();
            if (relatedClass.empty()) throw platform::ArgumentError("The related class must not be empty.");
            const WmiValue relPathValue = source->Item("__RELPATH");
            const auto* relPath = relPathValue.TryGet<std::string>();
            const std::string query =
                "ASSOCIATORS OF {" + (relPath ? *relPath : std::string()) + "} WHERE ResultClass = " + relatedClass;
            return Execute(scope, query);
        });
}

} // namespace velquist::hardware::Windows
