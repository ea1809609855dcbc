#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

namespace velquist::hardware {

// Lets one echo request be under way at a time: a call while one is in
// progress is dropped and its callback never runs.
class PingCoordinator {
public:
    // Blocks until the request has completed; true for a successful reply.
    using Sender = std::function<bool(const std::string& hostNameOrAddress)>;
    using Callback = std::function<void(bool)>;

    explicit PingCoordinator(Sender sender);

    // Returns at once; the callback runs later on a thread of its own. An empty
    // host fails with ArgumentError and leaves no request in progress.
    void Ping(const std::string& hostNameOrAddress, Callback onPingComplete);
    bool InProgress() const { return _pingInProgress.load(); }

private:
    void PingCompleted(bool success);

    Sender _sender;
    std::atomic<bool> _pingInProgress{false};
    std::mutex _callbackMutex;
    Callback _onPingComplete;
};

} // namespace velquist::hardware
