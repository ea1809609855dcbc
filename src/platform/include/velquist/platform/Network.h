#pragma once
// Network interfaces, host-name resolution and a single ICMP echo.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace velquist::platform {

// Interface kinds, numbered like the IANA ifType values Windows reports.
enum class NetworkInterfaceType {
    Unknown = 1,
    Ethernet = 6,
    TokenRing = 9,
    Ppp = 23,
    Loopback = 24,
    Slip = 28,
    Atm = 37,
    Wireless80211 = 71,
    Tunnel = 131,
    Wwanpp = 243,
};

enum class OperationalStatus {
    Up = 1,
    Down = 2,
    Testing = 3,
    Unknown = 4,
    Dormant = 5,
    NotPresent = 6,
    LowerLayerDown = 7,
};

struct NetworkInterfaceInfo {
    std::string Name;
    std::string Description;
    std::vector<std::uint8_t> PhysicalAddress; // empty when the interface has none
    std::int64_t Speed = -1;                   // bits per second; -1 when the system gives none
    NetworkInterfaceType Type = NetworkInterfaceType::Unknown;
    OperationalStatus Status = OperationalStatus::Unknown;
    std::vector<std::string> IPv4Addresses; // unicast, dotted form, in the system's order
};

// The system's interfaces in its order. Throws NativeError when they cannot be listed.
std::vector<NetworkInterfaceInfo> GetNetworkInterfaces();

// This machine's host name. Throws NativeError on failure.
std::string GetHostName();

// The IPv4 addresses that name resolution gives for a host, in its order.
// Throws NativeError when the name cannot be resolved.
std::vector<std::string> ResolveIPv4Addresses(const std::string& hostNameOrAddress);

struct IcmpEchoRequest {
    std::string HostNameOrAddress;
    std::vector<std::uint8_t> Payload;
    std::chrono::milliseconds Timeout{12000};
    int TimeToLive = 64;
    bool DontFragment = true;
};

// Sends one ICMP echo request and waits for its reply. True only for a reply
// with success status; a host that cannot be resolved or reached, a time-out,
// or a system that refuses ICMP sockets to this process gives false.
bool SendIcmpEcho(const IcmpEchoRequest& request);

} // namespace velquist::platform
