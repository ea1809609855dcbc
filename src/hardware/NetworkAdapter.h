#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "velquist/hardware/IPAddress.h"

namespace velquist::hardware {

class NetworkAdapter {
public:
    std::string AdapterType;
    std::string Caption;
    std::string Description;
    std::string MACAddress;
    std::string Manufacturer;
    std::string Name;
    std::string NetConnectionID;
    std::string ProductName;
    std::uint64_t Speed = 0;
    std::uint64_t BytesSentPersec = 0;
    std::uint64_t BytesReceivedPersec = 0;
    std::vector<IPAddress> DefaultIPGatewayList;
    IPAddress DHCPServer = IPAddress::Broadcast(); // 255.255.255.255 stands for none
    std::vector<IPAddress> DNSServerSearchOrderList;
    std::vector<IPAddress> IPAddressList;
    std::vector<IPAddress> IPSubnetList;
    std::string DriverName;
    std::string DriverVersion;
    std::string DriverProvider;
    std::string DriverDate;

    std::string ToString() const;
};

} // namespace velquist::hardware
