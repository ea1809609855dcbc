#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <chrono>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <velquist/platform/Errors.h>

#include "LoopbackServer.h"
#include "ProxyListener.h"
#include "velquist/core/Services/HttpClient.h"

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using velquist::services::HttpClient;
using velquist::services::HttpRequest;
using velquist::services::HttpResponse;

namespace {

// A local HTTP server on 127.0.0.1 for the duration of one test.
class LocalServer {
public:
    LocalServer() {
        _server.set_keep_alive_max_count(1000);
        _server.Get("/port", [this](const httplib::Request& request, httplib::Response& response) {
            ++_hits;
            response.set_content(std::to_string(request.remote_port), "text/plain");
        });
        auto echo = [this](const httplib::Request& request, httplib::Response& response) {
            ++_hits;
            response.set_header("X-Method", request.method);
            response.set_header("X-Echo-Header", request.get_header_value("X-Test"));
            response.set_header("X-Content-Type", request.get_header_value("Content-Type"));
            response.set_content(request.body, "application/octet-stream");
        };
        _server.Get("/echo", echo);
        _server.Post("/echo", echo);
        _server.Put("/echo", echo);
        _server.Delete("/echo", echo);
        _server.Patch("/echo", echo);
        _server.Get("/status/404", [this](const httplib::Request&, httplib::Response& response) {
            ++_hits;
            response.status = 404;
            response.set_content("no such thing", "text/plain");
        });
        _server.Get("/redirect", [this](const httplib::Request&, httplib::Response& response) {
            ++_hits;
            response.set_header("X-First-Hop", "yes");
            response.set_redirect("/echo");
        });
        // "/bytes/<n>" answers n bytes with their length announced, "/chunked/<n>" without it.
        _server.Get(R"(/bytes/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
            ++_hits;
            response.set_content(std::string(std::stoul(request.matches[1].str()), 'b'), "application/octet-stream");
        });
        _server.Get(R"(/chunked/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
            ++_hits;
            auto left = std::make_shared<std::size_t>(std::stoul(request.matches[1].str()));
            response.set_chunked_content_provider("application/octet-stream",
                                                  [left](std::size_t, httplib::DataSink& sink) {
                                                      if (*left == 0) {
                                                          sink.done();
                                                          return true;
                                                      }
                                                      const std::size_t n = std::min<std::size_t>(*left, 64 * 1024);
                                                      *left -= n;
                                                      return sink.write(std::string(n, 'c').data(), n);
                                                  });
        });
        _server.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
            ++_hits;
            const auto until = std::chrono::steady_clock::now() + 5s;
            while (!_release && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
            response.set_content("late", "text/plain");
        });
        _port = velquist::testsupport::StartOnLoopback(_server, _thread);
    }

    ~LocalServer() {
        _release = true;
        _server.stop();
        _thread.join();
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }
    int Hits() const { return _hits; }

private:
    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
    std::atomic<int> _hits{0};
    std::atomic<bool> _release{false};
};

HttpRequest Get(const std::string& url) {
    HttpRequest request;
    request.Url = url;
    return request;
}

