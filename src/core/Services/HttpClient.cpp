#include "velquist/core/Services/HttpClient.h"
#include "velquist/core/Utils/TextEncoding.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <mutex>
#include <vector>

#include <curl/curl.h>

#include <velquist/platform/Errors.h>

namespace velquist::services {

namespace {

using platform::ArgumentError;
using platform::NativeError;
using platform::OperationCanceledError;
using platform::TimeoutError;

void InitializeCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (code != CURLE_OK) {
            throw NativeError(std::string("curl_global_init failed: ") + curl_easy_strerror(code), code);
        }
    });
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

struct Transfer {
    HttpResponse response;
    const std::stop_token* stopToken = nullptr;
    std::size_t maxBody = HttpClient::DefaultMaxResponseBytes;
    bool tooLarge = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (bytes > transfer->maxBody - transfer->response.Body.size()) {
        transfer->tooLarge = true;
        return 0;
    }
    try {
        transfer->response.Body.append(data, bytes);
    } catch (...) {
        return 0; // makes curl fail with a write error
    }
    return bytes;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    try {
        const std::string_view line(data, bytes);
        if (line.starts_with("HTTP/")) {
            // A new response begins (after a redirect or an interim 1xx answer):
            // keep only the final one's headers.
            transfer->response.Headers.clear();
            return bytes;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) return bytes;
        transfer->response.Headers.emplace_back(std::string(TrimBlanks(line.substr(0, colon))),
                                                std::string(TrimBlanks(line.substr(colon + 1))));
    } catch (...) {
        return 0;
    }
    return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<const Transfer*>(user);
    return transfer->stopToken->stop_requested() ? 1 : 0;
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

} // namespace

HttpResponseTooLargeError::HttpResponseTooLargeError(std::size_t limit)
    : platform::NativeError("The HTTP response body is larger than the limit of " + std::to_string(limit) + " bytes.",
                            CURLE_FILESIZE_EXCEEDED),
      _limit(limit) {}

std::optional<std::string> HttpResponse::Header(std::string_view name) const {
    for (const auto& [key, value] : Headers) {
        if (utils::text::EqualsIgnoreAsciiCase(key, name)) return value;
    }
    return std::nullopt;
}

// A request runs on a channel: an easy handle driven by a multi handle of its
// own, whose connection cache keeps the connections open after the request.
// Channels go back to an idle pool and the next request takes one again with
// its open connections. (A connection cache shared through CURLSH is not
// thread-safe in libcurl, so only the DNS cache and the TLS sessions are shared,
// with one lock per kind of shared data.) The multi handle also lets a stop
// request wake a waiting transfer at once.
struct HttpClient::Shared {
    static constexpr std::size_t MaxIdleChannels = 16;

    struct Channel {
        CURLM* multi = nullptr;
        CURL* easy = nullptr;
    };

    CURLSH* share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
    std::mutex poolMutex;
    std::vector<Channel> idle;

    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<Shared*>(user)->locks[static_cast<std::size_t>(data)].lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<Shared*>(user)->locks[static_cast<std::size_t>(data)].unlock();
    }

    static void Close(Channel channel) noexcept {
        if (channel.easy != nullptr) curl_easy_cleanup(channel.easy);
        if (channel.multi != nullptr) curl_multi_cleanup(channel.multi);
    }

    // The most recently used idle channel (its connections are the freshest),
    // or a new one.
    Channel Borrow() {
        {
            std::lock_guard lock(poolMutex);
            if (!idle.empty()) {
                const Channel channel = idle.back();
                idle.pop_back();
                return channel;
            }
        }
        Channel channel{curl_multi_init(), curl_easy_init()};
        if (channel.multi == nullptr || channel.easy == nullptr) {
            Close(channel);
            throw NativeError("Could not create a curl handle.", CURLE_OUT_OF_MEMORY);
        }
        return channel;
    }

    void Return(Channel channel) noexcept {
        // Drops the request's options (and its pointers to the caller's
        // buffers); the multi handle keeps the live connections.
        curl_easy_reset(channel.easy);
        try {
            std::lock_guard lock(poolMutex);
            if (idle.size() < MaxIdleChannels) {
                idle.push_back(channel);
                return;
            }
        } catch (...) {}
        Close(channel);
    }

    ~Shared() {
        for (const Channel& channel : idle) Close(channel);
        if (share != nullptr) curl_share_cleanup(share);
    }
};

namespace {

// Runs the transfer of an easy handle that sits in the multi handle until it
// ends or the stop token is triggered. Returns nullopt when stopped.
std::optional<CURLcode> RunTransfer(CURLM* multi, const std::stop_token& stopToken) {
    std::stop_callback wake(stopToken, [multi] { curl_multi_wakeup(multi); });
    while (true) {
        int running = 0;
        CURLMcode code = curl_multi_perform(multi, &running);
        if (code != CURLM_OK)
            throw NativeError(std::string("curl_multi_perform failed: ") + curl_multi_strerror(code), code);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE) return message->data.result;
        }
        if (stopToken.stop_requested()) return std::nullopt;
        code = curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        if (code != CURLM_OK)
            throw NativeError(std::string("curl_multi_poll failed: ") + curl_multi_strerror(code), code);
    }
}

} // namespace

