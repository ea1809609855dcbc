#pragma once
// The WMI query provider over COM (Windows builds only): one connection per
// namespace for the provider's whole life, semisynchronous queries whose rows
// are fetched one at a time.
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "velquist/hardware/Windows/IWmiQueryProvider.h"
#include "velquist/hardware/Windows/WmiErrors.h"

struct IEnumWbemClassObject;

namespace velquist::hardware::Windows {

class WmiConnection;

class WmiQueryProvider final : public IWmiQueryProvider {
public:
    // enumerationOptionsTimeout: the longest wait for each next row; none
    // waits without limit. A negative one is an ArgumentOutOfRangeError.
    explicit WmiQueryProvider(std::optional<std::chrono::milliseconds> enumerationOptionsTimeout = std::nullopt);
    ~WmiQueryProvider() override;
    WmiQueryProvider(const WmiQueryProvider&) = delete;
    WmiQueryProvider& operator=(const WmiQueryProvider&) = delete;

    WmiRows Query(const std::string& scope, const std::string& query) override;
    WmiRows QueryRelated(const std::string& scope, WmiObject wmiPropertySource,
                         const std::string& relatedClass) override;

    // The namespaces that have a connection object, in key order.
    std::vector<std::string> ConnectionScopes() const;
    bool IsConnected(const std::string& scope) const;

private:
    std::shared_ptr<WmiConnection> GetConnection(const std::string& scope);
    std::unique_ptr<IWmiRowEnumerator> Execute(const std::string& scope, const std::string& query);

    std::map<std::string, std::shared_ptr<WmiConnection>> _wmiConnectionDict;
    std::optional<std::chrono::milliseconds> _enumerationOptionsTimeout;

    // Keeps the multithreaded apartment, and with it the cached proxies,
    // alive while the provider lives, whichever threads come and go.
    std::thread _apartmentKeeper;
    std::mutex _keeperLock;
    std::condition_variable _keeperWake;
    bool _keeperStop = false;
};

// Fetches the rows of a running WMI enumerator one at a time (exposed so the
// fetch rules can be tested with an enumerator of the test's own).
std::unique_ptr<IWmiRowEnumerator> MakeRowEnumerator(IEnumWbemClassObject* enumerator,
                                                     std::optional<std::uint32_t> timeoutMilliseconds,
                                                     WmiErrorContext context);

} // namespace velquist::hardware::Windows
