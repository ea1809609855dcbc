#include <gtest/gtest.h>
#include <velquist/platform/Errors.h>

#include <algorithm>

#include "velquist/hardware/Linux/PlatformHardwareInfo.h"
#include "TestSupport.h"

using namespace velquist::hardware;
using namespace velquist::hardware::testing;
using LinuxInfo = velquist::hardware::Linux::PlatformHardwareInfo;

namespace {

struct LinuxFixture {
    FakeSources fake;
    TempDir dir;
    std::filesystem::path root = dir.Path();

    LinuxInfo Make() { return LinuxInfo(fake.Make(root)); }
    LinuxInfo MakeAt(const std::filesystem::path& fixtureRoot) { return LinuxInfo(fake.Make(fixtureRoot)); }
};

} // namespace

// ---- An empty machine, like CI's VM ----------------------------------------

TEST(LinuxBackEnd, EmptyMachineGivesEmptyListsAndDefaultsWithoutThrowing) {
    LinuxFixture f;
    auto info = f.Make();
    EXPECT_EQ(info.GetOperatingSystem()->Name, "");
    EXPECT_EQ(info.GetMemoryStatus()->TotalPhysical, 0u);
    EXPECT_TRUE(info.GetBatteryList().empty());
    ASSERT_EQ(info.GetBiosList().size(), 1u);
    EXPECT_EQ(info.GetBiosList()[0].Manufacturer, "");
    ASSERT_EQ(info.GetComputerSystemList().size(), 1u);
    ASSERT_EQ(info.GetMotherboardList().size(), 1u);
    EXPECT_TRUE(info.GetCpuList().empty());
    auto drives = info.GetDriveList();
    ASSERT_EQ(drives.size(), 1u);
    ASSERT_EQ(drives[0].PartitionList.size(), 1u);
    EXPECT_TRUE(drives[0].PartitionList[0].VolumeList.empty());
    EXPECT_TRUE(info.GetKeyboardList().empty());
    EXPECT_TRUE(info.GetMouseList().empty());
    EXPECT_TRUE(info.GetMemoryList().empty());
    EXPECT_EQ(info.GetMonitorList().size(), 1u);
    EXPECT_EQ(info.GetPrinterList().size(), 1u);
    EXPECT_TRUE(info.GetNetworkAdapterList().empty());
    EXPECT_TRUE(info.GetSoundDeviceList().empty());
    EXPECT_TRUE(info.GetVideoControllerList().empty());
    EXPECT_TRUE(info.GetAntivirusProductList().empty());
    EXPECT_FALSE(info.CheckLaptop());
}

// ---- Operating system -------------------------------------------------------

TEST(LinuxBackEnd, OsReleaseVersions) {
    struct Case {
        const char* file;
        const char* name;
        const char* versionString;
        const char* version;
    } cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
         "Debian GNU/Linux", "12", "0.0"},
        {"NAME=\"Ubuntu\"\r\nVERSION_ID=\"22.04\"\r\nID=ubuntu\r\n", "Ubuntu", "22.04", "22.4"},
        {"NAME=Fedora\nVERSION_ID=39.1.2.3\n", "Fedora", "39.1.2.3", "39.1.2.3"},
        {"NAME=Arch Linux\n", "Arch Linux", "", "0.0"},
    };
    for (const auto& c : cases) {
        LinuxFixture f;
        WriteFile(f.root / "etc/os-release", c.file);
        auto info = f.Make();
        auto os = info.GetOperatingSystem();
        EXPECT_EQ(os->Name, c.name) << c.file;
        EXPECT_EQ(os->VersionString, c.versionString) << c.file;
        EXPECT_EQ(os->Version.ToString(), c.version) << c.file;
    }
}

TEST(LinuxBackEnd, OperatingSystemIsOneKeptObjectAndAnUnparsableVersionKeepsTheOld) {
    LinuxFixture f;
    WriteFile(f.root / "etc/os-release", "NAME=X\nVERSION_ID=\"22.04\"\n");
    auto info = f.Make();
    auto first = info.GetOperatingSystem();
    WriteFile(f.root / "etc/os-release", "NAME=Y\nVERSION_ID=\"12\"\n");
    auto second = info.GetOperatingSystem();
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(second->Name, "Y");
    EXPECT_EQ(second->VersionString, "12");
    EXPECT_EQ(second->Version.ToString(), "22.4");
}

// ---- Memory -------------------------------------------------------------------

TEST(LinuxBackEnd, MeminfoFromRealSnapshot) {
    LinuxFixture f;
    auto info = f.MakeAt(Fixture("linux/desktop-i7-2600-radeon/root"));
    auto m = info.GetMemoryStatus();
    EXPECT_EQ(m->TotalPhysical, 8131884ull * 1024);
    EXPECT_EQ(m->TotalVirtual, 8342524ull * 1024);
    EXPECT_EQ(m->AvailableVirtual, 8241800ull * 1024);
    // The snapshot's kernel (3.13) predates MemAvailable.
    EXPECT_EQ(m->AvailablePhysical, 0u);
    EXPECT_EQ(m->TotalPageFile, 0u);
    EXPECT_EQ(m->AvailableExtendedVirtual, 0u);
}

TEST(LinuxBackEnd, GetBytesFromLineRules) {
    std::vector<std::string> meminfo = {"MemTotal:       16384 kB", "MemFree: 12 MB", "SwapTotal:  abc kB",
                                        "MemAvailable:   100 kB", "MemAvailable:   200 kB"};
    EXPECT_EQ(LinuxInfo::GetBytesFromLine(meminfo, "MemTotal:"), 16384u * 1024);
    EXPECT_EQ(LinuxInfo::GetBytesFromLine(meminfo, "MemFree:"), 0u);   // not in kB
    EXPECT_EQ(LinuxInfo::GetBytesFromLine(meminfo, "SwapTotal:"), 0u); // does not parse
    EXPECT_EQ(LinuxInfo::GetBytesFromLine(meminfo, "MemAvailable:"), 100u * 1024);
    EXPECT_EQ(LinuxInfo::GetBytesFromLine(meminfo, "SwapFree:"), 0u);
}

// ---- Batteries ---------------------------------------------------------------

