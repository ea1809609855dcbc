#pragma once
// A stand-in HTTP proxy on 127.0.0.1 that records the request line of every
// connection it gets and answers each with 200 "proxied", and a scope that
// points the proxy variables of the environment at it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "LoopbackPort.h"

namespace proxytest {

class ProxyListener {
public:
    ProxyListener() {
        _fd = velquist::testing::ListenOnLoopback(16, _port);
        _thread = std::thread([this] { Serve(); });
    }
    ~ProxyListener() {
        _stop = true;
        _thread.join();
        ::close(_fd);
    }
    ProxyListener(const ProxyListener&) = delete;
    ProxyListener& operator=(const ProxyListener&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port); }
    // The first line of every request received, in order.
    std::vector<std::string> RequestLines() {
        std::lock_guard lock(_mutex);
        return _lines;
    }
    int Connections() const { return _connections; }

private:
    void Serve() {
        while (!_stop) {
            pollfd p{_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            ++_connections;
            std::string head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
                pollfd c{client, POLLIN, 0};
                if (::poll(&c, 1, 2000) <= 0) break;
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                head.append(buffer, static_cast<std::size_t>(n));
            }
            {
                std::lock_guard lock(_mutex);
                _lines.push_back(head.substr(0, head.find("\r\n")));
            }
            static constexpr char Answer[] =
                "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 7\r\nConnection: close\r\n\r\nproxied";
            (void)::send(client, Answer, sizeof Answer - 1, MSG_NOSIGNAL);
            ::close(client);
        }
    }

    int _fd = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<int> _connections{0};
    std::mutex _mutex;
    std::vector<std::string> _lines;
    std::thread _thread;
};

// Points every proxy variable that libcurl and aria2c read at `proxyUrl` and
// clears the lists of exceptions; restores the old values when it ends.
class ProxyEnvironment {
public:
    explicit ProxyEnvironment(const std::string& proxyUrl) {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            Set(name, proxyUrl);
        }
        for (const char* name : {"no_proxy", "NO_PROXY"}) Set(name, std::nullopt);
    }
    ~ProxyEnvironment() {
        for (auto it = _saved.rbegin(); it != _saved.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }
    ProxyEnvironment(const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

private:
    void Set(const char* name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name);
        _saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> _saved;
};

} // namespace proxytest
