// Network interfaces, name resolution and ICMP echo on Linux (and macOS).
#include "velquist/platform/Network.h"

#include "velquist/platform/Errors.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ifaddrs.h>
#include <map>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/if_packet.h>
#elif defined(__APPLE__)
#include <net/if_dl.h>
#endif

#include <chrono>

namespace velquist::platform {

namespace {

std::string ReadSysValue(const std::string& name, const char* attribute) {
    std::ifstream in("/sys/class/net/" + name + "/" + attribute);
    std::string value;
    std::getline(in, value);
    return value;
}

NetworkInterfaceType TypeOf(const std::string& name, unsigned flags) {
    if (flags & IFF_LOOPBACK) return NetworkInterfaceType::Loopback;
#if defined(__linux__)
    std::error_code ec;
    const std::filesystem::path dir = "/sys/class/net/" + name;
    if (std::filesystem::exists(dir / "wireless", ec) || std::filesystem::exists(dir / "phy80211", ec))
        return NetworkInterfaceType::Wireless80211;
    std::string arp = ReadSysValue(name, "type");
    if (arp == "1") return NetworkInterfaceType::Ethernet;
    if (arp == "512") return NetworkInterfaceType::Ppp;
    if (arp == "768" || arp == "769" || arp == "776" || arp == "778" || arp == "65534")
        return NetworkInterfaceType::Tunnel;
    if (arp == "772") return NetworkInterfaceType::Loopback;
    return NetworkInterfaceType::Unknown;
#else
    (void)name;
    return NetworkInterfaceType::Ethernet;
#endif
}

OperationalStatus StatusOf(const std::string& name, unsigned flags) {
#if defined(__linux__)
    std::string state = ReadSysValue(name, "operstate");
    if (state == "up") return OperationalStatus::Up;
    if (state == "down") return OperationalStatus::Down;
    if (state == "testing") return OperationalStatus::Testing;
    if (state == "dormant") return OperationalStatus::Dormant;
    if (state == "notpresent") return OperationalStatus::NotPresent;
    if (state == "lowerlayerdown") return OperationalStatus::LowerLayerDown;
    // "unknown" is what the loopback and many virtual interfaces report.
    if (state == "unknown" && (flags & IFF_UP) && (flags & IFF_RUNNING)) return OperationalStatus::Up;
    return OperationalStatus::Unknown;
#else
    (void)name;
    return (flags & IFF_UP) && (flags & IFF_RUNNING) ? OperationalStatus::Up : OperationalStatus::Down;
#endif
}

} // namespace

std::vector<NetworkInterfaceInfo> GetNetworkInterfaces() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) throw NativeError("getifaddrs failed.", errno);
    std::vector<NetworkInterfaceInfo> result;
    std::map<std::string, std::size_t> index;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name) continue;
        std::string name = a->ifa_name;
        auto [it, added] = index.emplace(name, result.size());
        if (added) {
            NetworkInterfaceInfo info;
            info.Name = name;
            info.Description = name;
            info.Type = TypeOf(name, a->ifa_flags);
            info.Status = StatusOf(name, a->ifa_flags);
            result.push_back(std::move(info));
        }
        auto& info = result[it->second];
        if (!a->ifa_addr) continue;
        if (a->ifa_addr->sa_family == AF_INET) {
            char text[INET_ADDRSTRLEN] = {};
            auto* sin = reinterpret_cast<sockaddr_in*>(a->ifa_addr);
            if (inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text)) info.IPv4Addresses.emplace_back(text);
        }
#if defined(__linux__)
        else if (a->ifa_addr->sa_family == AF_PACKET) {
            auto* ll = reinterpret_cast<sockaddr_ll*>(a->ifa_addr);
            bool allZero = true;
            for (int i = 0; i < ll->sll_halen; ++i) allZero = allZero && ll->sll_addr[i] == 0;
            if (!allZero) info.PhysicalAddress.assign(ll->sll_addr, ll->sll_addr + ll->sll_halen);
        }
#elif defined(__APPLE__)
        else if (a->ifa_addr->sa_family == AF_LINK) {
            auto* dl = reinterpret_cast<sockaddr_dl*>(a->ifa_addr);
            auto* mac = reinterpret_cast<const std::uint8_t*>(LLADDR(dl));
            if (dl->sdl_alen > 0) info.PhysicalAddress.assign(mac, mac + dl->sdl_alen);
            if (a->ifa_data) info.Speed = static_cast<std::int64_t>(static_cast<if_data*>(a->ifa_data)->ifi_baudrate);
        }
#endif
    }
    freeifaddrs(list);
    return result;
}

std::string GetHostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) throw NativeError("gethostname failed.", errno);
    return name;
}