TEST(LinuxBackEnd, ThinkPadBatteryFromItsSysfsValues) {
    LinuxFixture f;
    auto info = f.MakeAt(Fixture("linux/thinkpad-w520/root"));
    auto batteries = info.GetBatteryList();
    ASSERT_EQ(batteries.size(), 1u);
    const auto& b = batteries[0];
    EXPECT_EQ(b.DesignCapacity, 93240000u);
    EXPECT_EQ(b.FullChargeCapacity, 46440000u);
    EXPECT_EQ(b.BatteryStatusDescription(), "Discharging");
    EXPECT_EQ(b.EstimatedChargeRemaining, 53);            // 24800000 * 100 / 46440000
    EXPECT_EQ(b.EstimatedRunTime, 24800000u / 16312000u); // power_now wins over voltage_now
    EXPECT_EQ(b.ExpectedLife, 46440000u / 16312000u);
    EXPECT_EQ(b.MaxRechargeTime, b.ExpectedLife);
    EXPECT_EQ(b.TimeToFullCharge, (46440000u - 24800000u) / 16312000u);
    EXPECT_EQ(b.BatteryStatus, 0);
    EXPECT_EQ(b.TimeOnBattery, 0u);
}

TEST(LinuxBackEnd, BatteryPercentDoesNotWrapAndGapsAreSkipped) {
    LinuxFixture f;
    // BAT0 missing, BAT1 present: one battery.
    f.dir.Write("sys/class/power_supply/BAT1/energy_now", "50000000\n");
    f.dir.Write("sys/class/power_supply/BAT1/energy_full", "60000000\n");
    f.dir.Write("sys/class/power_supply/BAT1/voltage_now", "12000000\n");
    f.dir.Write("sys/class/power_supply/BAT1/status", "Charging\n");
    auto batteries = f.Make().GetBatteryList();
    ASSERT_EQ(batteries.size(), 1u);
    EXPECT_EQ(batteries[0].EstimatedChargeRemaining, 83);
    EXPECT_EQ(batteries[0].TimeToFullCharge, 0u); // 10000000 / 12000000
    EXPECT_EQ(batteries[0].BatteryStatusDescription(), "Charging");
}

TEST(LinuxBackEnd, BatteryWithUnreadableFilesDividesByOne) {
    LinuxFixture f;
    std::filesystem::create_directories(f.root / "sys/class/power_supply/BAT0");
    // A charge-based battery in another slot, its charge above the last full charge.
    f.dir.Write("sys/class/power_supply/BAT3/charge_now", "5200000");
    f.dir.Write("sys/class/power_supply/BAT3/charge_full", "5000000");
    f.dir.Write("sys/class/power_supply/BAT3/charge_full_design", "5800000");
    auto batteries = f.Make().GetBatteryList();
    ASSERT_EQ(batteries.size(), 2u);
    EXPECT_EQ(batteries[0].FullChargeCapacity, 1u);
    EXPECT_EQ(batteries[0].EstimatedChargeRemaining, 0);
    EXPECT_EQ(batteries[0].BatteryStatusDescription(), "");
    EXPECT_EQ(batteries[1].DesignCapacity, 5800000u);
    EXPECT_EQ(batteries[1].EstimatedChargeRemaining, 104);
    EXPECT_EQ(batteries[1].EstimatedRunTime, 5200000u);
    EXPECT_EQ(batteries[1].TimeToFullCharge, 0u); // no wrap-around
}

// ---- DMI ----------------------------------------------------------------------

TEST(LinuxBackEnd, DmiFilesFillBiosSystemAndBoard) {
    LinuxFixture f;
    const std::pair<const char*, const char*> files[] = {
        {"bios_date", "06/14/2018"}, {"bios_version", "8BET66WW (1.46 )"}, {"bios_vendor", "LENOVO"},
        {"product_name", "42763KU"}, {"product_family", "ThinkPad W520"},  {"product_sku", "LENOVO_MT_4276"},
        {"sys_vendor", "LENOVO"},    {"product_version", "ThinkPad W520"}, {"board_name", "42763KU"},
        {"board_vendor", "LENOVO"}};
    for (auto [name, value] : files) f.dir.Write(std::string("sys/class/dmi/id/") + name, std::string(value) + "\n");
    auto info = f.Make();
    auto bios = info.GetBiosList().at(0);
    EXPECT_EQ(bios.ReleaseDate, "06/14/2018");
    EXPECT_EQ(bios.Version, "8BET66WW (1.46 )");
    EXPECT_EQ(bios.Manufacturer, "LENOVO");
    auto cs = info.GetComputerSystemList().at(0);
    EXPECT_EQ(cs.Caption, "42763KU");
    EXPECT_EQ(cs.Name, "42763KU");
    EXPECT_EQ(cs.Description, "ThinkPad W520");
    EXPECT_EQ(cs.SKUNumber, "LENOVO_MT_4276");
    EXPECT_EQ(cs.Vendor, "LENOVO");
    EXPECT_EQ(cs.Version, "ThinkPad W520");
    EXPECT_EQ(cs.IdentifyingNumber, ""); // root-only files missing
    EXPECT_EQ(cs.UUID, "");
    auto board = info.GetMotherboardList().at(0);
    EXPECT_EQ(board.Product, "42763KU");
    EXPECT_EQ(board.Manufacturer, "LENOVO");
    EXPECT_EQ(board.SerialNumber, "");
}

// ---- Processors -------------------------------------------------------------

TEST(LinuxBackEnd, CpuinfoOfRealMachines) {
    struct Case {
        const char* root;
        const char* name;
        std::uint32_t mhz;
        std::uint32_t cache;
    } cases[] = {
        {"linux/thinkpad-w520/root", "Intel(R) Core(TM) i7-2760QM CPU @ 2.40GHz", 797, 6144 * 1024},
        {"linux/inspiron-7720-pl/root", "Intel(R) Core(TM) i7-3610QM CPU @ 2.30GHz", 1462, 6144 * 1024},
        {"linux/desktop-i7-2600-radeon/root", "Intel(R) Core(TM) i7-2600 CPU @ 3.40GHz", 1600, 8192 * 1024},
    };
    for (const auto& c : cases) {
        LinuxFixture f;
        auto cpus = f.MakeAt(Fixture(c.root)).GetCpuList(false);
        ASSERT_EQ(cpus.size(), 1u) << c.root;
        const auto& cpu = cpus[0];
        EXPECT_EQ(cpu.Name, c.name);
        EXPECT_EQ(cpu.Manufacturer, "GenuineIntel");
        EXPECT_EQ(cpu.ProcessorId, "0");
        EXPECT_EQ(cpu.CurrentClockSpeed, c.mhz) << c.root;
        EXPECT_EQ(cpu.NumberOfCores, 4u);
        EXPECT_EQ(cpu.NumberOfLogicalProcessors, 8u);
        EXPECT_EQ(cpu.L2CacheSize, c.cache) << "cache size stands in without sysfs";
        EXPECT_EQ(cpu.L1DataCacheSize, 0u);
        EXPECT_EQ(cpu.MaxClockSpeed, 0u);
        EXPECT_EQ(cpu.PercentProcessorTime, 0u);
        ASSERT_EQ(cpu.CpuCoreList.size(), 8u);
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(cpu.CpuCoreList[i].Name, "cpu" + std::to_string(i));
            EXPECT_EQ(cpu.CpuCoreList[i].PercentProcessorTime, 0u);
        }
    }
    EXPECT_TRUE(LinuxFixture().fake.Sleeps->empty());
}