HttpClient::HttpClient() : _shared(std::make_unique<Shared>()) {
    InitializeCurlOnce();
    _shared->share = curl_share_init();
    if (_shared->share == nullptr) throw NativeError("curl_share_init failed.", CURLSHE_NOMEM);
    curl_share_setopt(_shared->share, CURLSHOPT_LOCKFUNC, &Shared::Lock);
    curl_share_setopt(_shared->share, CURLSHOPT_UNLOCKFUNC, &Shared::Unlock);
    curl_share_setopt(_shared->share, CURLSHOPT_USERDATA, _shared.get());
    for (const curl_lock_data data : {CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION}) {
        const CURLSHcode code = curl_share_setopt(_shared->share, CURLSHOPT_SHARE, data);
        if (code != CURLSHE_OK) {
            throw NativeError(std::string("curl_share_setopt failed: ") + curl_share_strerror(code), code);
        }
    }
}

HttpClient::~HttpClient() = default;

HttpResponse HttpClient::Send(const HttpRequest& request, std::stop_token stopToken) const {
    if (request.Url.empty()) throw ArgumentError("request.Url: no URL given.");
    if (request.Method.empty() || HasLineBreak(request.Method) || request.Method.find(' ') != std::string::npos) {
        throw ArgumentError("request.Method: not an HTTP method.");
    }
    for (const auto& [name, value] : request.Headers) {
        if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string::npos) {
            throw ArgumentError("request.Headers: a header name or value is not one line of text.");
        }
    }
    if (stopToken.stop_requested()) throw OperationCanceledError();

    Shared& shared = *_shared;
    struct Lease {
        Shared& pool;
        Shared::Channel channel;
        ~Lease() { pool.Return(channel); }
    } lease{shared, shared.Borrow()};
    CURL* h = lease.channel.easy;
    CURLM* multi = lease.channel.multi;

    Transfer transfer;
    transfer.stopToken = &stopToken;
    transfer.maxBody = request.MaxResponseBytes.value_or(DefaultMaxResponseBytes);

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    auto addHeader = [&headers](const std::string& line) {
        curl_slist* appended = curl_slist_append(headers.get(), line.c_str());
        if (appended == nullptr) throw NativeError("curl_slist_append failed.", CURLE_OUT_OF_MEMORY);
        headers.release();
        headers.reset(appended);
    };
    for (const auto& [name, value] : request.Headers) {
        // "Name;" is curl's way to send a header with an empty value.
        addHeader(value.empty() ? name + ";" : name + ": " + value);
    }
    // No "Expect: 100-continue" round trip before a body.
    addHeader("Expect:");

    const auto limit = request.Timeout.value_or(std::chrono::duration_cast<std::chrono::milliseconds>(DefaultTimeout));
    char errorText[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_SHARE, _shared->share);
    curl_easy_setopt(h, CURLOPT_URL, request.Url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, RedirectProtocolsFor(request.Url));
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 50L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_MAXLIFETIME_CONN, static_cast<long>(ConnectionLifetime.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count() > 0 ? limit.count() : 1));
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    // Refused at once when the announced length is over the limit; OnBody
    // counts the bytes of answers that announce none.
    curl_easy_setopt(
        h, CURLOPT_MAXFILESIZE_LARGE,
        static_cast<curl_off_t>(std::min<std::size_t>(transfer.maxBody, std::numeric_limits<curl_off_t>::max())));
    if (request.BypassProxy) {
        // "" overrides the proxy variables of the environment, "*" any list of exceptions.
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    }

    if (request.Method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (request.Method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.Method.c_str());
    }
    if (!request.Body.empty() || request.Method == "POST" || request.Method == "PUT" || request.Method == "PATCH") {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.Body.data());
        // POSTFIELDS switches the method to POST; keep the one asked for.
        if (request.Method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.Method.c_str());
    }

    const CURLMcode added = curl_multi_add_handle(multi, h);
    if (added != CURLM_OK) {
        throw NativeError(std::string("curl_multi_add_handle failed: ") + curl_multi_strerror(added), added);
    }
    std::optional<CURLcode> result;
    try {
        result = RunTransfer(multi, stopToken);
    } catch (...) {
        curl_multi_remove_handle(multi, h);
        throw;
    }
    // Removing the handle ends a transfer that is still running and closes its
    // connection; a finished one leaves its connection in the cache.
    curl_multi_remove_handle(multi, h);
    if (!result || (*result == CURLE_ABORTED_BY_CALLBACK && stopToken.stop_requested())) {
        throw OperationCanceledError();
    }
    const CURLcode code = *result;
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) throw HttpResponseTooLargeError(transfer.maxBody);
    if (code == CURLE_OPERATION_TIMEDOUT) {
        throw TimeoutError("The HTTP request was canceled after its time-out of " + std::to_string(limit.count()) +
                           " ms elapsed.");
    }
    if (code != CURLE_OK) {
        std::string message = std::string("The HTTP request failed: ") + curl_easy_strerror(code);
        if (errorText[0] != '\0') message += std::string(" (") + errorText + ")";
        throw NativeError(message, code);
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &transfer.response.StatusCode);
    return std::move(transfer.response);
}

const char* HttpClient::RedirectProtocolsFor(std::string_view url) {
    constexpr std::string_view secure = "https://";
    const bool startsSecure =
        url.size() >= secure.size() && std::equal(secure.begin(), secure.end(), url.begin(), [](char a, char b) {
            return a == std::tolower(static_cast<unsigned char>(b));
        });
    return startsSecure ? "https" : "http,https";
}

} // namespace velquist::services
