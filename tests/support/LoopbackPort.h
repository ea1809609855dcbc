#pragma once
// A loopback port for tests and benchmarks that start their own servers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>

namespace velquist::testing {

namespace detail {

// The first port of the range the system takes ports from for bind(0) and for
// outgoing connections (32768 when it cannot be read).
inline int EphemeralPortsStart() {
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    int low = 0;
    int high = 0;
    if (range >> low >> high && low > 2048) return low;
    return 32768;
}

inline bool PortIsFree(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}

} // namespace detail

// A socket listening on 127.0.0.1 at a port the system picks, which goes to
// port. Throws, closing what it opened, when it cannot listen.
inline int ListenOnLoopback(int backlog, int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, backlog) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot listen on a loopback port");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// A loopback port that nothing listens on right now, for a server that the
// test starts next (aria2c's RPC port). It lies below the system's ephemeral
// range: a port from that range, once given back, can be taken by any
// connection made meanwhile (tests running beside this one make many) before
// the server binds it. Of the ports below, one is picked at random, so test
// programs running at once rarely try the same one, and this program never
// hands out a port twice.
inline int FreeLoopbackPort() {
    static std::mutex guard;
    static std::set<int> given;
    static std::mt19937 random{std::random_device{}()};
    const std::lock_guard lock(guard);
    const int end = detail::EphemeralPortsStart();
    const int begin = end > 12288 ? end - 12288 : 1024;
    std::uniform_int_distribution<int> pick(begin, end - 1);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int port = pick(random);
        if (given.contains(port) || !detail::PortIsFree(port)) continue;
        given.insert(port);
        return port;
    }
    throw std::runtime_error("no free loopback port below the ephemeral range");
}

} // namespace velquist::testing