TEST(LinuxBackEnd, WithoutLoadMeasurementNothingWaits) {
    LinuxFixture f;
    auto info = f.MakeAt(Fixture("linux/desktop-i7-2600-radeon/root"));
    info.GetCpuList(false, 500, true);
    EXPECT_TRUE(f.fake.Sleeps->empty());
    info.GetCpuList(true, 250, true);
    ASSERT_EQ(f.fake.Sleeps->size(), 1u);
    EXPECT_EQ(f.fake.Sleeps->at(0), std::chrono::milliseconds(250));
}

TEST(LinuxBackEnd, TwoSocketsGiveTwoCpusWithTheirOwnCores) {
    LinuxFixture f;
    std::string cpuinfo;
    for (int n = 0; n < 4; ++n) {
        cpuinfo += "processor\t: " + std::to_string(n) +
                   "\nvendor_id\t: GenuineIntel\n"
                   "model name\t: Intel(R) Xeon(R) CPU E5-2670 0 @ 2.60GHz\ncpu MHz\t\t: 2600.000\n"
                   "cache size\t: 20480 KB\nphysical id\t: " +
                   std::to_string(n % 2) + "\nsiblings\t: 2\ncore id\t\t: " + std::to_string(n / 2) +
                   "\ncpu cores\t: 2\n\n";
    }
    f.dir.Write("proc/cpuinfo", cpuinfo);
    // sysfs caches for cpu0 only
    f.dir.Write("sys/devices/system/cpu/cpu0/cache/index0/level", "1");
    f.dir.Write("sys/devices/system/cpu/cpu0/cache/index0/type", "Data");
    f.dir.Write("sys/devices/system/cpu/cpu0/cache/index0/size", "32K");
    f.dir.Write("sys/devices/system/cpu/cpu0/cache/index1/level", "1");
    f.dir.Write("sys/devices/system/cpu/cpu0/cache/index1/type", "Instruction");
    f.dir.Write("sys/devices/system/cpu/cpu0/cache/index1/size", "32K");
    f.dir.Write("sys/devices/system/cpu/cpu0/cache/index2/level", "2");
    f.dir.Write("sys/devices/system/cpu/cpu0/cache/index2/type", "Unified");
    f.dir.Write("sys/devices/system/cpu/cpu0/cache/index2/size", "256K");
    f.dir.Write("sys/devices/system/cpu/cpu0/cache/index3/level", "3");
    f.dir.Write("sys/devices/system/cpu/cpu0/cache/index3/type", "Unified");
    f.dir.Write("sys/devices/system/cpu/cpu0/cache/index3/size", "20480K");
    auto cpus = f.Make().GetCpuList(false);
    ASSERT_EQ(cpus.size(), 2u);
    EXPECT_EQ(cpus[0].ProcessorId, "0");
    EXPECT_EQ(cpus[1].ProcessorId, "1");
    ASSERT_EQ(cpus[0].CpuCoreList.size(), 2u);
    EXPECT_EQ(cpus[0].CpuCoreList[0].Name, "cpu0");
    EXPECT_EQ(cpus[0].CpuCoreList[1].Name, "cpu2");
    EXPECT_EQ(cpus[1].CpuCoreList[0].Name, "cpu1");
    EXPECT_EQ(cpus[1].CpuCoreList[1].Name, "cpu3");
    EXPECT_EQ(cpus[0].L1DataCacheSize, 32u * 1024);
    EXPECT_EQ(cpus[0].L1InstructionCacheSize, 32u * 1024);
    EXPECT_EQ(cpus[0].L2CacheSize, 256u * 1024);
    EXPECT_EQ(cpus[0].L3CacheSize, 20480u * 1024);
    EXPECT_EQ(cpus[1].L2CacheSize, 20480u * 1024); // cpu1 has no sysfs entry: cache size stands in
    EXPECT_EQ(cpus[1].L3CacheSize, 0u);
    EXPECT_EQ(cpus[0].CurrentClockSpeed, 2600u);
}

TEST(LinuxBackEnd, CpuinfoEdgeValues) {
    LinuxFixture f;
    f.dir.Write("proc/cpuinfo", "vendor_id\t: Ignored before the first processor\n"
                                "processor\t: 99999999999\nmodel name\t: never listed\n"
                                "processor\t: 0\r\nmodel name\t:   Padded Name  \ncpu MHz\t\t: 99999999999.9\n"
                                "cache size\t: lots KB\nsiblings\t: -2\ncpu cores\t: 4\n"
                                "processor\t: 1\ncpu MHz\t\t: 3400.999\n");
    auto cpus = f.Make().GetCpuList(false);
    ASSERT_EQ(cpus.size(), 1u);
    ASSERT_EQ(cpus[0].CpuCoreList.size(), 2u);
    EXPECT_EQ(cpus[0].Name, "Padded Name");
    EXPECT_EQ(cpus[0].Manufacturer, "");
    EXPECT_EQ(cpus[0].CurrentClockSpeed, 4294967295u); // clamped
    EXPECT_EQ(cpus[0].L2CacheSize, 0u);
    EXPECT_EQ(cpus[0].NumberOfLogicalProcessors, 0u); // negative: left as it was
    EXPECT_EQ(cpus[0].NumberOfCores, 4u);
}

TEST(LinuxBackEnd, LoadFromTwoStatSamples) {
    LinuxFixture f;
    f.dir.Write("proc/cpuinfo", "processor\t: 0\nphysical id\t: 0\nprocessor\t: 1\nphysical id\t: 0\n"
                                "processor\t: 10\nphysical id\t: 0\n");
    f.dir.Write("proc/stat", "cpu  100 0 100 800 0 0 0 0 0 0\ncpu0 50 0 50 400 0 0 0 0 0 0\n"
                             "cpu1 50 0 50 400 0 0 0 0 0 0\ncpu10 0 0 0 0 0 0 0 0 0 0\nintr 1 2 3\n");
    auto root = f.root;
    f.fake.Sleeps = std::make_shared<std::vector<std::chrono::milliseconds>>();
    auto sources = f.fake.Make(f.root);
    // The second sample is written while the back end waits.
    sources.Sleep = [root](std::chrono::milliseconds) {
        WriteFile(root / "proc/stat", "cpu  200 0 200 1400 0 0 0 0 0 0\ncpu0 150 0 50 400 0 0 0 0 0 0\n"
                                      "cpu1 50 0 150 700 0 0 0 0 0 0\ncpu10 0 0 0 0 0 0 0 0 0 0\n");
    };
    LinuxInfo info(sources);
    auto cpus = info.GetCpuList(true, 1, true);
    ASSERT_EQ(cpus.size(), 1u);
    EXPECT_EQ(cpus[0].PercentProcessorTime, 25u); // 800 elapsed, 600 idle
    ASSERT_EQ(cpus[0].CpuCoreList.size(), 3u);
    EXPECT_EQ(cpus[0].CpuCoreList[0].PercentProcessorTime, 100u);
    EXPECT_EQ(cpus[0].CpuCoreList[1].PercentProcessorTime, 25u);
    EXPECT_EQ(cpus[0].CpuCoreList[2].PercentProcessorTime, 0u); // identical samples
}