TEST(HttpClient, GetReturnsStatusHeadersAndBody) {
    LocalServer server;
    HttpClient client;
    auto request = Get(server.Url("/echo"));
    request.Headers = {{"X-Test", "hello"}};
    const HttpResponse response = client.Send(request);
    EXPECT_EQ(response.StatusCode, 200);
    EXPECT_TRUE(response.IsSuccessStatusCode());
    EXPECT_EQ(response.Body, "");
    EXPECT_EQ(response.Header("x-method"), "GET");
    EXPECT_EQ(response.Header("X-ECHO-HEADER"), "hello");
    EXPECT_EQ(response.Header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(response.Header("X-Not-There"), std::nullopt);
}

TEST(HttpClient, SendsMethodsWithBodies) {
    LocalServer server;
    HttpClient client;
    for (const char* method : {"POST", "PUT", "PATCH", "DELETE"}) {
        HttpRequest request;
        request.Method = method;
        request.Url = server.Url("/echo");
        request.Headers = {{"Content-Type", "application/json"}, {"X-Test", method}};
        request.Body = std::string("{\"method\":\"") + method + "\",\"bytes\":\"" + std::string(100000, 'z') + "\"}";
        const HttpResponse response = client.Send(request);
        EXPECT_EQ(response.StatusCode, 200) << method;
        EXPECT_EQ(response.Header("X-Method"), method);
        EXPECT_EQ(response.Header("X-Content-Type"), "application/json");
        EXPECT_EQ(response.Body, request.Body) << method;
    }
}

TEST(HttpClient, PostWithoutBodySendsAnEmptyBody) {
    LocalServer server;
    HttpClient client;
    HttpRequest request;
    request.Method = "POST";
    request.Url = server.Url("/echo");
    const HttpResponse response = client.Send(request);
    EXPECT_EQ(response.StatusCode, 200);
    EXPECT_EQ(response.Header("X-Method"), "POST");
    EXPECT_EQ(response.Body, "");
}

TEST(HttpClient, ErrorStatusIsAResponseNotAFailure) {
    LocalServer server;
    HttpClient client;
    const HttpResponse response = client.Send(Get(server.Url("/status/404")));
    EXPECT_EQ(response.StatusCode, 404);
    EXPECT_FALSE(response.IsSuccessStatusCode());
    EXPECT_EQ(response.Body, "no such thing");
}

TEST(HttpClient, FollowsRedirectsAndKeepsOnlyTheFinalHeaders) {
    LocalServer server;
    HttpClient client;
    auto request = Get(server.Url("/redirect"));
    request.Headers = {{"X-Test", "carried"}};
    const HttpResponse response = client.Send(request);
    EXPECT_EQ(response.StatusCode, 200);
    EXPECT_EQ(response.Header("X-Method"), "GET");
    EXPECT_EQ(response.Header("X-First-Hop"), std::nullopt);
    EXPECT_EQ(server.Hits(), 2);
}

TEST(HttpClient, ReusesItsConnection) {
    LocalServer server;
    HttpClient client;
    std::set<std::string> ports;
    for (int i = 0; i < 5; ++i) ports.insert(client.Send(Get(server.Url("/port"))).Body);
    EXPECT_EQ(ports.size(), 1u) << "each request opened a new connection";
}

TEST(HttpClient, SeparateClientsUseSeparateConnections) {
    LocalServer server;
    HttpClient first;
    HttpClient second;
    const std::string a = first.Send(Get(server.Url("/port"))).Body;
    const std::string b = second.Send(Get(server.Url("/port"))).Body;
    EXPECT_NE(a, b);
    EXPECT_EQ(first.Send(Get(server.Url("/port"))).Body, a);
}

TEST(HttpClient, PerRequestTimeoutEndsASlowRequest) {
    LocalServer server;
    HttpClient client;
    auto request = Get(server.Url("/slow"));
    request.Timeout = 300ms;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(client.Send(request), velquist::platform::TimeoutError);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, 250ms);
    EXPECT_LT(elapsed, 4s);
    // The client stays usable.
    EXPECT_EQ(client.Send(Get(server.Url("/status/404"))).StatusCode, 404);
}

TEST(HttpClient, TimeoutMessageNamesTheLimit) {
    LocalServer server;
    HttpClient client;
    auto request = Get(server.Url("/slow"));
    request.Timeout = 200ms;
    try {
        client.Send(request);
        FAIL() << "no time-out";
    } catch (const velquist::platform::TimeoutError& error) {
        EXPECT_THAT(error.what(), HasSubstr("200 ms"));
    }
}

