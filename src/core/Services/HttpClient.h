#pragma once
// The shared HTTP client: one object serves concurrent requests from any thread
// and reuses its connections, which are replaced after 5 minutes.
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <velquist/platform/Errors.h>

namespace velquist::services {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string Method = "GET";
    std::string Url;
    HttpHeaders Headers;
    std::string Body;
    // A limit for this request instead of the client's 100 s.
    std::optional<std::chrono::milliseconds> Timeout;
    // The largest response body this request accepts, instead of the
    // client's 16 MiB.
    std::optional<std::size_t> MaxResponseBytes;
    // Connect directly, whatever proxy the system or the environment names.
    // For requests to loopback services; requests to outside servers leave
    // it false and keep the system's proxy.
    bool BypassProxy = false;
};

// The response body was longer than the request's limit; nothing of it is
// returned. The code is curl's CURLE_FILESIZE_EXCEEDED.
class HttpResponseTooLargeError : public platform::NativeError {
public:
    explicit HttpResponseTooLargeError(std::size_t limit);
    std::size_t Limit() const noexcept { return _limit; }

private:
    std::size_t _limit;
};

struct HttpResponse {
    long StatusCode = 0;
    // The final response's header lines as received (after redirects).
    HttpHeaders Headers;
    std::string Body;

    bool IsSuccessStatusCode() const noexcept { return StatusCode >= 200 && StatusCode <= 299; }
    // The first header of that name (ignoring case), if any.
    std::optional<std::string> Header(std::string_view name) const;
};

class HttpClient {
public:
    static constexpr std::chrono::seconds DefaultTimeout{100};
    static constexpr std::chrono::seconds ConnectionLifetime{300};
    static constexpr std::size_t DefaultMaxResponseBytes = 16 * 1024 * 1024;

    // The schemes a redirect may lead to: a request that started on https never
    // follows a redirect down to plain http, where its body would travel in the clear.
    static const char* RedirectProtocolsFor(std::string_view url);

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends the request and returns the response, whatever its status code.
    // TimeoutError when the limit passes, OperationCanceledError when the stop
    // token is triggered, HttpResponseTooLargeError for a body over the limit,
    // NativeError (the curl code) for any other failure,
    // ArgumentError for a request that cannot be sent (no URL, a header line
    // break).
    HttpResponse Send(const HttpRequest& request, std::stop_token stopToken = {}) const;

private:
    struct Shared;
    std::unique_ptr<Shared> _shared;
};

} // namespace velquist::services