TEST(LinuxBackEnd, GetCpuPercentageTable) {
    struct Case {
        const char* last;
        const char* now;
        std::uint64_t expected;
    } cases[] = {
        {"cpu 1 2 3 4", "cpu 1 2 3 4", 0},                // identical: no division by zero
        {"cpu 0 0 0 0", "cpu 10 0 0 30", 25},             // 40 elapsed, 30 idle
        {"cpu  0   0 0 0", "cpu  5  5 0 0", 100},         // runs of blanks
        {"cpu 0 0", "cpu 50 50", 100},                    // fewer than four counters: no idle
        {"cpu 0 0 0 x 0", "cpu 10 0 0 y 10", 100},        // idle does not parse
        {"cpu 0 0 0 10 0 0 0", "cpu 3 0 0 19 0 0 0", 25}, // 12 elapsed, 9 idle: truncates
    };
    for (const auto& c : cases) EXPECT_EQ(LinuxInfo::GetCpuPercentage(c.last, c.now), c.expected) << c.now;
}

TEST(LinuxBackEnd, MissingStatGivesNoLoad) {
    LinuxFixture f;
    f.dir.Write("proc/cpuinfo", "processor\t: 0\n");
    auto cpus = f.Make().GetCpuList(true, 500, true);
    ASSERT_EQ(cpus.size(), 1u);
    EXPECT_EQ(cpus[0].PercentProcessorTime, 0u);
}

// ---- Drives -------------------------------------------------------------------

TEST(LinuxBackEnd, ExtractSizeInBytesTable) {
    constexpr std::uint64_t GB = 1000ull * 1000 * 1000;
    const std::pair<const char*, std::uint64_t> cases[] = {
        // lshw's usual form: the binary figure counts, the rounded decimal one does not.
        {"465GiB (500GB)", 465ull << 30},
        {"167GiB (180GB)", 167ull << 30},
        {"931GiB (1TB)", 931ull << 30},
        {"1863GiB (2TB)", 1863ull << 30},
        {"4480MiB (4697MB)", 4480ull << 20},
        {"2TiB", 2ull << 40},
        {"64 KiB", 64ull << 10},
        // Only a decimal figure: powers of 1000.
        {"270GB", 270 * GB},
        {"64 MB", 64'000'000},
        {"512KB", 512'000},
        {"3TB", 3000 * GB},
        // Neither.
        {"12 gb", 0},
        {"465 GIB", 0},
        {"99999999999999999999GiB", 0},
        {"20000000TiB", 0},
        {"", 0}};
    for (auto [text, bytes] : cases) EXPECT_EQ(LinuxInfo::ExtractSizeInBytes(text), bytes) << text;
}

TEST(LinuxBackEnd, LshwDisksOfThreeDiskLaptop) {
    LinuxFixture f;
    f.fake.Runner->AddFile("lshw -class disk", Fixture("linux/inspiron-7720-pl/lshw_class_disk.derived.txt"));
    auto sources = f.fake.Make(f.root);
    sources.Drives = [] {
        velquist::platform::DriveInfo root;
        root.Name = "/";
        root.Type = velquist::platform::DriveType::Fixed;
        root.IsReady = true;
        root.TotalSize = 100;
        root.TotalFreeSpace = 40;
        root.FileSystem = "ext4";
        return std::vector<velquist::platform::DriveInfo>{root};
    };
    auto drives = LinuxInfo(sources).GetDriveList();
    ASSERT_EQ(drives.size(), 3u);
    // The first disk fills the base's drive, which keeps its volume.
    EXPECT_EQ(drives[0].Model, "GOODRAM");
    EXPECT_EQ(drives[0].Caption, "GOODRAM");
    EXPECT_EQ(drives[0].Name, "/dev/sda");
    EXPECT_EQ(drives[0].Size, 223ull << 30);
    EXPECT_EQ(drives[0].FirmwareRevision, "22.3");
    EXPECT_EQ(drives[0].SerialNumber, "E7CB0767060B00635335");
    EXPECT_EQ(drives[0].Description, "ATA Disk");
    ASSERT_EQ(drives[0].PartitionList.size(), 1u);
    ASSERT_EQ(drives[0].PartitionList[0].VolumeList.size(), 1u);
    EXPECT_EQ(drives[0].PartitionList[0].VolumeList[0].FileSystem, "ext4");
    EXPECT_EQ(drives[1].Model, "Samsung SSD 850");
    EXPECT_EQ(drives[1].Size, 119ull << 30);
    EXPECT_TRUE(drives[1].PartitionList.empty());
    EXPECT_EQ(drives[2].Manufacturer, "Seagate");
    EXPECT_EQ(drives[2].Size, 931ull << 30);
    EXPECT_EQ(drives[2].Name, "/dev/sdc");
}

TEST(LinuxBackEnd, LshwCdromBeforeFirstDiskGetsItsOwnDrives) {
    LinuxFixture f;
    f.fake.Runner->AddFile("lshw -class disk", Fixture("linux/ken-desktop-nvidia/lshw_class_disk.derived.txt"));
    auto drives = f.Make().GetDriveList();
    ASSERT_EQ(drives.size(), 4u);
    EXPECT_EQ(drives[0].Model, ""); // the base's drive never takes a block after a cdrom
    EXPECT_EQ(drives[1].Model, "DVD-RW  DVR-109");
    EXPECT_EQ(drives[1].Name, "/dev/sr0"); // the last logical name wins
    EXPECT_EQ(drives[2].Manufacturer, "SONY");
    EXPECT_EQ(drives[3].Model, "ST2000DX001-1CM1");
    EXPECT_EQ(drives[3].Size, 1863ull << 30);
}

TEST(LinuxBackEnd, LshwMissingLeavesTheBaseDriveAlone) {
    LinuxFixture f;
    auto drives = f.Make().GetDriveList();
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].Model, "");
    EXPECT_EQ(f.fake.Runner->Calls(), std::vector<std::string>{"lshw -class disk"});
}

