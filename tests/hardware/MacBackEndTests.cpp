#include <gtest/gtest.h>

#include "velquist/hardware/Mac/PlatformHardwareInfo.h"
#include "TestSupport.h"

using namespace velquist::hardware;
using namespace velquist::hardware::testing;
using MacInfo = velquist::hardware::Mac::PlatformHardwareInfo;

namespace {

// "sysctl -n key" answers derived from a recorded "sysctl -a" (or "sysctl hw")
// listing: the value after "key: ".
void AddSysctlListing(RecordedCommandRunner& runner, const std::filesystem::path& listing) {
    for (const auto& line : text::SplitFileLines(ReadFile(listing))) {
        auto colon = line.find(": ");
        if (colon == std::string::npos) continue;
        runner.Add("sysctl -n " + line.substr(0, colon), line.substr(colon + 2) + "\n");
    }
}

struct MacFixture {
    FakeSources fake;
    TempDir dir;
    MacInfo Make(MacInfo::SysctlByName sysctl = nullptr) {
        return MacInfo(fake.Make(dir.Path()), sysctl ? sysctl : MacInfo::DefaultSysctlByName());
    }
};

} // namespace

TEST(MacBackEnd, OperatingSystemFromSwVers) {
    MacFixture f;
    f.fake.Runner->Add("sw_vers -productName", "macOS\n");
    f.fake.Runner->Add("sw_vers -productVersion", "14.2.1\n");
    auto info = f.Make();
    auto os = info.GetOperatingSystem();
    EXPECT_EQ(os->Name, "macOS");
    EXPECT_EQ(os->VersionString, "14.2.1");
    EXPECT_EQ(os->Version.ToString(), "14.2.1");
    // Without sw_vers the texts empty, the version stays.
    MacFixture none;
    auto bare = none.Make();
    bare.GetOperatingSystem()->Version.Major = 11;
    auto again = bare.GetOperatingSystem();
    EXPECT_EQ(again->Name, "");
    EXPECT_EQ(again->Version.Major, 11);
}

TEST(MacBackEnd, MemorySizeFromSysctlByName) {
    MacFixture f;
    std::vector<std::string> asked;
    auto info = f.Make([&](const char* name, std::uint64_t& value) {
        asked.emplace_back(name);
        value = 8589934592ull;
        return 0;
    });
    auto status = info.GetMemoryStatus();
    EXPECT_EQ(status->TotalPhysical, 8589934592ull);
    EXPECT_EQ(status->AvailablePhysical, 0u);
    EXPECT_EQ(asked, std::vector<std::string>{"hw.memsize"});
    EXPECT_EQ(info.GetMemoryStatus().get(), status.get());

    MacFixture failing;
    auto failed = failing.Make([](const char*, std::uint64_t& value) {
        value = 123;
        return -1;
    });
    EXPECT_EQ(failed.GetMemoryStatus()->TotalPhysical, 0u);
#if !defined(__APPLE__)
    MacFixture real;
    EXPECT_EQ(real.Make().GetMemoryStatus()->TotalPhysical, 0u); // no sysctlbyname off macOS
#endif
}

TEST(MacBackEnd, PmsetBatteryTable) {
    struct Case {
        const char* output;
        std::uint16_t percent;
        std::uint32_t minutes;
    } cases[] = {
        {"Now drawing from 'Battery Power'\n -InternalBattery-0 (id=4653155)\t95%; discharging; 5:12 remaining "
         "present: true\n",
         95, 312},
        {"Now drawing from 'AC Power'\n -InternalBattery-0 (id=123)\t100%; charged; 0:00 remaining present: true\n",
         100, 0},
        {"Now drawing from 'AC Power'\n -InternalBattery-0\t58%; AC attached; not charging present: true\n", 58, 0},
        {"Now drawing from 'AC Power'\n", 0, 0},
        {"", 0, 0},
        {" -InternalBattery-0\t70000%; discharging; 99999999999:01 remaining\n", 0, 0}, // neither fits
    };
    for (const auto& c : cases) {
        MacFixture f;
        if (*c.output) f.fake.Runner->Add("pmset -g batt", c.output);
        auto batteries = f.Make().GetBatteryList();
        ASSERT_EQ(batteries.size(), 1u);
        EXPECT_EQ(batteries[0].EstimatedChargeRemaining, c.percent) << c.output;
        EXPECT_EQ(batteries[0].EstimatedRunTime, c.minutes) << c.output;
        EXPECT_EQ(batteries[0].FullChargeCapacity, 0u);
    }
}

