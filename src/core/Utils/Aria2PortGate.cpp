#include "velquist/core/Utils/Aria2PortGate.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>

#include <velquist/platform/Errors.h>

namespace velquist::utils {
namespace {

struct BusyPorts {
    std::mutex Mutex;
    std::condition_variable_any Released;
    std::set<int> Ports;
};

BusyPorts& Busy() {
    static BusyPorts busy;
    return busy;
}

constexpr int NoPort = -1;

} // namespace

Aria2PortGate::Lease::Lease(Lease&& other) noexcept : _port(std::exchange(other._port, NoPort)) {}

Aria2PortGate::Lease& Aria2PortGate::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        Release();
        _port = std::exchange(other._port, NoPort);
    }
    return *this;
}

Aria2PortGate::Lease::~Lease() { Release(); }

void Aria2PortGate::Lease::Release() noexcept {
    if (_port == NoPort) return;
    BusyPorts& busy = Busy();
    {
        std::lock_guard lock(busy.Mutex);
        busy.Ports.erase(_port);
    }
    busy.Released.notify_all();
    _port = NoPort;
}

Aria2PortGate::Lease Aria2PortGate::Acquire(int port, std::stop_token ct) {
    BusyPorts& busy = Busy();
    std::unique_lock lock(busy.Mutex);
    if (!busy.Released.wait(lock, ct, [&] { return busy.Ports.count(port) == 0; })) {
        throw platform::OperationCanceledError();
    }
    busy.Ports.insert(port);
    return Lease(port);
}

} // namespace velquist::utils