namespace {

// The drives of a back end over a written lshw listing, with the mounted root
// file system as the base's volume.
std::vector<Drive> DrivesFromWrittenListing(const std::string& fixture) {
    LinuxFixture f;
    f.fake.Runner->AddFile("lshw -class disk", Fixture("linux/written/" + fixture));
    auto sources = f.fake.Make(f.root);
    sources.Drives = [] {
        velquist::platform::DriveInfo root;
        root.Name = "/";
        root.Type = velquist::platform::DriveType::Fixed;
        root.IsReady = true;
        root.TotalSize = 100;
        root.FileSystem = "ext4";
        return std::vector<velquist::platform::DriveInfo>{root};
    };
    return LinuxInfo(sources).GetDriveList();
}

bool KeepsRootVolume(const Drive& d) {
    return d.PartitionList.size() == 1 && d.PartitionList[0].VolumeList.size() == 1 &&
           d.PartitionList[0].VolumeList[0].Name == "/";
}

} // namespace

TEST(LinuxBackEnd, LshwNvmeNamespaceIsADiskAndItsSensorAndGenericNodesAreNot) {
    auto drives = DrivesFromWrittenListing("lshw_class_disk.nvme-only.written.txt");
    // namespace:0 (hwmon2) and namespace:1 (/dev/ng0n1) describe the controller's
    // sensor and character device; only namespace:2 is the disk.
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_TRUE(KeepsRootVolume(drives[0]));
    EXPECT_EQ(drives[0].Name, "/dev/nvme0n1");
    EXPECT_EQ(drives[0].Description, "NVMe disk");
    EXPECT_EQ(drives[0].Size, 476ull << 30);
    EXPECT_EQ(drives[0].Model, "");
}

TEST(LinuxBackEnd, LshwSataDiskFollowedByNamespacesKeepsEachDriveApart) {
    auto drives = DrivesFromWrittenListing("lshw_class_disk.sata-then-nvme.written.txt");
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_TRUE(KeepsRootVolume(drives[0]));
    EXPECT_EQ(drives[0].Model, "Samsung SSD 860");
    EXPECT_EQ(drives[0].Name, "/dev/sda");
    EXPECT_EQ(drives[0].Size, 465ull << 30);
    EXPECT_EQ(drives[0].SerialNumber, "S3Z9NB0K612345X");
    EXPECT_EQ(drives[0].Description, "ATA Disk");
    EXPECT_EQ(drives[1].Name, "/dev/nvme0n1");
    EXPECT_EQ(drives[1].Description, "NVMe namespace");
    EXPECT_EQ(drives[1].Size, 953ull << 30);
    EXPECT_EQ(drives[1].Model, "");
    EXPECT_TRUE(drives[1].PartitionList.empty());
    EXPECT_EQ(drives[2].Name, "/dev/nvme1n1");
    EXPECT_EQ(drives[2].Size, 1863ull << 30);
}

TEST(LinuxBackEnd, LshwVirtioDisksAreDrives) {
    auto drives = DrivesFromWrittenListing("lshw_class_disk.virtio-vm.written.txt");
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_TRUE(KeepsRootVolume(drives[0]));
    EXPECT_EQ(drives[0].Name, "/dev/vda");
    EXPECT_EQ(drives[0].Description, "Virtual I/O device");
    EXPECT_EQ(drives[0].Size, 50ull << 30);
    EXPECT_EQ(drives[1].Name, "/dev/vdb");
    EXPECT_EQ(drives[1].Size, 20ull << 30);
}

TEST(LinuxBackEnd, LshwMediumFillsTheReaderOrOpticalDriveAboveIt) {
    auto drives = DrivesFromWrittenListing("lshw_class_disk.card-reader.written.txt");
    ASSERT_EQ(drives.size(), 4u);
    EXPECT_TRUE(KeepsRootVolume(drives[0]));
    EXPECT_EQ(drives[0].Model, "WDC WD10EZEX-08W");
    EXPECT_EQ(drives[0].Size, 931ull << 30);
    // The SD slot's card gives the slot its size; the slot keeps its own data.
    EXPECT_EQ(drives[1].Model, "SD/MMC");
    EXPECT_EQ(drives[1].Manufacturer, "Generic-");
    EXPECT_EQ(drives[1].Name, "/dev/sdb");
    EXPECT_EQ(drives[1].SerialNumber, "20120501030900000-0");
    EXPECT_EQ(drives[1].Size, 29ull << 30);
    // An empty slot has no size.
    EXPECT_EQ(drives[2].Model, "MS/MS-Pro");
    EXPECT_EQ(drives[2].Name, "/dev/sdc");
    EXPECT_EQ(drives[2].Size, 0u);
    // The disc in the optical drive does not rename the drive.
    EXPECT_EQ(drives[3].Model, "DVDRAM GUD0N");
    EXPECT_EQ(drives[3].Name, "/dev/sr0");
    EXPECT_EQ(drives[3].Description, "DVD-RAM writer");
}

TEST(LinuxBackEnd, LshwLinesOfOtherNodesFillNoDrive) {
    LinuxFixture f;
    f.fake.Runner->Add("lshw -class disk", "  *-disk\n"
                                           "       description: ATA Disk\n"
                                           "       logical name: /dev/sda\n"
                                           "       size: 465GiB (500GB)\n"
                                           "  *-tape\n"
                                           "       description: SCSI Tape\n"
                                           "       logical name: /dev/st0\n"
                                           "       size: 800GB\n"
                                           "     *-medium\n"
                                           "          size: 1TB\n");
    auto drives = f.Make().GetDriveList();
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].Name, "/dev/sda");
    EXPECT_EQ(drives[0].Description, "ATA Disk");
    EXPECT_EQ(drives[0].Size, 465ull << 30);
}

// ---- Keyboards and mice --------------------------------------------------------

TEST(LinuxBackEnd, InputDevicesOfRealMachines) {
    LinuxFixture f;
    auto thinkpad = f.MakeAt(Fixture("linux/thinkpad-w520/root"));
    auto keyboards = thinkpad.GetKeyboardList();
    ASSERT_EQ(keyboards.size(), 1u);
    EXPECT_EQ(keyboards[0].Name, "AT Translated Set 2 keyboard");
    EXPECT_EQ(keyboards[0].Caption, keyboards[0].Name);
    EXPECT_EQ(keyboards[0].Description, keyboards[0].Name);
    auto mice = thinkpad.GetMouseList();
    ASSERT_EQ(mice.size(), 1u);
    EXPECT_EQ(mice[0].Name, "Logitech USB Optical Mouse");
    EXPECT_EQ(mice[0].NumberOfButtons, 0);

    auto desktop = f.MakeAt(Fixture("linux/desktop-i7-2600-radeon/root"));
    ASSERT_EQ(desktop.GetKeyboardList().size(), 1u);
    EXPECT_EQ(desktop.GetKeyboardList()[0].Name, "Dell Dell USB Entry Keyboard");
    ASSERT_EQ(desktop.GetMouseList().size(), 1u);
    EXPECT_EQ(desktop.GetMouseList()[0].Name, "USB Optical Mouse");
}