TEST(MacBackEnd, ComputerSystemOfMacBookPro) {
    MacFixture f;
    f.fake.Runner->AddFile("system_profiler SPHardwareDataType",
                           Fixture("macos/macbookpro11-1-intel/system_profiler_SPHardwareDataType.txt"));
    auto list = f.Make().GetComputerSystemList();
    ASSERT_EQ(list.size(), 1u);
    const auto& cs = list[0];
    EXPECT_EQ(cs.Vendor, "Apple");
    EXPECT_EQ(cs.Caption, "MacBook Pro");
    EXPECT_EQ(cs.Name, "MacBook Pro");
    EXPECT_EQ(cs.Description, "MacBookPro11,1");
    EXPECT_EQ(cs.IdentifyingNumber, "C02MH0UYFH05");
    EXPECT_EQ(cs.UUID, "FA361C76-2D8A-5571-9F2B-4F2FE53283A7");
    EXPECT_EQ(cs.Version, "478.0.0.0.0");
    EXPECT_EQ(cs.SKUNumber, ""); // this model prints no Model Number
    EXPECT_EQ(f.fake.Runner->Calls(), std::vector<std::string>{"system_profiler SPHardwareDataType"});
}

TEST(MacBackEnd, IntelMacGivesOneCpuFromPlainKeys) {
    MacFixture f;
    AddSysctlListing(*f.fake.Runner, Fixture("macos/macbookpro11-1-intel/sysctl_a.txt"));
    auto cpus = f.Make().GetCpuList(true, 500, true);
    ASSERT_EQ(cpus.size(), 1u);
    const auto& cpu = cpus[0];
    EXPECT_EQ(cpu.Name, "Intel(R) Core(TM) i7-4558U CPU");
    EXPECT_EQ(cpu.MaxClockSpeed, 2800u);
    EXPECT_EQ(cpu.CurrentClockSpeed, 2800u);
    EXPECT_EQ(cpu.L1InstructionCacheSize, 32768u);
    EXPECT_EQ(cpu.L1DataCacheSize, 32768u);
    EXPECT_EQ(cpu.L2CacheSize, 262144u);
    EXPECT_EQ(cpu.L3CacheSize, 4194304u);
    EXPECT_EQ(cpu.NumberOfCores, 2u);
    EXPECT_EQ(cpu.NumberOfLogicalProcessors, 4u);
    EXPECT_EQ(cpu.Caption, "");
    EXPECT_EQ(cpu.Description, "");
    EXPECT_EQ(cpu.PercentProcessorTime, 0u);
    EXPECT_TRUE(cpu.CpuCoreList.empty());
    EXPECT_TRUE(f.fake.Sleeps->empty());
}

TEST(MacBackEnd, AppleSiliconGivesOneCpuPerPerformanceLevel) {
    MacFixture f;
    AddSysctlListing(*f.fake.Runner, Fixture("macos/apple-m3-j516c/sysctl_hw.txt"));
    auto cpus = f.Make().GetCpuList();
    ASSERT_EQ(cpus.size(), 2u);
    EXPECT_EQ(cpus[0].Caption, "0");
    EXPECT_EQ(cpus[0].Description, "perflevel0");
    EXPECT_EQ(cpus[0].NumberOfCores, 12u);
    EXPECT_EQ(cpus[0].NumberOfLogicalProcessors, 12u);
    EXPECT_EQ(cpus[0].L1InstructionCacheSize, 196608u);
    EXPECT_EQ(cpus[0].L1DataCacheSize, 131072u);
    EXPECT_EQ(cpus[0].L2CacheSize, 16777216u);
    EXPECT_EQ(cpus[0].L3CacheSize, 0u);
    EXPECT_EQ(cpus[1].Caption, "1");
    EXPECT_EQ(cpus[1].Description, "perflevel1");
    EXPECT_EQ(cpus[1].NumberOfCores, 4u);
    EXPECT_EQ(cpus[1].L2CacheSize, 4194304u);
    // The listing has no brand text and no clock keys.
    EXPECT_EQ(cpus[0].Name, cpus[1].Name);
    EXPECT_EQ(cpus[0].MaxClockSpeed, 0u);
    EXPECT_EQ(cpus[1].CurrentClockSpeed, 0u);
}

TEST(MacBackEnd, CpuEdgeCases) {
    // One performance level reads the plain keys; a clock at 2^32 Hz does not fit.
    MacFixture f;
    f.fake.Runner->Add("sysctl -n hw.nperflevels", "1\n");
    f.fake.Runner->Add("sysctl -n machdep.cpu.brand_string", "Apple M1\n");
    f.fake.Runner->Add("sysctl -n hw.cpufrequency_max", "4294967296\n");
    f.fake.Runner->Add("sysctl -n hw.cpufrequency", "3200000000\n");
    f.fake.Runner->Add("sysctl -n hw.physicalcpu", "8\n");
    auto cpus = f.Make().GetCpuList();
    ASSERT_EQ(cpus.size(), 1u);
    EXPECT_EQ(cpus[0].Name, "Apple M1");
    EXPECT_EQ(cpus[0].MaxClockSpeed, 0u);
    EXPECT_EQ(cpus[0].CurrentClockSpeed, 3200u);
    EXPECT_EQ(cpus[0].NumberOfCores, 8u);
    EXPECT_EQ(cpus[0].Description, "");

    // Without sysctl at all: one CPU with an empty name and zeros.
    MacFixture none;
    auto bare = none.Make().GetCpuList();
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0].Name, "");
    EXPECT_EQ(bare[0].NumberOfCores, 0u);
}

