#include <gtest/gtest.h>
#include <velquist/platform/Errors.h>

#include "velquist/hardware/PlatformHardwareInfoBase.h"
#include "TestSupport.h"

using namespace velquist::hardware;
using namespace velquist::hardware::testing;
using Base = velquist::hardware::PlatformHardwareInfoBase;
namespace platform = velquist::platform;

namespace {

// The base alone, with nothing of its own: what a back end inherits.
class BareBackEnd : public PlatformHardwareInfoBase {
public:
    using PlatformHardwareInfoBase::PlatformHardwareInfoBase;
    std::shared_ptr<OS> GetOperatingSystem() override { return std::make_shared<OS>(); }
    std::shared_ptr<MemoryStatus> GetMemoryStatus() override { return std::make_shared<MemoryStatus>(); }
    std::vector<Battery> GetBatteryList() override { return {}; }
    std::vector<BIOS> GetBiosList() override { return {}; }
    std::vector<ComputerSystem> GetComputerSystemList() override { return {}; }
    std::vector<CPU> GetCpuList(bool, int, bool) override { return {}; }
    std::vector<Keyboard> GetKeyboardList() override { return {}; }
    std::vector<Memory> GetMemoryList() override { return {}; }
    std::vector<Monitor> GetMonitorList() override { return {}; }
    std::vector<Motherboard> GetMotherboardList() override { return {}; }
    std::vector<Mouse> GetMouseList() override { return {}; }
    std::vector<Printer> GetPrinterList() override { return {}; }
    std::vector<SoundDevice> GetSoundDeviceList() override { return {}; }
    std::vector<VideoController> GetVideoControllerList() override { return {}; }
};

platform::DriveInfo MakeDrive(const std::string& name, platform::DriveType type, bool ready) {
    platform::DriveInfo d;
    d.Name = name;
    d.Type = type;
    d.IsReady = ready;
    d.TotalSize = 1000;
    d.TotalFreeSpace = 600;
    d.AvailableFreeSpace = 500;
    d.VolumeLabel = "DATA";
    d.FileSystem = "NTFS";
    return d;
}

} // namespace

TEST(BaseUtilities, TryReadIntegerFromFileTakesTheFirstThatParses) {
    TempDir dir;
    dir.Write("b", " 42\n");
    dir.Write("letters", "abc\n");
    dir.Write("big", "4294967296");
    dir.Write("max", "4294967295");
    dir.Write("plus", "+7\r\n");
    dir.Write("minus", "-1");
    EXPECT_EQ(Base::TryReadIntegerFromFile({dir / "missing", dir / "b"}), 42u);
    EXPECT_EQ(Base::TryReadIntegerFromFile({dir / "letters"}), 0u);
    EXPECT_EQ(Base::TryReadIntegerFromFile({dir / "big"}), 0u);
    EXPECT_EQ(Base::TryReadIntegerFromFile({dir / "big", dir / "max"}), 4294967295u);
    EXPECT_EQ(Base::TryReadIntegerFromFile({dir / "plus"}), 7u);
    EXPECT_EQ(Base::TryReadIntegerFromFile({dir / "minus", dir / "letters"}), 0u);
    EXPECT_EQ(Base::TryReadIntegerFromFile({}), 0u);
}

TEST(BaseUtilities, TextAndLinesNeverFail) {
    TempDir dir;
    dir.Write("bom", "\xEF\xBB\xBF  hello world \n\n");
    dir.Write("mixed", "one\r\ntwo\nthree\rfour\n\nsix");
    dir.Write("file", "x");
    EXPECT_EQ(Base::TryReadTextFromFile(dir / "missing"), "");
    EXPECT_EQ(Base::TryReadTextFromFile(dir.Path()), ""); // a folder
    EXPECT_EQ(Base::TryReadTextFromFile(dir / "file/under-a-file"), "");
    EXPECT_EQ(Base::TryReadTextFromFile(dir / "bom"), "hello world");
    EXPECT_TRUE(Base::TryReadLinesFromFile(dir / "missing").empty());
    EXPECT_EQ(Base::TryReadLinesFromFile(dir / "mixed"),
              (std::vector<std::string>{"one", "two", "three", "four", "", "six"}));
}