TEST(HttpClient, StopTokenCancelsARunningRequest) {
    LocalServer server;
    HttpClient client;
    std::stop_source source;
    std::thread canceller([&source] {
        std::this_thread::sleep_for(300ms);
        source.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(client.Send(Get(server.Url("/slow")), source.get_token()), velquist::platform::OperationCanceledError);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    canceller.join();
    EXPECT_GE(elapsed, 250ms);
    EXPECT_LT(elapsed, 2s) << "the stop request did not wake the waiting transfer";
    EXPECT_EQ(client.Send(Get(server.Url("/status/404"))).StatusCode, 404);
}

TEST(HttpClient, StoppedTokenSendsNothing) {
    LocalServer server;
    HttpClient client;
    std::stop_source source;
    source.request_stop();
    EXPECT_THROW(client.Send(Get(server.Url("/echo")), source.get_token()), velquist::platform::OperationCanceledError);
    EXPECT_EQ(server.Hits(), 0);
}

TEST(HttpClient, RefusedConnectionIsANativeErrorWithTheCurlCode) {
    // A port that was just free: bound, read, closed again without listening.
    int port = 0;
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        socklen_t length = sizeof address;
        ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port = ntohs(address.sin_port);
        ::close(fd);
    }
    HttpClient client;
    try {
        client.Send(Get("http://127.0.0.1:" + std::to_string(port) + "/"));
        FAIL() << "no error";
    } catch (const velquist::platform::NativeError& error) {
        EXPECT_EQ(error.NativeErrorCode(), CURLE_COULDNT_CONNECT);
    }
}

TEST(HttpClient, RefusesOtherProtocols) {
    HttpClient client;
    try {
        client.Send(Get("file:///etc/hostname"));
        FAIL() << "no error";
    } catch (const velquist::platform::NativeError& error) {
        EXPECT_EQ(error.NativeErrorCode(), CURLE_UNSUPPORTED_PROTOCOL);
    }
}

TEST(HttpClient, RejectsRequestsThatCannotBeSent) {
    HttpClient client;
    using velquist::platform::ArgumentError;
    EXPECT_THROW(client.Send(HttpRequest{}), ArgumentError);
    auto injected = Get("http://127.0.0.1:1/");
    injected.Headers = {{"X-Test", "a\r\nX-Injected: 1"}};
    EXPECT_THROW(client.Send(injected), ArgumentError);
    auto badName = Get("http://127.0.0.1:1/");
    badName.Headers = {{"X-Te:st", "a"}};
    EXPECT_THROW(client.Send(badName), ArgumentError);
    auto badMethod = Get("http://127.0.0.1:1/");
    badMethod.Method = "GET /other HTTP/1.1\r\n";
    EXPECT_THROW(client.Send(badMethod), ArgumentError);
}

TEST(HttpClient, ServesConcurrentRequests) {
    LocalServer server;
    HttpClient client;
    constexpr int Threads = 8;
    constexpr int RequestsPerThread = 10;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < RequestsPerThread; ++i) {
                HttpRequest request;
                request.Method = "POST";
                request.Url = server.Url("/echo");
                request.Body = "thread " + std::to_string(t) + " request " + std::to_string(i);
                try {
                    const HttpResponse response = client.Send(request);
                    if (response.StatusCode != 200 || response.Body != request.Body) ++wrong;
                } catch (...) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(server.Hits(), Threads * RequestsPerThread);
}

TEST(HttpClient, ConcurrentRequestsStillReuseConnections) {
    LocalServer server;
    HttpClient client;
    std::mutex mutex;
    std::set<std::string> ports;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                const std::string port = client.Send(Get(server.Url("/port"))).Body;
                std::lock_guard lock(mutex);
                ports.insert(port);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // At most one connection per thread that ran at the same time, not one per request.
    EXPECT_LE(ports.size(), 4u);
}

} // namespace

