#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "LoopbackServer.h"

namespace {

using velquist::testsupport::StartOnLoopback;

// A socket that listens on a loopback port of its own for as long as it lives.
class Listener {
public:
    Listener() {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (_fd < 0 || ::bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(_fd, 1) != 0 || ::getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("no loopback listener");
        }
        _port = ntohs(address.sin_port);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    ~Listener() { ::close(_fd); }
    int Port() const { return _port; }

private:
    int _fd = -1;
    int _port = 0;
};

TEST(LoopbackServerTest, AServerRunsAndAnswersOnceStarted) {
    httplib::Server server;
    server.Get("/ping", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("pong", "text/plain");
    });
    std::thread thread;
    const int port = StartOnLoopback(server, thread);
    ASSERT_GT(port, 0);
    EXPECT_TRUE(server.is_running());
    httplib::Client client("127.0.0.1", port);
    const auto answer = client.Get("/ping");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "pong");
    server.stop();
    thread.join();
}

// A port that another socket listens on: the start fails at once, with its
// thread ended, instead of waiting for a server that never runs.
TEST(LoopbackServerTest, AServerThatCannotBindFailsTheTest) {
    Listener taken;
    httplib::Server server;
    std::thread thread;
    EXPECT_THROW(StartOnLoopback(server, thread, taken.Port()), std::runtime_error);
    EXPECT_FALSE(thread.joinable());
    EXPECT_FALSE(server.is_running());
}

} // namespace
