#include "velquist/hardware/PingCoordinator.h"

#include <velquist/platform/Errors.h>

#include <thread>

namespace velquist::hardware {

PingCoordinator::PingCoordinator(Sender sender) : _sender(std::move(sender)) {}

void PingCoordinator::Ping(const std::string& hostNameOrAddress, Callback onPingComplete) {
    bool expected = false;
    if (!_pingInProgress.compare_exchange_strong(expected, true)) return;
    {
        std::lock_guard lock(_callbackMutex);
        _onPingComplete = std::move(onPingComplete);
    }
    if (hostNameOrAddress.empty()) {
        // No request is under way, so nothing would ever clear the mark.
        _pingInProgress.store(false);
        throw platform::ArgumentError("hostNameOrAddress must not be empty.");
    }
    std::thread([this, host = hostNameOrAddress] {
        bool success = false;
        try {
            success = _sender(host);
        } catch (...) {
            success = false;
        }
        PingCompleted(success);
    }).detach();
}

void PingCoordinator::PingCompleted(bool success) {
    Callback callback;
    {
        std::lock_guard lock(_callbackMutex);
        callback = _onPingComplete;
    }
    _pingInProgress.store(false);
    if (callback) callback(success);
}

} // namespace velquist::hardware
