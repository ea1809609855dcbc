#pragma once
// Runs a test's cpp-httplib server on 127.0.0.1 in a thread of its own.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace velquist::testsupport {

// Binds `server` to `port` on 127.0.0.1 (any free port when 0), runs it in
// `thread` and returns the port once the server takes connections. When it
// cannot bind, or does not run within `limit`, the thread is ended and the
// call throws: the test fails instead of waiting for ever.
inline int StartOnLoopback(httplib::Server& server, std::thread& thread, int port = 0,
                           std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const int bound =
        port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        throw std::runtime_error("the test server cannot bind to 127.0.0.1" +
                                 (port == 0 ? std::string() : ":" + std::to_string(port)));
    }
    auto ended = std::make_shared<std::atomic<bool>>(false);
    thread = std::thread([&server, ended] {
        server.listen_after_bind();
        *ended = true;
    });
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!server.is_running()) {
        if (*ended || std::chrono::steady_clock::now() >= until) {
            // A server that starts running after all is stopped again.
            while (!*ended) {
                server.stop();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            thread.join();
            throw std::runtime_error("the test server on 127.0.0.1:" + std::to_string(bound) + " did not run");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return bound;
}

} // namespace velquist::testsupport
