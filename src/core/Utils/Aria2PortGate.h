#pragma once
// Keeps two downloads of this program off one RPC port: only one engine can
// listen on a port, and a client must never follow a download in an engine
// that it did not start.
#include <stop_token>

namespace velquist::utils {

class Aria2PortGate {
public:
    // Holds one port until destroyed.
    class Lease {
    public:
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease();

        int Port() const noexcept { return _port; }

    private:
        friend class Aria2PortGate;
        explicit Lease(int port) : _port(port) {}
        void Release() noexcept;
        int _port;
    };

    // Waits until no other lease of this program holds `port`, then takes it.
    // Throws OperationCanceledError when `ct` is triggered while waiting.
    static Lease Acquire(int port, std::stop_token ct);
};

} // namespace velquist::utils