TEST(MacBackEnd, MemoryBanksOfMacBookPro) {
    MacFixture f;
    f.fake.Runner->AddFile("system_profiler SPMemoryDataType",
                           Fixture("macos/macbookpro11-1-intel/system_profiler_SPMemoryDataType.txt"));
    auto modules = f.Make().GetMemoryList();
    ASSERT_EQ(modules.size(), 2u); // the last bank is not lost
    for (const auto& m : modules) {
        EXPECT_EQ(m.Capacity, 4ull << 30);
        EXPECT_EQ(m.Speed, 1600u);
        EXPECT_EQ(m.FormFactor, FormFactor::UNKNOWN); // "DDR3" names no form factor
        EXPECT_EQ(m.MemoryType, MemoryType::Unknown);
        EXPECT_EQ(m.Manufacturer, "0x80AD");
        EXPECT_EQ(m.PartNumber, "0x484D54343531533641465238412D50422020");
        EXPECT_EQ(m.SerialNumber, "-");
        EXPECT_EQ(m.BankLabel, "");
    }
}

TEST(MacBackEnd, MemoryListingRules) {
    MacFixture f;
    f.fake.Runner->Add(
        "system_profiler SPMemoryDataType",
        "Memory:\n\n    Memory Slots:\n\n"
        "        Bank 0/DIMM0:\n\n          Size: 8 GB\n          Type: SODIMM\n          Speed: 2400 MHz\n"
        "        Bank 1/DIMM0:\n\n          Size: 512 MB\n          Type: 12\n          Size: 3 PB\n"
        "          Speed: fast MHz\n"
        "        Bank 2/DIMM0:\n\n          Size: 1 TB\n          Type: DDR4 SDRAM\n");
    auto modules = f.Make().GetMemoryList();
    ASSERT_EQ(modules.size(), 3u);
    EXPECT_EQ(modules[0].Capacity, 8ull << 30);
    EXPECT_EQ(modules[0].FormFactor, FormFactor::SODIMM);
    EXPECT_EQ(modules[0].Speed, 2400u);
    EXPECT_EQ(modules[1].Capacity, 3u); // an unknown unit keeps the number as it is
    EXPECT_EQ(modules[1].FormFactor, FormFactor::SODIMM);
    EXPECT_EQ(modules[1].Speed, 0u);
    EXPECT_EQ(modules[2].Capacity, 1ull << 40);
    EXPECT_EQ(modules[2].FormFactor, FormFactor::UNKNOWN); // three words: not a Type line

    MacFixture noBanks;
    noBanks.fake.Runner->Add("system_profiler SPMemoryDataType",
                             "Memory:\n\n      Memory: 16 GB\n      Type: LPDDR5\n      Manufacturer: Hynix\n");
    EXPECT_TRUE(noBanks.Make().GetMemoryList().empty());
}

TEST(MacBackEnd, DisplaysOfMacBookPro) {
    MacFixture f;
    f.fake.Runner->AddFile("system_profiler SPDisplaysDataType",
                           Fixture("macos/macbookpro11-1-intel/system_profiler_SPDisplaysDataType.txt"));
    auto info = f.Make();
    auto vcs = info.GetVideoControllerList();
    ASSERT_EQ(vcs.size(), 1u);
    const auto& vc = vcs[0];
    EXPECT_EQ(vc.Name, "Intel Iris");
    EXPECT_EQ(vc.Caption, "Intel Iris");
    EXPECT_EQ(vc.VideoProcessor, "Intel Iris");
    EXPECT_EQ(vc.AdapterRAM, 1536ull << 20);
    EXPECT_EQ(vc.Manufacturer, "Intel");
    EXPECT_EQ(vc.CurrentHorizontalResolution, 2560u);
    EXPECT_EQ(vc.CurrentVerticalResolution, 1600u);
    EXPECT_EQ(vc.CurrentBitsPerPixel, 24u);
    EXPECT_EQ(vc.CurrentRefreshRate, 0u);

    auto monitors = info.GetMonitorList();
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_EQ(monitors[0].Name, "Color LCD");
    EXPECT_EQ(monitors[0].MonitorType, "Built-In Retina LCD");
    // Each list runs system_profiler on its own.
    EXPECT_EQ(f.fake.Runner->Calls().size(), 2u);
}