// ---- Memory modules ----------------------------------------------------------

TEST(LinuxBackEnd, MemoryModulesFromLshwShort) {
    // The "System Memory" line above the modules is their sum: it is listed only
    // when no module is, so the capacities add up to the machine's memory once.
    struct Case {
        const char* fixture;
        std::uint64_t total;
        std::vector<std::uint64_t> capacities;
        std::vector<std::uint32_t> speeds;
        std::vector<FormFactor> formFactors;
    } cases[] = {
        {"linux/thinkpad-w520/lshw_short_C_memory.derived.txt",
         8ull << 30,
         {2ull << 30, 2ull << 30, 2ull << 30, 2ull << 30},
         {1067, 1067, 1067, 1067},
         {FormFactor::SODIMM, FormFactor::SODIMM, FormFactor::SODIMM, FormFactor::SODIMM}},
        {"linux/inspiron-7720-pl/lshw_short_C_memory.derived.txt",
         16ull << 30,
         {8ull << 30, 8ull << 30},
         {1600, 1600},
         {FormFactor::SODIMM, FormFactor::SODIMM}},
        {"linux/ken-desktop-nvidia/lshw_short_C_memory.derived.txt",
         3ull << 30,
         {512ull << 20, 512ull << 20, 1ull << 30, 1ull << 30},
         {0, 0, 0, 0},
         {FormFactor::DIMM, FormFactor::DIMM, FormFactor::DIMM, FormFactor::DIMM}},
        {"linux/written/lshw_short_C_memory.8gib-laptop.written.txt",
         8ull << 30,
         {4ull << 30, 4ull << 30},
         {2667, 2667},
         {FormFactor::SODIMM, FormFactor::SODIMM}},
        // Without DMI tables lshw knows only the total.
        {"linux/written/lshw_short_C_memory.no-dmi.written.txt",
         7848ull << 20,
         {7848ull << 20},
         {0},
         {FormFactor::UNKNOWN}},
    };
    for (const auto& c : cases) {
        LinuxFixture f;
        f.fake.Runner->AddFile("lshw -short -C memory", Fixture(c.fixture));
        auto modules = f.Make().GetMemoryList();
        ASSERT_EQ(modules.size(), c.capacities.size()) << c.fixture;
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < modules.size(); ++i) {
            EXPECT_EQ(modules[i].Capacity, c.capacities[i]) << c.fixture << " " << i;
            EXPECT_EQ(modules[i].Speed, c.speeds[i]) << c.fixture << " " << i;
            EXPECT_EQ(modules[i].FormFactor, c.formFactors[i]) << c.fixture << " " << i;
            EXPECT_EQ(modules[i].MemoryType, MemoryType::Unknown);
            total += modules[i].Capacity;
        }
        EXPECT_EQ(total, c.total) << c.fixture;
    }
}

TEST(LinuxBackEnd, MemoryLinesWithCarriageReturnsAndOddWords) {
    LinuxFixture f;
    f.fake.Runner->Add("lshw -short -C memory", "H/W path  Device  Class  Description\r\n\r\n"
                                                "/0/1  memory  4TiB DIMM DDR5 Synchronous 4800 MHz\r\n"
                                                "/0/2  memory  99999999999999999999GiB DIMM\r\n"
                                                "/0/3  memory  DIMM [empty]\n"
                                                "/0/4  memory  128KiB BIOS\n"
                                                "no split here\n");
    auto modules = f.Make().GetMemoryList();
    ASSERT_EQ(modules.size(), 3u);
    EXPECT_EQ(modules[0].Capacity, 4ull << 40);
    EXPECT_EQ(modules[0].Speed, 4800u); // the CR stayed with its line feed
    EXPECT_EQ(modules[0].FormFactor, FormFactor::DIMM);
    EXPECT_EQ(modules[1].Capacity, 0u); // number does not parse: word skipped
    EXPECT_EQ(modules[2].Capacity, 0u); // empty bank still gives an entry
}

// ---- Network adapters ---------------------------------------------------------

namespace {

const char* kRoute = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                     "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                     "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
                     "eth0\t0501A8C0\t00000000\t0005\t0\t0\t100\tFFFFFFFF\t0\t0\t0\n"
                     "eth1\t0000000A\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n";

// The kernel's layout of /proc/net/fib_trie for the routes above.
const char* kFibTrie = "Main:\n"
                       "  +-- 0.0.0.0/0 3 0 5\n"
                       "     |-- 0.0.0.0\n"
                       "        /0 universe UNICAST\n"
                       "     +-- 192.168.1.0/24 2 0 2\n"
                       "        |-- 192.168.1.0\n"
                       "           /24 link UNICAST\n"
                       "Local:\n"
                       "  +-- 0.0.0.0/0 3 0 5\n"
                       "     +-- 10.0.0.0/8 2 0 2\n"
                       "        |-- 10.0.0.0\n"
                       "           /8 link UNICAST\n"
                       "        |-- 10.3.2.1\n"
                       "           /32 host LOCAL\n"
                       "     +-- 127.0.0.0/8 2 0 2\n"
                       "        +-- 127.0.0.0/31 1 0 0\n"
                       "           |-- 127.0.0.0\n"
                       "              /8 host LOCAL\n"
                       "     +-- 192.168.1.0/24 2 0 2\n"
                       "        +-- 192.168.1.0/28 2 0 2\n"
                       "           |-- 192.168.1.0\n"
                       "              /24 link UNICAST\n"
                       "           |-- 192.168.1.5\n"
                       "              /32 host LOCAL\n"
                       "        |-- 192.168.1.255\n"
                       "           /32 link BROADCAST\n";

void WriteNetwork(const TempDir& dir) {
    dir.Write("proc/net/route", kRoute);
    dir.Write("proc/net/fib_trie", kFibTrie);
    dir.Write("sys/class/net/eth0/address", "00:1a:2b:3c:4d:5e\n");
    dir.Write("sys/class/net/eth0/speed", "1000\n");
    dir.Write("sys/class/net/eth1/address", "aa:bb:cc:dd:ee:ff\n");
    dir.Write("sys/class/net/eth1/speed", "-1\n");
    dir.Write("sys/class/net/lo/address", "00:00:00:00:00:00\n");
}

} // namespace

