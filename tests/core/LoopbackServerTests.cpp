#include <unistd.h>

#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "LoopbackPort.h"
#include "LoopbackServer.h"

namespace {

using velquist::testsupport::StartOnLoopback;

// A socket that listens on a loopback port of its own for as long as it lives.
class Listener {
public:
    Listener() { _fd = velquist::testing::ListenOnLoopback(1, _port); }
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