TEST(MacBackEnd, DisplayListingRules) {
    MacFixture f;
    f.fake.Runner->Add("system_profiler SPDisplaysDataType",
                       "Graphics/Displays:\n\n"
                       "    Apple M2 Pro:\n\n"
                       "      Chipset Model: Apple M2 Pro\n"
                       "      Vendor: Apple (0x106b)\n"
                       "      Displays:\n"
                       "        DELL U2720Q:\n"
                       "          Resolution: 3840 x 2160 (2160p/4K UHD 1 - Ultra High Definition)\n"
                       "          UI Looks like: 1920 x 1080 @ 60Hz\n"
                       "          Pixel Depth: 30-Bit Color (ARGB2101010)\n"
                       "        Color LCD:\n"
                       "          Display Type: Built-in Liquid Retina XDR Display\n"
                       "          UI Looks like: 1512 x 982 @ 60.00Hz\n"
                       "    AMD Radeon Pro 5500M:\r\n"
                       "      VRAM (Total): 8 GB\r\n");
    auto info = f.Make();
    auto vcs = info.GetVideoControllerList();
    ASSERT_EQ(vcs.size(), 2u);
    EXPECT_EQ(vcs[0].Manufacturer, "Apple (0x106b)");
    EXPECT_EQ(vcs[0].CurrentHorizontalResolution, 3840u);
    EXPECT_EQ(vcs[0].CurrentVerticalResolution, 2160u);
    EXPECT_EQ(vcs[0].CurrentRefreshRate, 60u); // "60.00" later does not parse and leaves it
    EXPECT_EQ(vcs[0].CurrentBitsPerPixel, 30u);
    EXPECT_EQ(vcs[1].Name, "AMD Radeon Pro 5500M");
    EXPECT_EQ(vcs[1].AdapterRAM, 0u); // VRAM in GB is not read
    EXPECT_EQ(vcs[1].CurrentHorizontalResolution, 0u);

    auto monitors = info.GetMonitorList();
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[0].Name, "DELL U2720Q");
    EXPECT_EQ(monitors[0].MonitorType, "");
    EXPECT_EQ(monitors[1].MonitorType, "Built-in Liquid Retina XDR Display");
}

TEST(MacBackEnd, ListsWithoutSourceHoldOneDefaultObject) {
    MacFixture f;
    auto info = f.Make();
    EXPECT_EQ(info.GetBiosList().size(), 1u);
    EXPECT_EQ(info.GetKeyboardList().size(), 1u);
    EXPECT_EQ(info.GetMotherboardList().size(), 1u);
    EXPECT_EQ(info.GetMouseList().size(), 1u);
    EXPECT_EQ(info.GetPrinterList().size(), 1u);
    ASSERT_EQ(info.GetSoundDeviceList().size(), 1u);
    EXPECT_EQ(info.GetSoundDeviceList()[0].Name, "");
    EXPECT_TRUE(info.GetAntivirusProductList().empty());
    EXPECT_FALSE(info.CheckLaptop());
    EXPECT_TRUE(f.fake.Runner->Calls().empty());
}

TEST(MacBackEnd, NetworkAdaptersComeFromTheBaseWithoutWaiting) {
    MacFixture f;
    auto sources = f.fake.Make(f.dir.Path());
    sources.NetworkInterfaces = [] {
        velquist::platform::NetworkInterfaceInfo en0;
        en0.Name = " en0 ";
        en0.Description = "en0";
        en0.PhysicalAddress = {0xa4, 0x83, 0xe7, 0x01, 0x02, 0x0f};
        en0.Speed = 1000000000;
        en0.IPv4Addresses = {"192.168.178.20"};
        return std::vector<velquist::platform::NetworkInterfaceInfo>{en0};
    };
    MacInfo info(sources, MacInfo::DefaultSysctlByName());
    auto adapters = info.GetNetworkAdapterList(true, true, 5);
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_EQ(adapters[0].Name, "en0");
    EXPECT_EQ(adapters[0].MACAddress, "A483E701020F");
    EXPECT_EQ(adapters[0].Speed, 1000000000u);
    ASSERT_EQ(adapters[0].IPAddressList.size(), 1u);
    EXPECT_EQ(adapters[0].IPAddressList[0].ToString(), "192.168.178.20");
    EXPECT_TRUE(f.fake.Sleeps->empty());
    EXPECT_TRUE(info.GetNetworkAdapterList(true, false, 5)[0].IPAddressList.empty());
}

TEST(MacBackEnd, SystemProfilerThatCannotStartReachesTheCaller) {
    MacFixture f;
    EXPECT_THROW(f.Make().GetVideoControllerList(), std::runtime_error);
}
