#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velquist::hardware {

// One logical disk.
class Volume {
public:
    std::string Caption;
    bool Compressed = false;
    std::string Description;
    std::string FileSystem;
    std::uint64_t FreeSpace = 0;
    std::string Name;
    std::uint64_t Size = 0;
    std::string VolumeName;
    std::string VolumeSerialNumber;

    std::string ToString() const;
};

class Partition {
public:
    std::vector<Volume> VolumeList;
    bool Bootable = false;
    bool BootPartition = false;
    std::string Caption;
    std::string Description;
    std::uint32_t DiskIndex = 0;
    std::uint32_t Index = 0;
    std::string Name;
    bool PrimaryPartition = false;
    std::uint64_t Size = 0;
    std::uint64_t StartingOffset = 0;

    std::string ToString() const;
};

// One physical disk.
class Drive {
public:
    std::vector<Partition> PartitionList;
    std::string Caption;
    std::string Description;
    std::string FirmwareRevision;
    std::uint32_t Index = 0;
    std::string Manufacturer;
    std::string MediaType;
    std::string Model;
    std::string Name;
    std::uint32_t Partitions = 0;
    std::string SerialNumber;
    std::uint64_t Size = 0;

    std::string ToString() const;
};

} // namespace velquist::hardware
