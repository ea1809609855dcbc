#include "velquist/hardware/PlatformHardwareInfoBase.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "velquist/hardware/TextUtil.h"

namespace velquist::hardware {

PlatformHardwareInfoBase::PlatformHardwareInfoBase(SystemSources sources) : _sources(std::move(sources)) {}

namespace {

bool ReadWholeFile(const std::filesystem::path& path, std::string& content) {
    try {
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) return false;
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        std::ostringstream buffer;
        buffer << in.rdbuf();
        if (in.bad()) return false;
        content = buffer.str();
        if (content.rfind("\xEF\xBB\xBF", 0) == 0) content.erase(0, 3);
        return true;
    } catch (...) {
        return false;
    }
}

const char* DriveTypeName(platform::DriveType type) {
    switch (type) {
    case platform::DriveType::NoRootDirectory:
        return "NoRootDirectory";
    case platform::DriveType::Removable:
        return "Removable";
    case platform::DriveType::Fixed:
        return "Fixed";
    case platform::DriveType::Network:
        return "Network";
    case platform::DriveType::CDRom:
        return "CDRom";
    case platform::DriveType::Ram:
        return "Ram";
    case platform::DriveType::Unknown:
        break;
    }
    return "Unknown";
}

} // namespace

std::string PlatformHardwareInfoBase::TryReadTextFromFile(const std::filesystem::path& path) {
    std::string content;
    if (!ReadWholeFile(path, content)) return "";
    return text::Trim(content);
}

std::uint32_t
PlatformHardwareInfoBase::TryReadIntegerFromFile(const std::vector<std::filesystem::path>& possiblePaths) {
    for (const auto& path : possiblePaths) {
        if (auto value = text::ParseUInt32(TryReadTextFromFile(path))) return *value;
    }
    return 0;
}

std::vector<std::string> PlatformHardwareInfoBase::TryReadLinesFromFile(const std::filesystem::path& path) {
    std::string content;
    if (!ReadWholeFile(path, content)) return {};
    return text::SplitFileLines(content);
}

std::string PlatformHardwareInfoBase::ReadProcessOutput(const std::string& cmd,
                                                        const std::vector<std::string>& args) const {
    try {
        if (!_sources.CommandRunner) return "";
        return text::Trim(_sources.CommandRunner->Run(cmd, args));
    } catch (...) {
        return "";
    }
}

std::vector<Drive> PlatformHardwareInfoBase::GetDriveList() {
    Drive drive;
    Partition partition;
    std::vector<platform::DriveInfo> drives;
    try {
        if (_sources.Drives) drives = _sources.Drives();
    } catch (...) {
        drives.clear(); // no drive could be read: the one disk keeps no volume
    }
    for (const auto& info : drives) {
        if (!info.IsReady) continue; // no medium, or its values cannot be read
        Volume volume;
        volume.Caption = info.Name;
        volume.Description = DriveTypeName(info.Type);
        volume.FileSystem = info.FileSystem;
        volume.FreeSpace = info.TotalFreeSpace;
        volume.Name = info.Name;
        volume.Size = info.TotalSize;
        volume.VolumeName = info.VolumeLabel;
        partition.VolumeList.push_back(std::move(volume));
    }
    drive.PartitionList.push_back(std::move(partition));
    return {std::move(drive)};
}

std::vector<NetworkAdapter>
PlatformHardwareInfoBase::GetNetworkAdapterList(bool, bool includeNetworkAdapterConfiguration, int) {
    std::vector<NetworkAdapter> adapters;
    if (!_sources.NetworkInterfaces) return adapters;
    for (const auto& nic : _sources.NetworkInterfaces()) {
        NetworkAdapter adapter;
        std::string mac;
        char hex[3];
        for (auto b : nic.PhysicalAddress) {
            std::snprintf(hex, sizeof hex, "%02X", b);
            mac += hex;
        }
        adapter.MACAddress = mac;
        adapter.Description = text::Trim(nic.Description);
        adapter.Name = text::Trim(nic.Name);
        if (nic.Speed > 0) adapter.Speed = static_cast<std::uint64_t>(nic.Speed);
        if (includeNetworkAdapterConfiguration) {
            for (const auto& address : nic.IPv4Addresses) adapter.IPAddressList.push_back(IPAddress::Parse(address));
        }
        adapters.push_back(std::move(adapter));
    }
    return adapters;
}

std::vector<Components::AntivirusProduct> PlatformHardwareInfoBase::GetAntivirusProductList() { return {}; }

bool PlatformHardwareInfoBase::CheckLaptop() { return false; }

} // namespace velquist::hardware