TEST(BaseUtilities, ReadProcessOutputTrimsAndSwallowsFailures) {
    TempDir dir;
    FakeSources fake;
    fake.Runner->Add("tool --flag", "\n  output text \r\n\n");
    BareBackEnd backEnd(fake.Make(dir.Path()));
    EXPECT_EQ(backEnd.ReadProcessOutput("tool", {"--flag"}), "output text");
    EXPECT_EQ(backEnd.ReadProcessOutput("missing-tool", {}), "");
}

TEST(BaseUtilities, DefaultDriveListHasOneDiskOnePartitionAndSkipsUnreadyDrives) {
    TempDir dir;
    FakeSources fake;
    auto sources = fake.Make(dir.Path());
    sources.Drives = [] {
        return std::vector<platform::DriveInfo>{MakeDrive("C:\\", platform::DriveType::Fixed, true),
                                                MakeDrive("D:\\", platform::DriveType::CDRom, false),
                                                MakeDrive("E:\\", platform::DriveType::Removable, true),
                                                MakeDrive("R:\\", platform::DriveType::Ram, true),
                                                MakeDrive("N:\\", platform::DriveType::Network, true),
                                                MakeDrive("X:\\", platform::DriveType::Unknown, true),
                                                MakeDrive("Z:\\", platform::DriveType::NoRootDirectory, true)};
    };
    BareBackEnd backEnd(sources);
    auto drives = backEnd.GetDriveList();
    ASSERT_EQ(drives.size(), 1u);
    ASSERT_EQ(drives[0].PartitionList.size(), 1u);
    const auto& volumes = drives[0].PartitionList[0].VolumeList;
    ASSERT_EQ(volumes.size(), 6u);
    EXPECT_EQ(volumes[0].Caption, "C:\\");
    EXPECT_EQ(volumes[0].Name, "C:\\");
    EXPECT_EQ(volumes[0].Description, "Fixed");
    EXPECT_EQ(volumes[0].FileSystem, "NTFS");
    EXPECT_EQ(volumes[0].FreeSpace, 600u); // total free, not the user's share
    EXPECT_EQ(volumes[0].Size, 1000u);
    EXPECT_EQ(volumes[0].VolumeName, "DATA");
    const char* kinds[] = {"Fixed", "Removable", "Ram", "Network", "Unknown", "NoRootDirectory"};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(volumes[i].Description, kinds[i]);
}

TEST(BaseUtilities, DefaultDriveListSurvivesAFailingListing) {
    TempDir dir;
    FakeSources fake;
    auto sources = fake.Make(dir.Path());
    sources.Drives = []() -> std::vector<platform::DriveInfo> { throw platform::NativeError("no mounts", 2); };
    auto drives = BareBackEnd(sources).GetDriveList();
    ASSERT_EQ(drives.size(), 1u);
    ASSERT_EQ(drives[0].PartitionList.size(), 1u);
    EXPECT_TRUE(drives[0].PartitionList[0].VolumeList.empty());
}

TEST(BaseUtilities, DefaultNetworkAdapterList) {
    TempDir dir;
    FakeSources fake;
    auto sources = fake.Make(dir.Path());
    sources.NetworkInterfaces = [] {
        platform::NetworkInterfaceInfo lo;
        lo.Name = "lo";
        lo.Description = "  Loopback  ";
        lo.IPv4Addresses = {"127.0.0.1"};
        platform::NetworkInterfaceInfo eth;
        eth.Name = "eth0";
        eth.Description = "eth0";
        eth.PhysicalAddress = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
        eth.IPv4Addresses = {"10.0.0.2", "10.0.0.3"};
        return std::vector<platform::NetworkInterfaceInfo>{lo, eth};
    };
    BareBackEnd backEnd(sources);
    auto adapters = backEnd.GetNetworkAdapterList(false, true, 0);
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters[0].MACAddress, "");
    EXPECT_EQ(adapters[0].Description, "Loopback");
    EXPECT_EQ(adapters[0].Speed, 0u); // the system gives none
    EXPECT_EQ(adapters[1].MACAddress, "001A2B3C4D5E");
    ASSERT_EQ(adapters[1].IPAddressList.size(), 2u);
    EXPECT_EQ(adapters[1].IPAddressList[1].ToString(), "10.0.0.3");
    EXPECT_EQ(adapters[1].DHCPServer.ToString(), "255.255.255.255");
    EXPECT_TRUE(backEnd.GetNetworkAdapterList(true, false, 1000)[1].IPAddressList.empty());
    EXPECT_TRUE(backEnd.GetAntivirusProductList().empty());
    EXPECT_FALSE(backEnd.CheckLaptop());
}
