#include <gtest/gtest.h>
#include <velquist/platform/Errors.h>
#include <velquist/platform/Network.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include "velquist/hardware/HardwareInfoBase.h"
#include "velquist/hardware/PingCoordinator.h"
#include "velquist/hardware/PlatformHardwareInfoBase.h"
#include "TestSupport.h"

using namespace velquist::hardware;
using namespace std::chrono_literals;
namespace platform = velquist::platform;

namespace {

// A sender that blocks until the test releases it.
struct GatedSender {
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    bool result = true;
    std::vector<std::string> hosts;

    PingCoordinator::Sender Make() {
        return [this](const std::string& host) {
            std::unique_lock lock(m);
            hosts.push_back(host);
            cv.wait(lock, [this] { return released; });
            return result;
        };
    }
    void Release() {
        std::lock_guard lock(m);
        released = true;
        cv.notify_all();
    }
};

} // namespace

TEST(Ping, SecondPingWhileOneIsUnderWayIsDropped) {
    GatedSender sender;
    PingCoordinator ping(sender.Make());
    std::promise<bool> first;
    int secondCalls = 0;
    ping.Ping("host-a", [&](bool ok) { first.set_value(ok); });
    EXPECT_TRUE(ping.InProgress());
    ping.Ping("host-b", [&](bool) { ++secondCalls; });
    sender.Release();
    auto future = first.get_future();
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(future.get());
    for (int i = 0; i < 100 && ping.InProgress(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(ping.InProgress());
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(sender.hosts, std::vector<std::string>{"host-a"});

    // After completion a new ping is sent.
    std::promise<bool> third;
    sender.result = false;
    ping.Ping("host-c", [&](bool ok) { third.set_value(ok); });
    auto f3 = third.get_future();
    ASSERT_EQ(f3.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(f3.get());
    EXPECT_EQ(sender.hosts.back(), "host-c");
}

TEST(Ping, FailingSenderReportsFalse) {
    PingCoordinator ping([](const std::string&) -> bool { throw std::runtime_error("socket"); });
    std::promise<bool> done;
    ping.Ping("x", [&](bool ok) { done.set_value(ok); });
    auto f = done.get_future();
    ASSERT_EQ(f.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(f.get());
}

TEST(Ping, EmptyHostIsAnArgumentErrorAndLeavesNoPingInProgress) {
    GatedSender sender;
    sender.Release();
    PingCoordinator ping(sender.Make());
    EXPECT_THROW(ping.Ping("", [](bool) {}), platform::ArgumentError);
    EXPECT_FALSE(ping.InProgress());
    std::promise<bool> done;
    ping.Ping("next", [&](bool ok) { done.set_value(ok); });
    auto f = done.get_future();
    ASSERT_EQ(f.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(f.get());
}

#if defined(__linux__)
namespace {

bool RunningAsRoot() {
    for (const auto& line : PlatformHardwareInfoBase::TryReadLinesFromFile("/proc/self/status")) {
        if (line.rfind("Uid:", 0) == 0) {
            auto words = text::SplitWords(line);
            return words.size() > 2 && words[2] == "0";
        }
    }
    return false;
}

} // namespace

TEST(Ping, LoopbackEchoThroughTheProcessWidePing) {
    std::promise<bool> done;
    HardwareInfoBase::Ping("127.0.0.1", [&](bool ok) { done.set_value(ok); });
    auto f = done.get_future();
    ASSERT_EQ(f.wait_for(15s), std::future_status::ready);
    bool ok = f.get();
    // Root may always open an ICMP socket; others only where the system allows
    // unprivileged ping sockets, and get false otherwise.
    if (RunningAsRoot()) {
        EXPECT_TRUE(ok);
    }
}
#endif

TEST(Network, InterfaceFormsOfLocalAddresses) {
    auto loopback = HardwareInfoBase::GetLocalIPv4Addresses(platform::NetworkInterfaceType::Loopback);
#if defined(__linux__)
    ASSERT_FALSE(loopback.empty());
    EXPECT_EQ(loopback.front().ToString(), "127.0.0.1");
#endif
    for (const auto& a : loopback) EXPECT_EQ(a.AddressFamily(), IPAddress::Family::IPv4);
    auto all = platform::GetNetworkInterfaces();
    std::size_t upCount = 0;
    for (const auto& nic : all)
        if (nic.Status == platform::OperationalStatus::Up) upCount += nic.IPv4Addresses.size();
    EXPECT_EQ(HardwareInfoBase::GetLocalIPv4Addresses(platform::OperationalStatus::Up).size(), upCount);
    auto both = HardwareInfoBase::GetLocalIPv4Addresses(platform::NetworkInterfaceType::Loopback,
                                                        platform::OperationalStatus::NotPresent);
    EXPECT_TRUE(both.empty());
}

TEST(Network, HostNameResolvesToIPv4Addresses) {
    auto addresses = HardwareInfoBase::GetLocalIPv4Addresses();
    for (const auto& a : addresses) EXPECT_EQ(a.AddressFamily(), IPAddress::Family::IPv4);
    EXPECT_EQ(platform::ResolveIPv4Addresses("127.0.0.1"), std::vector<std::string>{"127.0.0.1"});
}