TEST(HttpClient, RequestsStartedOnHttpsNeverFollowARedirectToPlainHttp) {
    struct Case {
        const char* url;
        const char* protocols;
    };
    const Case cases[] = {
        {"https://api.example.invalid/api/user/userlogin", "https"},
        {"HTTPS://api.example.invalid/", "https"},
        {"http://127.0.0.1:8080/echo", "http,https"},
        {"httpsx", "http,https"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(velquist::services::HttpClient::RedirectProtocolsFor(c.url), c.protocols) << c.url;
}

TEST(HttpClient, ResponseBodiesAreCappedAt16MiBOrTheRequestsLimit) {
    using velquist::services::HttpResponseTooLargeError;
    LocalServer server;
    HttpClient client;
    EXPECT_EQ(HttpClient::DefaultMaxResponseBytes, 16u * 1024 * 1024);
    struct Case {
        std::string path;
        std::optional<std::size_t> limit;
        bool fits;
    };
    const std::size_t cap = HttpClient::DefaultMaxResponseBytes;
    const Case cases[] = {
        {"/bytes/" + std::to_string(cap), std::nullopt, true},
        {"/bytes/" + std::to_string(cap + 1), std::nullopt, false},
        {"/chunked/" + std::to_string(cap + 1), std::nullopt, false},
        {"/chunked/" + std::to_string(20 * 1024 * 1024), std::nullopt, false},
        {"/bytes/2048", 2048, true},
        {"/bytes/2049", 2048, false},
        {"/chunked/2048", 2048, true},
        {"/chunked/200000", 2048, false},
        {"/bytes/1", 0, false},
        {"/bytes/0", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " limit " + (c.limit ? std::to_string(*c.limit) : std::string("default")));
        auto request = Get(server.Url(c.path));
        request.MaxResponseBytes = c.limit;
        const std::size_t limit = c.limit.value_or(cap);
        if (c.fits) {
            const HttpResponse response = client.Send(request);
            EXPECT_EQ(response.StatusCode, 200);
            EXPECT_EQ(response.Body.size(), std::stoul(c.path.substr(c.path.rfind('/') + 1)));
        } else {
            try {
                client.Send(request);
                ADD_FAILURE() << "no error";
            } catch (const HttpResponseTooLargeError& error) {
                EXPECT_EQ(error.Limit(), limit);
                EXPECT_EQ(error.NativeErrorCode(), CURLE_FILESIZE_EXCEEDED);
                EXPECT_EQ(std::string(error.what()),
                          "The HTTP response body is larger than the limit of " + std::to_string(limit) + " bytes.");
            }
        }
    }
    // The client stays usable after a refused answer.
    EXPECT_EQ(client.Send(Get(server.Url("/bytes/3"))).Body, "bbb");
}

TEST(HttpClient, OutsideRequestsKeepTheProxyLoopbackServicesBypassIt) {
    LocalServer server;
    proxytest::ProxyListener proxy;
    proxytest::ProxyEnvironment environment(proxy.Url());
    HttpClient client;

    // A request to an outside server goes to the proxy (the proxy answers; no name is looked up).
    const HttpResponse proxied = client.Send(Get("http://api.example.invalid/api/ping?x=1"));
    EXPECT_EQ(proxied.Body, "proxied");
    ASSERT_EQ(proxy.RequestLines().size(), 1u);
    EXPECT_EQ(proxy.RequestLines()[0], "GET http://api.example.invalid/api/ping?x=1 HTTP/1.1");

    // Without the bypass even a loopback request would go there.
    EXPECT_EQ(client.Send(Get(server.Url("/bytes/2"))).Body, "proxied");
    EXPECT_EQ(proxy.Connections(), 2);
    EXPECT_EQ(server.Hits(), 0);

    auto direct = Get(server.Url("/echo"));
    direct.Method = "POST";
    direct.Body = "secret";
    direct.BypassProxy = true;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(client.Send(direct).Body, "secret");
    EXPECT_EQ(server.Hits(), 3);
    EXPECT_EQ(proxy.Connections(), 2);
}