TEST(LinuxBackEnd, HexToDecimalIPTable) {
    EXPECT_EQ(LinuxInfo::HexToDecimalIP("0101A8C0"), "192.168.1.1");
    EXPECT_EQ(LinuxInfo::HexToDecimalIP("00FFFFFF"), "255.255.255.0");
    EXPECT_EQ(LinuxInfo::HexToDecimalIP("00000000"), "0.0.0.0");
    EXPECT_EQ(LinuxInfo::HexToDecimalIP("0a00a8c0"), "192.168.0.10");
    EXPECT_THROW(LinuxInfo::HexToDecimalIP("0101A8"), velquist::platform::ArgumentError);
    EXPECT_THROW(LinuxInfo::HexToDecimalIP("0101A8ZZ"), velquist::platform::ArgumentError);
}

TEST(LinuxBackEnd, TryGetInterfaceIpWalksTheLocalTable) {
    auto lines = text::SplitFileLines(kFibTrie);
    std::string ip;
    EXPECT_TRUE(LinuxInfo::TryGetInterfaceIp(lines, "192.168.1.0", ip));
    EXPECT_EQ(ip, "192.168.1.5");
    EXPECT_TRUE(LinuxInfo::TryGetInterfaceIp(lines, "10.0.0.0", ip));
    EXPECT_EQ(ip, "10.3.2.1");
    EXPECT_FALSE(LinuxInfo::TryGetInterfaceIp(lines, "172.16.0.0", ip));
    EXPECT_EQ(ip, "");
    EXPECT_FALSE(LinuxInfo::TryGetInterfaceIp({"Main:", "  +-- 192.168.1.0/24 2 0 2"}, "192.168.1.0", ip));
}

TEST(LinuxBackEnd, AdaptersFromSysfsRoutesAndFibTrie) {
    LinuxFixture f;
    WriteNetwork(f.dir);
    auto adapters = f.Make().GetNetworkAdapterList(false, true, 0);
    ASSERT_EQ(adapters.size(), 3u);
    std::sort(adapters.begin(), adapters.end(), [](auto& a, auto& b) { return a.Name < b.Name; });
    const auto& eth0 = adapters[0];
    EXPECT_EQ(eth0.Name, "eth0");
    EXPECT_EQ(eth0.Caption, "eth0");
    EXPECT_EQ(eth0.NetConnectionID, "eth0");
    EXPECT_EQ(eth0.ProductName, "eth0");
    EXPECT_EQ(eth0.MACAddress, "001A2B3C4D5E");
    EXPECT_EQ(eth0.Speed, 1000u);
    ASSERT_EQ(eth0.DefaultIPGatewayList.size(), 1u);
    EXPECT_EQ(eth0.DefaultIPGatewayList[0].ToString(), "192.168.1.1");
    ASSERT_EQ(eth0.IPAddressList.size(), 1u); // the /32 route adds nothing
    EXPECT_EQ(eth0.IPAddressList[0].ToString(), "192.168.1.5");
    ASSERT_EQ(eth0.IPSubnetList.size(), 1u);
    EXPECT_EQ(eth0.IPSubnetList[0].ToString(), "255.255.255.0");
    EXPECT_EQ(eth0.DHCPServer.ToString(), "255.255.255.255");
    const auto& eth1 = adapters[1];
    EXPECT_EQ(eth1.Speed, 0u); // no link
    EXPECT_EQ(eth1.MACAddress, "AABBCCDDEEFF");
    ASSERT_EQ(eth1.IPAddressList.size(), 1u);
    EXPECT_EQ(eth1.IPAddressList[0].ToString(), "10.3.2.1");
    EXPECT_TRUE(eth1.DefaultIPGatewayList.empty());
    EXPECT_EQ(adapters[2].Name, "lo");
    EXPECT_EQ(adapters[2].MACAddress, "000000000000");
    EXPECT_TRUE(f.fake.Sleeps->empty());
}

TEST(LinuxBackEnd, ByteCountsOverTheDelay) {
    LinuxFixture f;
    WriteNetwork(f.dir);
    const char* header = "Inter-|   Receive                                                |  Transmit\n"
                         " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs "
                         "drop fifo colls carrier compressed\n";
    f.dir.Write("proc/net/dev", std::string(header) + "  eth10:  999 1 0 0 0 0 0 0  999 1 0 0 0 0 0 0\n"
                                                      "  eth1: 1000 10 0 0 0 0 0 0 2000 20 0 0 0 0 0 0\n"
                                                      "  eth0:99999999 5 0 0 0 0 0 0 500 6 0 0 0 0 0 0\n"
                                                      "    lo:  10 1 0 0 0 0 0 0   10 1 0 0 0 0 0 0\n");
    auto sources = f.fake.Make(f.root);
    auto root = f.root;
    std::vector<std::chrono::milliseconds> waits;
    sources.Sleep = [&, root](std::chrono::milliseconds d) {
        waits.push_back(d);
        WriteFile(root / "proc/net/dev", std::string(header) + "  eth10: 5999 1 0 0 0 0 0 0 5999 1 0 0 0 0 0 0\n"
                                                               "  eth1: 1500 10 0 0 0 0 0 0 2600 20 0 0 0 0 0 0\n"
                                                               "  eth0:100000999 7 0 0 0 0 0 0 800 9 0 0 0 0 0 0\n");
    };
    auto adapters = LinuxInfo(sources).GetNetworkAdapterList(true, true, 1000);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0], std::chrono::milliseconds(1000));
    std::sort(adapters.begin(), adapters.end(), [](auto& a, auto& b) { return a.Name < b.Name; });
    EXPECT_EQ(adapters[0].BytesReceivedPersec, 1000u); // counter glued to the colon
    EXPECT_EQ(adapters[0].BytesSentPersec, 300u);
    EXPECT_EQ(adapters[1].BytesReceivedPersec, 500u); // not eth10's line
    EXPECT_EQ(adapters[1].BytesSentPersec, 600u);
    EXPECT_EQ(adapters[2].BytesReceivedPersec, 0u); // lo missing from the second sample
}

TEST(LinuxBackEnd, MalformedRouteReachesTheCaller) {
    LinuxFixture f;
    f.dir.Write("proc/net/route", "eth0\t0000000G\t00000000\t0001\t0\t0\t0\t00FFFFFF\n");
    f.dir.Write("sys/class/net/eth0/address", "00:00:00:00:00:01");
    EXPECT_THROW(f.Make().GetNetworkAdapterList(false), velquist::platform::ArgumentError);
}

// ---- Sound ---------------------------------------------------------------------

