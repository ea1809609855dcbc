// Network interfaces, name resolution and ICMP echo through the IP helper and
// Winsock functions.
#include "velquist/platform/Network.h"

#include "velquist/platform/Errors.h"
#include "velquist/platform/Utf8.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <icmpapi.h>

#include <mutex>

namespace velquist::platform {

namespace {

void EnsureWinsock() {
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
}

std::string Narrow(const wchar_t* text) { return text ? utf8::FromWide(text) : std::string(); }

NetworkInterfaceType TypeOf(IFTYPE type) {
    switch (type) {
    case IF_TYPE_ETHERNET_CSMACD:
        return NetworkInterfaceType::Ethernet;
    case IF_TYPE_ISO88025_TOKENRING:
        return NetworkInterfaceType::TokenRing;
    case IF_TYPE_PPP:
        return NetworkInterfaceType::Ppp;
    case IF_TYPE_SOFTWARE_LOOPBACK:
        return NetworkInterfaceType::Loopback;
    case IF_TYPE_ATM:
        return NetworkInterfaceType::Atm;
    case IF_TYPE_IEEE80211:
        return NetworkInterfaceType::Wireless80211;
    case IF_TYPE_TUNNEL:
        return NetworkInterfaceType::Tunnel;
    case 243:
        return NetworkInterfaceType::Wwanpp;
    default:
        return NetworkInterfaceType::Unknown;
    }
}

OperationalStatus StatusOf(IF_OPER_STATUS status) {
    switch (status) {
    case IfOperStatusUp:
        return OperationalStatus::Up;
    case IfOperStatusDown:
        return OperationalStatus::Down;
    case IfOperStatusTesting:
        return OperationalStatus::Testing;
    case IfOperStatusDormant:
        return OperationalStatus::Dormant;
    case IfOperStatusNotPresent:
        return OperationalStatus::NotPresent;
    case IfOperStatusLowerLayerDown:
        return OperationalStatus::LowerLayerDown;
    default:
        return OperationalStatus::Unknown;
    }
}

std::string ToText(const sockaddr_in* sin) {
    char text[INET_ADDRSTRLEN] = {};
    InetNtopA(AF_INET, const_cast<in_addr*>(&sin->sin_addr), text, sizeof text);
    return text;
}

} // namespace

std::vector<NetworkInterfaceInfo> GetNetworkInterfaces() {
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG rc = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 4 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        rc = GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST, nullptr,
                                  reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    std::vector<NetworkInterfaceInfo> result;
    if (rc == ERROR_NO_DATA) return result;
    if (rc != NO_ERROR) throw NativeError("GetAdaptersAddresses failed.", static_cast<long>(rc));
    for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a; a = a->Next) {
        NetworkInterfaceInfo info;
        info.Name = Narrow(a->FriendlyName);
        info.Description = Narrow(a->Description);
        info.PhysicalAddress.assign(a->PhysicalAddress, a->PhysicalAddress + a->PhysicalAddressLength);
        info.Speed = a->TransmitLinkSpeed == ~0ULL ? -1 : static_cast<std::int64_t>(a->TransmitLinkSpeed);
        info.Type = TypeOf(a->IfType);
        info.Status = StatusOf(a->OperStatus);
        for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
            if (u->Address.lpSockaddr && u->Address.lpSockaddr->sa_family == AF_INET)
                info.IPv4Addresses.push_back(ToText(reinterpret_cast<sockaddr_in*>(u->Address.lpSockaddr)));
        }
        result.push_back(std::move(info));
    }
    return result;
}

std::string GetHostName() {
    EnsureWinsock();
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) throw NativeError("gethostname failed.", WSAGetLastError());
    return name;
}

std::vector<std::string> ResolveIPv4Addresses(const std::string& hostNameOrAddress) {
    EnsureWinsock();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(hostNameOrAddress.c_str(), nullptr, &hints, &found);
    if (rc != 0) throw NativeError("Name resolution failed for '" + hostNameOrAddress + "'.", rc);
    std::vector<std::string> addresses;
    for (addrinfo* a = found; a; a = a->ai_next)
        addresses.push_back(ToText(reinterpret_cast<sockaddr_in*>(a->ai_addr)));
    freeaddrinfo(found);
    return addresses;
}

bool SendIcmpEcho(const IcmpEchoRequest& request) {
    if (request.HostNameOrAddress.empty()) throw ArgumentError("hostNameOrAddress must not be empty.");
    std::vector<std::string> addresses;
    try {
        addresses = ResolveIPv4Addresses(request.HostNameOrAddress);
    } catch (const NativeError&) {
        return false;
    }
    if (addresses.empty()) return false;
    IN_ADDR target{};
    if (InetPtonA(AF_INET, addresses.front().c_str(), &target) != 1) return false;

    HANDLE icmp = IcmpCreateFile();
    if (icmp == INVALID_HANDLE_VALUE) return false;
    IP_OPTION_INFORMATION options{};
    options.Ttl = static_cast<UCHAR>(request.TimeToLive);
    options.Flags = request.DontFragment ? IP_FLAG_DF : 0;
    std::vector<unsigned char> reply(sizeof(ICMP_ECHO_REPLY) + request.Payload.size() + 8 + 64);
    DWORD count = IcmpSendEcho(icmp, target.S_un.S_addr, const_cast<unsigned char*>(request.Payload.data()),
                               static_cast<WORD>(request.Payload.size()), &options, reply.data(),
                               static_cast<DWORD>(reply.size()), static_cast<DWORD>(request.Timeout.count()));
    IcmpCloseHandle(icmp);
    if (count == 0) return false;
    return reinterpret_cast<ICMP_ECHO_REPLY*>(reply.data())->Status == IP_SUCCESS;
}

} // namespace velquist::platform