std::vector<std::string> ResolveIPv4Addresses(const std::string& hostNameOrAddress) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(hostNameOrAddress.c_str(), nullptr, &hints, &found);
    if (rc != 0)
        throw NativeError("Name resolution failed for '" + hostNameOrAddress + "': " + gai_strerror(rc) + ".", rc);
    std::vector<std::string> addresses;
    for (addrinfo* a = found; a; a = a->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        auto* sin = reinterpret_cast<sockaddr_in*>(a->ai_addr);
        if (inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text)) addresses.emplace_back(text);
    }
    freeaddrinfo(found);
    return addresses;
}

namespace {

std::uint16_t Checksum(const std::uint8_t* data, std::size_t length) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < length; i += 2) sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    if (length & 1) sum += static_cast<std::uint32_t>(data[length - 1] << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

class Socket {
public:
    explicit Socket(int fd) : _fd(fd) {}
    ~Socket() {
        if (_fd >= 0) close(_fd);
    }
    int Fd() const { return _fd; }

private:
    int _fd;
};

} // namespace

bool SendIcmpEcho(const IcmpEchoRequest& request) {
    if (request.HostNameOrAddress.empty()) throw ArgumentError("hostNameOrAddress must not be empty.");
    sockaddr_in target{};
    target.sin_family = AF_INET;
    try {
        auto addresses = ResolveIPv4Addresses(request.HostNameOrAddress);
        if (addresses.empty() || inet_pton(AF_INET, addresses.front().c_str(), &target.sin_addr) != 1) return false;
    } catch (const NativeError&) {
        return false;
    }

    // An unprivileged ICMP datagram socket where the system allows one, else a
    // raw socket (root or CAP_NET_RAW); a system that refuses both gives false.
    bool raw = false;
    int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (fd < 0) {
        raw = true;
        fd = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
        if (fd < 0) return false;
    }
    Socket sock(fd);
    int ttl = request.TimeToLive;
    setsockopt(sock.Fd(), IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
#if defined(IP_MTU_DISCOVER) && defined(IP_PMTUDISC_DO)
    if (request.DontFragment) {
        int pmtu = IP_PMTUDISC_DO;
        setsockopt(sock.Fd(), IPPROTO_IP, IP_MTU_DISCOVER, &pmtu, sizeof pmtu);
    }
#elif defined(IP_DONTFRAG)
    if (request.DontFragment) {
        int on = 1;
        setsockopt(sock.Fd(), IPPROTO_IP, IP_DONTFRAG, &on, sizeof on);
    }
#endif

    const std::uint16_t id = static_cast<std::uint16_t>(getpid() & 0xFFFF);
    const std::uint16_t sequence = 1;
    std::vector<std::uint8_t> packet(8 + request.Payload.size());
    packet[0] = 8; // echo request
    packet[4] = static_cast<std::uint8_t>(id >> 8);
    packet[5] = static_cast<std::uint8_t>(id & 0xFF);
    packet[6] = static_cast<std::uint8_t>(sequence >> 8);
    packet[7] = static_cast<std::uint8_t>(sequence & 0xFF);
    std::memcpy(packet.data() + 8, request.Payload.data(), request.Payload.size());
    std::uint16_t sum = Checksum(packet.data(), packet.size());
    packet[2] = static_cast<std::uint8_t>(sum >> 8);
    packet[3] = static_cast<std::uint8_t>(sum & 0xFF);

    if (sendto(sock.Fd(), packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target) < 0)
        return false;

    auto deadline = std::chrono::steady_clock::now() + request.Timeout;
    std::vector<std::uint8_t> reply(65536);
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd pfd{sock.Fd(), POLLIN, 0};
        int ready = poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        ssize_t n = recvfrom(sock.Fd(), reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) return false;
        const std::uint8_t* icmp = reply.data();
        std::size_t length = static_cast<std::size_t>(n);
        if (raw) {
            // A raw socket hands over the IP header too, and every ICMP message
            // the host receives: keep only the reply to this request.
            if (length < 20) continue;
            std::size_t headerLength = static_cast<std::size_t>(reply[0] & 0x0F) * 4;
            if (length < headerLength + 8) continue;
            icmp += headerLength;
            length -= headerLength;
            if (from.sin_addr.s_addr != target.sin_addr.s_addr) continue;
            if (icmp[0] == 8) continue; // our own request, seen on the loopback
            std::uint16_t replyId = static_cast<std::uint16_t>(icmp[4] << 8 | icmp[5]);
            if (replyId != id) continue;
        } else if (length < 8) {
            continue;
        }
        // The kernel matches datagram replies to this socket; type 0 is an echo reply.
        return icmp[0] == 0;
    }
}

} // namespace velquist::platform