TEST(LinuxBackEnd, SoundFromLspciFirst) {
    LinuxFixture f;
    f.fake.Runner->AddFile("lspci", Fixture("linux/thinkpad-w520/lspci.txt"));
    f.fake.Runner->AddFile("aplay -l", Fixture("linux/misc/aplay_l.hda-intel-alc3246.txt"));
    auto info = f.MakeAt(Fixture("linux/desktop-i7-2600-radeon/root"));
    auto devices = info.GetSoundDeviceList();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].Name,
              "Intel Corporation 6 Series/C200 Series Chipset Family High Definition Audio Controller (rev 04)");
    EXPECT_EQ(devices[1].Name, "NVIDIA Corporation GF108 High Definition Audio Controller (rev a1)");
    EXPECT_EQ(devices[0].Caption, devices[0].Name);
    EXPECT_EQ(devices[0].Description, devices[0].Name);
    EXPECT_EQ(devices[0].Manufacturer, "");
    EXPECT_EQ(f.fake.Runner->Calls(), std::vector<std::string>{"lspci"}); // aplay never asked
}

TEST(LinuxBackEnd, SoundFallsBackToAsoundCardsThenAplay) {
    LinuxFixture f;
    f.fake.Runner->Add("lspci", "00:00.0 Host bridge: Intel Corporation Device 1234\n");
    f.fake.Runner->AddFile("aplay -l", Fixture("linux/misc/aplay_l.hda-intel-alc3246.txt"));
    auto cards = f.MakeAt(Fixture("linux/desktop-i7-2600-radeon/root")).GetSoundDeviceList();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].Name, "HDA Intel PCH");
    EXPECT_EQ(cards[1].Name, "HDA ATI HDMI");

    auto aplay = f.Make().GetSoundDeviceList();
    ASSERT_EQ(aplay.size(), 6u);
    EXPECT_EQ(aplay[0].Name, "ALC3246 Analog [ALC3246 Analog]");
    EXPECT_EQ(aplay[5].Name, "HDMI 4 [HDMI 4]");
}

// ---- Video ---------------------------------------------------------------------

TEST(LinuxBackEnd, VideoControllersFromLspciAndXrandr) {
    LinuxFixture f;
    f.fake.Runner->AddFile("lspci", Fixture("linux/thinkpad-w520/lspci.txt"));
    f.fake.Runner->AddFile("xrandr -q", Fixture("linux/misc/xrandr.hdmi-1920x1200.txt"));
    auto vcs = f.Make().GetVideoControllerList();
    ASSERT_EQ(vcs.size(), 2u);
    EXPECT_EQ(vcs[0].Manufacturer, "Intel Corporation");
    EXPECT_EQ(vcs[0].Description,
              "Intel Corporation 2nd Generation Core Processor Family Integrated Graphics Controller (rev 09)");
    EXPECT_EQ(vcs[0].Name, " 2nd Generation Core Processor Family Integrated Graphics Controller (rev 09)");
    EXPECT_EQ(vcs[1].Manufacturer, "NVIDIA Corporation");
    EXPECT_EQ(vcs[1].Name, " GF108GLM [Quadro 1000M] (rev a1)");
    for (const auto& vc : vcs) {
        EXPECT_EQ(vc.CurrentHorizontalResolution, 1920u);
        EXPECT_EQ(vc.CurrentVerticalResolution, 1200u);
        EXPECT_EQ(vc.CurrentRefreshRate, 60u); // 59.95 rounded
        EXPECT_EQ(vc.AdapterRAM, 0u);
        EXPECT_EQ(vc.PNPDeviceID, "");
    }
}

TEST(LinuxBackEnd, VideoManufacturerAndNameRules) {
    struct Case {
        const char* line;
        const char* manufacturer;
        const char* name;
    } cases[] = {
        {"01:00.0 VGA compatible controller: NVIDIA Corporation GP107 [GeForce GTX 1050] (rev a1)",
         "NVIDIA Corporation", " GP107 [GeForce GTX 1050] (rev a1)"},
        {"01:00.0 VGA compatible controller: Advanced Micro Devices, Inc. [AMD/ATI] Ellesmere [Radeon RX 470/480]",
         "Advanced Micro Devices, Inc.", "  Ellesmere [Radeon RX 470/480]"},
        {"00:0f.0 3D controller: nVidia Corp. GK208", "NVIDIA Corporation", "nVidia Corp. GK208"},
        {"00:02.0 Display controller: Matrox G200e", "", "Matrox G200e"},
        {"00:02.0 VGA compatible controller: Cirrus Logic: GD 5446", "", "Cirrus Logic"},
    };
    for (const auto& c : cases) {
        LinuxFixture f;
        f.fake.Runner->Add("lspci", std::string("00:1f.3 Audio device: Foo\n") + c.line + "\n");
        auto vcs = f.Make().GetVideoControllerList();
        ASSERT_EQ(vcs.size(), 1u) << c.line;
        EXPECT_EQ(vcs[0].Manufacturer, c.manufacturer) << c.line;
        EXPECT_EQ(vcs[0].Name, c.name) << c.line;
        EXPECT_EQ(vcs[0].CurrentHorizontalResolution, 0u); // xrandr missing
    }
}

TEST(LinuxBackEnd, XrandrRules) {
    struct Case {
        const char* output;
        std::uint32_t w, h, hz;
    } cases[] = {
        {"Screen 0: minimum 8 x 8, current 1024 x 768\n   1024x768 60.00 + 75.03\n", 0, 0, 0}, // no "*"
        {"   1920x1080     60.02*+  60.01\n", 1920, 1080, 60},
        {"   2560x1440     59.95 +  143.91*\n", 2560, 1440, 60}, // rate always from word 1
        {"   1280x720      60.50*\n", 1280, 720, 60},            // half to even
        {"   1280x720      61.50*\n", 1280, 720, 62},
        {"   1920x1080*    abc\n   800x600 x*\n", 800, 600, 0}, // last line wins, rate left
        {"   3840x2160     30.00*\r\n", 3840, 2160, 30},
    };
    for (const auto& c : cases) {
        LinuxFixture f;
        f.fake.Runner->Add("lspci", "00:02.0 VGA compatible controller: Intel Corporation UHD\n");
        f.fake.Runner->Add("xrandr -q", c.output);
        auto vcs = f.Make().GetVideoControllerList();
        ASSERT_EQ(vcs.size(), 1u);
        EXPECT_EQ(vcs[0].CurrentHorizontalResolution, c.w) << c.output;
        EXPECT_EQ(vcs[0].CurrentVerticalResolution, c.h) << c.output;
        EXPECT_EQ(vcs[0].CurrentRefreshRate, c.hz) << c.output;
    }
}
