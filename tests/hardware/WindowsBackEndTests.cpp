// The WMI back end's mapping through its query-provider interface, with rows
// recorded in the form WMI delivers them, and its Windows calls answered by
// the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>

#include "velquist/hardware/Windows/PlatformHardwareInfo.h"
#include "windows/RecordedWmi.h"

namespace velquist::hardware::testing {
namespace {

using Windows::PlatformHardwareInfo;

struct Machine {
    RecordedWmiQueryProvider* Wmi = nullptr;
    std::shared_ptr<FakeWindowsApi> Api = std::make_shared<FakeWindowsApi>();
    std::unique_ptr<PlatformHardwareInfo> BackEnd;

    explicit Machine(const std::string& fixture,
                     std::function<void(RecordedWmiQueryProvider&, FakeWindowsApi&)> setUp = {}) {
        auto provider = std::make_unique<RecordedWmiQueryProvider>(fixture);
        Wmi = provider.get();
        if (setUp) setUp(*provider, *Api);
        BackEnd = std::make_unique<PlatformHardwareInfo>(std::move(provider), Api);
    }
    ~Machine() {
        if (!Wmi) return;
        EXPECT_TRUE(Wmi->Unrecorded.empty())
            << "unrecorded query: " << (Wmi->Unrecorded.empty() ? "" : Wmi->Unrecorded.front());
        EXPECT_EQ(Wmi->OpenEnumerators, 0) << "every enumeration is released";
    }
    std::size_t IssuedContaining(const std::string& part) const {
        std::size_t n = 0;
        for (const auto& q : Wmi->Issued) n += q.find(part) != std::string::npos;
        return n;
    }
};

const std::string Cimv2 = "root\\cimv2";

std::shared_ptr<RecordedRow> Row(RecordedQuery& query) {
    auto row = std::make_shared<RecordedRow>();
    query.Rows.push_back(row);
    return row;
}

WmiRawValue Raw(CimType type, WmiRawScalar scalar) {
    WmiRawValue raw;
    raw.Type = static_cast<std::int32_t>(type);
    raw.Scalar = std::move(scalar);
    return raw;
}

void Win7Version(FakeWindowsApi& api) {
    api.VersionInfo.dwMajorVersion = 6;
    api.VersionInfo.dwMinorVersion = 1;
    api.VersionInfo.dwBuildNumber = 7601;
}

// ---- operating system ----

TEST(WindowsBackEnd, OperatingSystemIsReadOnceAtConstruction) {
    Machine m("desktop-win11.wmi");
    auto os = m.BackEnd->GetOperatingSystem();
    EXPECT_EQ(os->Name, "Microsoft Windows 11 Pro");
    EXPECT_EQ(os->VersionString, "10.0.22631");
    EXPECT_EQ(os->Version, (Version{10, 0, 22631, -1}));
    const auto queries = m.Wmi->Issued.size();
    EXPECT_EQ(m.BackEnd->GetOperatingSystem(), os) << "the same object on every call";
    EXPECT_EQ(m.Wmi->Issued.size(), queries) << "no further query";
    EXPECT_EQ(m.IssuedContaining("Win32_OperatingSystem"), 1u);
}

TEST(WindowsBackEnd, EmptyCaptionAndVersionFallBackToWindowsAndRtlGetVersion) {
    Machine m("desktop-win7.wmi", [](auto&, FakeWindowsApi& api) { Win7Version(api); });
    auto os = m.BackEnd->GetOperatingSystem();
    EXPECT_EQ(os->Name, "Windows");
    EXPECT_EQ(os->VersionString, "6.1.7601");
    EXPECT_EQ(os->Version, (Version{6, 1, 7601, -1}));

    Machine failing("desktop-win7.wmi",
                    [](auto&, FakeWindowsApi& api) { api.RtlGetVersionStatus = static_cast<long>(0xC0000001); });
    auto none = failing.BackEnd->GetOperatingSystem();
    EXPECT_EQ(none->VersionString, "");
    EXPECT_EQ(none->Version.ToString(), "0.0");
}

TEST(WindowsBackEnd, VersionTextThatIsNoVersionKeepsTheTextOnly) {
    RecordedWmiQueryProvider* wmi = nullptr;
    auto provider = std::make_unique<RecordedWmiQueryProvider>();
    wmi = provider.get();
    auto row = Row(provider->Record(Cimv2, "SELECT Caption, Version FROM Win32_OperatingSystem"));
    row->Set("Caption", Raw(CimType::String, std::string("Windows Server")));
    row->Set("Version", Raw(CimType::String, std::string("ten")));
    auto api = std::make_shared<FakeWindowsApi>();
    Win7Version(*api);
    PlatformHardwareInfo backEnd(std::move(provider), api);
    EXPECT_EQ(backEnd.GetOperatingSystem()->VersionString, "ten");
    EXPECT_EQ(backEnd.GetOperatingSystem()->Version.ToString(), "0.0") << "no RtlGetVersion: the text is not empty";
    EXPECT_TRUE(wmi->Unrecorded.empty());
}

TEST(WindowsBackEnd, AFailingOperatingSystemQueryFailsTheConstruction) {
    auto provider = std::make_unique<RecordedWmiQueryProvider>();
    provider->Record(Cimv2, "SELECT Caption, Version FROM Win32_OperatingSystem").FailStatus = 0x80041015;
    try {
        PlatformHardwareInfo backEnd(std::move(provider), std::make_shared<FakeWindowsApi>());
        FAIL() << "the construction must fail";
    } catch (const Windows::WmiError& e) {
        EXPECT_EQ(static_cast<std::uint32_t>(e.NativeErrorCode()), 0x80041015u);
    }
}

// ---- memory status ----

TEST(WindowsBackEnd, MemoryStatusIsOneObjectWithFreshFigures) {
    Machine m("desktop-win11.wmi");
    m.Api->Memory.ullTotalPhys = 34359738368ull;
    m.Api->Memory.ullAvailPhys = 20000000000ull;
    m.Api->Memory.ullTotalPageFile = 39728447488ull;
    m.Api->Memory.ullAvailPageFile = 21000000000ull;
    m.Api->Memory.ullTotalVirtual = 140737488224256ull;
    m.Api->Memory.ullAvailVirtual = 140737000000000ull;
    m.Api->Memory.ullAvailExtendedVirtual = 0;
    m.Api->Memory.dwMemoryLoad = 41;
    auto status = m.BackEnd->GetMemoryStatus();
    EXPECT_EQ(status->TotalPhysical, 34359738368ull);
    EXPECT_EQ(status->AvailablePhysical, 20000000000ull);
    EXPECT_EQ(status->TotalPageFile, 39728447488ull);
    EXPECT_EQ(status->AvailablePageFile, 21000000000ull);
    EXPECT_EQ(status->TotalVirtual, 140737488224256ull);
    EXPECT_EQ(status->AvailableVirtual, 140737000000000ull);
    EXPECT_EQ(status->AvailableExtendedVirtual, 0ull);

    m.Api->Memory.ullAvailPhys = 10000000000ull;
    auto again = m.BackEnd->GetMemoryStatus();
    EXPECT_EQ(again, status);
    EXPECT_EQ(status->AvailablePhysical, 10000000000ull) << "updated in place";

    m.Api->MemoryCallSucceeds = false;
    m.Api->Memory.ullAvailPhys = 1;
    EXPECT_EQ(m.BackEnd->GetMemoryStatus()->AvailablePhysical, 10000000000ull) << "a failed call changes nothing";
    EXPECT_EQ(m.Api->MemoryCalls, 3);
}

// ---- notebook flag ----

TEST(WindowsBackEnd, NotebookFlagFromPcSystemType) {
    struct Case {
        const char* Name;
        std::function<void(RecordedQuery&)> Rows;
        bool Expected;
    };
    auto type = [](WmiRawScalar v, CimType cim = CimType::UInt16) {
        return [v, cim](RecordedQuery& q) { Row(q)->Set("PCSystemType", Raw(cim, v)); };
    };
    const std::vector<Case> cases = {
        {"mobile", type(std::int32_t{2}), true},
        {"slate", type(std::int32_t{9}), true},
        {"maximum", type(std::int32_t{10}), true},
        {"desktop", type(std::int32_t{1}), false},
        {"workstation", type(std::int32_t{3}), false},
        {"appliance PC", type(std::int32_t{8}), false},
        {"NULL", type(std::monostate{}), false},
        {"no row", [](RecordedQuery&) {}, false},
        {"query fails", [](RecordedQuery& q) { q.FailStatus = 0x80041001; }, false},
        {"a text where a number is expected", type(std::string("2"), CimType::String), false},
        {"only the first row counts",
         [](RecordedQuery& q) {
             Row(q)->Set("PCSystemType", Raw(CimType::UInt16, std::int32_t{1}));
             Row(q)->Set("PCSystemType", Raw(CimType::UInt16, std::int32_t{2}));
         },
         false},
    };
    for (const auto& c : cases) {
        Machine m("desktop-win11.wmi", [&c](RecordedWmiQueryProvider& wmi, FakeWindowsApi&) {
            auto& q = wmi.Record(Cimv2, "SELECT PCSystemType FROM Win32_ComputerSystem");
            q = RecordedQuery{};
            c.Rows(q);
        });
        EXPECT_EQ(m.BackEnd->CheckLaptop(), c.Expected) << c.Name;
    }
}

// ---- batteries and product ----

TEST(WindowsBackEnd, BatteriesInWmiUnitsAndNoneOnADesktop) {
    Machine desktop("desktop-win11.wmi");
    EXPECT_TRUE(desktop.BackEnd->GetBatteryList().empty());

    Machine notebook("notebook-win10.wmi");
    auto batteries = notebook.BackEnd->GetBatteryList();
    ASSERT_EQ(batteries.size(), 1u);
    const auto& b = batteries[0];
    EXPECT_EQ(b.FullChargeCapacity, 48210u);
    EXPECT_EQ(b.DesignCapacity, 57020u);
    EXPECT_EQ(b.BatteryStatus, 2);
    EXPECT_EQ(b.EstimatedChargeRemaining, 96);
    EXPECT_EQ(b.EstimatedRunTime, 71582788u);
    EXPECT_EQ(b.ExpectedLife, 0u);
    EXPECT_EQ(b.MaxRechargeTime, 0u);
    EXPECT_EQ(b.TimeOnBattery, 0u);
    EXPECT_EQ(b.TimeToFullCharge, 0u);
    EXPECT_EQ(b.BatteryStatusDescription(), "The system has access to AC so no battery is being discharged. However, "
                                            "the battery is not necessarily charging.");
    EXPECT_TRUE(notebook.BackEnd->CheckLaptop());
}

TEST(WindowsBackEnd, ComputerSystemProductTexts) {
    Machine m("desktop-win11.wmi");
    auto list = m.BackEnd->GetComputerSystemList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Caption, "Computer System Product");
    EXPECT_EQ(list[0].IdentifyingNumber, "System Serial Number");
    EXPECT_EQ(list[0].Name, "MS-7C02");
    EXPECT_EQ(list[0].SKUNumber, "") << "NULL gives the empty text";
    EXPECT_EQ(list[0].UUID, "03C00218-044D-0520-5506-DC0700080009");
    EXPECT_EQ(list[0].Vendor, "Micro-Star International Co., Ltd.");
    EXPECT_EQ(list[0].Version, "1.0");
}

// ---- processors ----

TEST(WindowsBackEnd, ProcessorsOnWindows11) {
    Machine m("desktop-win11.wmi");
    m.Api->CounterValues = std::vector<std::optional<float>>{std::nullopt, 120.0f};
    auto cpus = m.BackEnd->GetCpuList(true, 500, true);
    ASSERT_EQ(cpus.size(), 1u);
    const auto& cpu = cpus[0];
    EXPECT_EQ(cpu.Name, "AMD Ryzen 5 3600 6-Core Processor");
    EXPECT_EQ(cpu.Manufacturer, "AuthenticAMD");
    EXPECT_EQ(cpu.Caption, "AMD64 Family 23 Model 113 Stepping 0");
    EXPECT_EQ(cpu.ProcessorId, "178BFBFF00870F10");
    EXPECT_EQ(cpu.SocketDesignation, "AM4");
    EXPECT_EQ(cpu.MaxClockSpeed, 3600u);
    EXPECT_EQ(cpu.CurrentClockSpeed, 4320u) << "3600 MHz at 120 %";
    EXPECT_EQ(cpu.L1InstructionCacheSize, 32768u);
    EXPECT_EQ(cpu.L1DataCacheSize, 49152u);
    EXPECT_EQ(cpu.L2CacheSize, 3072u * 1024u);
    EXPECT_EQ(cpu.L3CacheSize, 32768u * 1024u);
    EXPECT_EQ(cpu.NumberOfCores, 6u);
    EXPECT_EQ(cpu.NumberOfLogicalProcessors, 12u);
    EXPECT_EQ(cpu.PercentProcessorTime, 7u);
    EXPECT_FALSE(cpu.SecondLevelAddressTranslationExtensions);
    EXPECT_TRUE(cpu.VirtualizationFirmwareEnabled);
    EXPECT_TRUE(cpu.VMMonitorModeExtensions);
    ASSERT_EQ(cpu.CpuCoreList.size(), 2u);
    EXPECT_EQ(cpu.CpuCoreList[0].Name, "0");
    EXPECT_EQ(cpu.CpuCoreList[0].PercentProcessorTime, 12u);
    EXPECT_EQ(cpu.CpuCoreList[1].Name, "1");
    EXPECT_EQ(cpu.CpuCoreList[1].PercentProcessorTime, 3u);

    EXPECT_EQ(m.Api->OpenedCounter, "Processor Information|% Processor Performance|_Total");
    EXPECT_EQ(m.Api->Sleeps, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(1)}));
    EXPECT_EQ(m.Api->CounterClosed, 1);
    EXPECT_EQ(m.IssuedContaining("LoadPercentage"), 0u) << "a total load other than 0 needs no fallback";
}

TEST(WindowsBackEnd, ClockSpeedFromTheProcessorPerformance) {
    struct Case {
        const char* Name;
        bool IncludeCounter;
        std::optional<std::vector<std::optional<float>>> Values;
        bool SecondSampleFails;
        std::uint32_t Expected;
    };
    using V = std::vector<std::optional<float>>;
    const std::vector<Case> cases = {
        {"counter not asked for", false, V{std::nullopt, 50.0f}, false, 3600},
        {"counter cannot be opened", true, std::nullopt, false, 3600},
        {"second sample is the value", true, V{std::nullopt, 87.5f}, false, 3150},
        {"first value stays when the second fails", true, V{50.0f, 80.0f}, true, 1800},
        {"no valid value at all", true, V{std::nullopt, std::nullopt}, false, 3600},
        {"zero performance", true, V{std::nullopt, 0.0f}, false, 0},
        {"negative gives 0", true, V{std::nullopt, -5.0f}, false, 0},
        {"not a number gives 0", true, V{std::nullopt, std::nanf("")}, false, 0},
        {"far above 100 % saturates", true, V{std::nullopt, 1.0e9f}, false, 4294967295u},
    };
    for (const auto& c : cases) {
        Machine m("desktop-win11.wmi");
        m.Api->CounterValues = c.Values;
        m.Api->CounterFailsOnSecondSample = c.SecondSampleFails;
        auto cpus = m.BackEnd->GetCpuList(true, 500, c.IncludeCounter);
        ASSERT_EQ(cpus.size(), 1u) << c.Name;
        EXPECT_EQ(cpus[0].CurrentClockSpeed, c.Expected) << c.Name;
        EXPECT_EQ(cpus[0].MaxClockSpeed, 3600u) << c.Name;
        if (!c.IncludeCounter) {
            EXPECT_EQ(m.Api->OpenedCounter, "") << c.Name;
        }
        if (c.Values) {
            EXPECT_EQ(m.Api->CounterClosed, c.IncludeCounter ? 1 : 0) << c.Name << ": closed on every exit";
        }
    }
}

TEST(WindowsBackEnd, ProcessorsBeforeWindows8UseTheShortQuery) {
    Machine m("desktop-win7.wmi", [](auto&, FakeWindowsApi& api) { Win7Version(api); });
    auto cpus = m.BackEnd->GetCpuList(true, 500, false);
    ASSERT_EQ(cpus.size(), 2u);
    for (const auto& cpu : cpus) {
        EXPECT_FALSE(cpu.SecondLevelAddressTranslationExtensions);
        EXPECT_FALSE(cpu.VirtualizationFirmwareEnabled);
        EXPECT_FALSE(cpu.VMMonitorModeExtensions);
        // One unified row of 64 KB fills both level-1 sizes.
        EXPECT_EQ(cpu.L1InstructionCacheSize, 65536u);
        EXPECT_EQ(cpu.L1DataCacheSize, 65536u);
        EXPECT_EQ(cpu.CurrentClockSpeed, 2833u);
        // The per-core query failed: no cores; the total comes from LoadPercentage.
        EXPECT_TRUE(cpu.CpuCoreList.empty());
        EXPECT_EQ(cpu.PercentProcessorTime, 0u);
    }
    EXPECT_EQ(cpus[0].L2CacheSize, 6144u * 1024u);
    EXPECT_EQ(cpus[1].L2CacheSize, 0u) << "NULL gives 0";
    EXPECT_EQ(m.IssuedContaining("SELECT LoadPercentage FROM Win32_Processor"), 1u);
    EXPECT_EQ(m.IssuedContaining("WHERE Name = '_Total'"), 0u) << "the guarded step ended at the first failure";
}

TEST(WindowsBackEnd, ProcessorLoadsAndTheirFallback) {
    // An idle machine: the total is 0, so LoadPercentage is asked, and every
    // package holds the same core list.
    Machine m("desktop-win11.wmi", [](RecordedWmiQueryProvider& wmi, FakeWindowsApi&) {
        auto& total = wmi.Record(
            Cimv2, "SELECT PercentProcessorTime FROM Win32_PerfFormattedData_PerfOS_Processor WHERE Name = '_Total'");
        total = RecordedQuery{};
        Row(total)->Set("PercentProcessorTime", Raw(CimType::UInt64, std::string("0")));
        auto& load = wmi.Record(Cimv2, "SELECT LoadPercentage FROM Win32_Processor");
        Row(load)->Set("LoadPercentage", Raw(CimType::UInt16, std::int32_t{4}));
        Row(load)->Set("LoadPercentage", Raw(CimType::UInt16, std::int32_t{9}));
        auto& processors = wmi.Record(
            Cimv2,
            "SELECT Caption, CurrentClockSpeed, Description, L2CacheSize, L3CacheSize, Manufacturer, MaxClockSpeed, "
            "Name, NumberOfCores, NumberOfLogicalProcessors, ProcessorId, SecondLevelAddressTranslationExtensions, "
            "SocketDesignation, VirtualizationFirmwareEnabled, VMMonitorModeExtensions FROM Win32_Processor");
        processors.Rows.push_back(processors.Rows.front());
    });
    auto cpus = m.BackEnd->GetCpuList(true, 500, false);
    ASSERT_EQ(cpus.size(), 2u);
    EXPECT_EQ(cpus[0].PercentProcessorTime, 9u) << "the last row wins";
    EXPECT_EQ(cpus[1].PercentProcessorTime, 9u);
    ASSERT_EQ(cpus[0].CpuCoreList.size(), 2u);
    EXPECT_EQ(cpus[1].CpuCoreList.size(), 2u);
    EXPECT_EQ(cpus[1].CpuCoreList[1].Name, "1");

    // Without the loads nothing of the performance data is asked.
    Machine quiet("desktop-win11.wmi");
    auto plain = quiet.BackEnd->GetCpuList(false, 500, false);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].PercentProcessorTime, 0u);
    EXPECT_TRUE(plain[0].CpuCoreList.empty());
    EXPECT_EQ(quiet.IssuedContaining("PerfOS_Processor"), 0u);
    EXPECT_EQ(quiet.IssuedContaining("LoadPercentage"), 0u);
}

TEST(WindowsBackEnd, AValueOfTheWrongKindEndsTheProcessorList) {
    Machine m("desktop-win11.wmi", [](RecordedWmiQueryProvider& wmi, FakeWindowsApi&) {
        auto& cache = wmi.Record(Cimv2, "SELECT CacheType, MaxCacheSize FROM Win32_CacheMemory WHERE Level = 3");
        cache = RecordedQuery{};
        auto row = Row(cache);
        row->Set("CacheType", Raw(CimType::UInt16, std::int32_t{3}));
        row->Set("MaxCacheSize", Raw(CimType::String, std::string("32 KB")));
    });
    EXPECT_THROW(m.BackEnd->GetCpuList(true, 500, false), Windows::InvalidCastError);
}

// ---- disks ----

TEST(WindowsBackEnd, DrivesWithPartitionsAndVolumes) {
    Machine m("desktop-win11.wmi");
    auto drives = m.BackEnd->GetDriveList();
    ASSERT_EQ(drives.size(), 1u);
    const auto& d = drives[0];
    EXPECT_EQ(d.Caption, "Samsung SSD 970 EVO Plus 1TB");
    EXPECT_EQ(d.Model, "Samsung SSD 970 EVO Plus 1TB");
    EXPECT_EQ(d.Name, "\\\\.\\PHYSICALDRIVE0");
    EXPECT_EQ(d.Description, "Disk drive");
    EXPECT_EQ(d.FirmwareRevision, "2B2QEXM7");
    EXPECT_EQ(d.Manufacturer, "(Standard disk drives)");
    EXPECT_EQ(d.MediaType, "Fixed hard disk media");
    EXPECT_EQ(d.SerialNumber, "0025_38B1_1150_3E5A.");
    EXPECT_EQ(d.Index, 0u);
    EXPECT_EQ(d.Partitions, 3u);
    EXPECT_EQ(d.Size, 1000202273280ull);
    ASSERT_EQ(d.PartitionList.size(), 2u);
    const auto& system = d.PartitionList[0];
    EXPECT_TRUE(system.Bootable);
    EXPECT_TRUE(system.BootPartition);
    EXPECT_TRUE(system.PrimaryPartition);
    EXPECT_EQ(system.Description, "GPT: System");
    EXPECT_EQ(system.Size, 104857600ull);
    EXPECT_EQ(system.StartingOffset, 1048576ull);
    EXPECT_TRUE(system.VolumeList.empty()) << "a partition without a logical disk";
    const auto& data = d.PartitionList[1];
    EXPECT_FALSE(data.Bootable);
    EXPECT_EQ(data.Index, 1u);
    EXPECT_EQ(data.DiskIndex, 0u);
    ASSERT_EQ(data.VolumeList.size(), 1u);
    const auto& c = data.VolumeList[0];
    EXPECT_EQ(c.Name, "C:");
    EXPECT_EQ(c.Caption, "C:");
    EXPECT_EQ(c.FileSystem, "NTFS");
    EXPECT_EQ(c.Description, "Local Fixed Disk");
    EXPECT_EQ(c.VolumeName, "Windows");
    EXPECT_EQ(c.VolumeSerialNumber, "5A1C2E3F");
    EXPECT_FALSE(c.Compressed);
    EXPECT_EQ(c.FreeSpace, 612345856000ull);
    EXPECT_EQ(c.Size, 999547432960ull);
    // The device id goes into the associator text as it stands, not escaped.
    EXPECT_EQ(m.IssuedContaining("{Win32_DiskDrive.DeviceID='\\\\.\\PHYSICALDRIVE0'}"), 1u);
}

// ---- memory modules ----

TEST(WindowsBackEnd, MemoryModulesOnWindows10AndLater) {
    Machine m("desktop-win11.wmi");
    auto modules = m.BackEnd->GetMemoryList();
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_EQ(modules[0].BankLabel, "P0 CHANNEL A");
    EXPECT_EQ(modules[0].Capacity, 17179869184ull) << "uint64 delivered as text";
    EXPECT_EQ(modules[0].DataWidth, 64);
    EXPECT_EQ(modules[0].FormFactor, FormFactor::DIMM);
    EXPECT_EQ(modules[0].Manufacturer, "Kingston");
    EXPECT_EQ(modules[0].PartNumber, "KHX3200C16D4/16GX");
    EXPECT_EQ(modules[0].SerialNumber, "2E1A3B4C");
    EXPECT_EQ(modules[0].Speed, 3200u);
    EXPECT_EQ(modules[0].MaxVoltage, 1350u);
    EXPECT_EQ(modules[0].MinVoltage, 1200u);
    EXPECT_EQ(modules[0].MemoryType, MemoryType::DDR4);
    EXPECT_EQ(modules[1].MaxVoltage, 0u) << "NULL gives 0";
    EXPECT_EQ(static_cast<std::uint32_t>(modules[1].MemoryType), 23u) << "a code without a member is kept";
    EXPECT_NE(modules[1].ToString().find("MemoryType: 23\r\n"), std::string::npos);
}

TEST(WindowsBackEnd, MemoryModulesBeforeWindows10UseTheShortQuery) {
    Machine m("desktop-win7.wmi", [](auto&, FakeWindowsApi& api) { Win7Version(api); });
    auto modules = m.BackEnd->GetMemoryList();
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(modules[0].Capacity, 4294967296ull);
    EXPECT_EQ(modules[0].Speed, 1333u);
    EXPECT_EQ(modules[0].MemoryType, MemoryType::Unknown);
    EXPECT_EQ(modules[0].MaxVoltage, 0u);

    // No version at all (major 0) also takes the short query.
    Machine unknown("desktop-win7.wmi", [](auto&, FakeWindowsApi& api) { api.RtlGetVersionStatus = 1; });
    EXPECT_EQ(unknown.BackEnd->GetMemoryList().size(), 1u);
}

TEST(WindowsBackEnd, ACapacityThatIsNoNumberEndsTheMemoryList) {
    struct Case {
        const char* Name;
        WmiRawValue Capacity;
        bool IsFormatError;
    };
    const std::vector<Case> cases = {
        {"string property where a number is expected", Raw(CimType::String, std::string("17179869184")), false},
        {"uint64 whose text does not parse", Raw(CimType::UInt64, std::string("16GB")), true},
        {"uint32 instead of uint64", Raw(CimType::UInt32, std::int32_t{1}), false},
    };
    for (const auto& c : cases) {
        Machine m("desktop-win11.wmi", [&c](RecordedWmiQueryProvider& wmi, FakeWindowsApi&) {
            auto& q = wmi.Record(
                Cimv2, "SELECT BankLabel, Capacity, DataWidth, FormFactor, Manufacturer, MaxVoltage, MinVoltage, "
                       "PartNumber, SerialNumber, SMBIOSMemoryType, Speed FROM Win32_PhysicalMemory");
            q.Rows.front()->Set("Capacity", c.Capacity);
        });
        if (c.IsFormatError) {
            EXPECT_THROW(m.BackEnd->GetMemoryList(), Windows::FormatError) << c.Name;
        } else {
            EXPECT_THROW(m.BackEnd->GetMemoryList(), Windows::InvalidCastError) << c.Name;
        }
    }
}

// ---- network adapters ----

TEST(WindowsBackEnd, NetworkAdaptersAsTheProgramAsksForThem) {
    Machine m("desktop-win11.wmi");
    auto adapters = m.BackEnd->GetNetworkAdapterList(false, true, 0);
    ASSERT_EQ(adapters.size(), 2u);
    const auto& wired = adapters[0];
    EXPECT_EQ(wired.Name, "Intel(R) Ethernet Connection (7) I219-V #2");
    EXPECT_EQ(wired.AdapterType, "Ethernet 802.3");
    EXPECT_EQ(wired.MACAddress, "00:D8:61:AB:CD:EF");
    EXPECT_EQ(wired.NetConnectionID, "Ethernet");
    EXPECT_EQ(wired.Speed, 9223372036854775807ull) << "WMI's value without the byte rates";
    EXPECT_EQ(wired.BytesSentPersec, 0u);
    // The second signed-driver row wins.
    EXPECT_EQ(wired.DriverName, "Intel(R) Ethernet Connection (7) I219-V");
    EXPECT_EQ(wired.DriverVersion, "12.19.2.45");
    EXPECT_EQ(wired.DriverProvider, "Intel Corporation");
    EXPECT_EQ(wired.DriverDate, "20211015000000.******+***");
    auto texts = [](const std::vector<IPAddress>& list) {
        std::vector<std::string> t;
        for (const auto& a : list) t.push_back(a.ToString());
        return t;
    };
    EXPECT_EQ(texts(wired.DefaultIPGatewayList), (std::vector<std::string>{"192.168.1.1", "fe80::1"}))
        << "an entry that does not parse is skipped";
    EXPECT_EQ(texts(wired.DNSServerSearchOrderList), (std::vector<std::string>{"192.168.1.1", "1.1.1.1"}));
    ASSERT_EQ(wired.IPAddressList.size(), 2u);
    EXPECT_EQ(wired.IPAddressList[0].ToString(), "192.168.1.23");
    EXPECT_EQ(wired.IPAddressList[1].AddressFamily(), IPAddress::Family::IPv6);
    EXPECT_EQ(texts(wired.IPSubnetList), (std::vector<std::string>{"255.255.255.0", "0.0.0.64"}))
        << "a bare prefix length becomes an IPv4 address";
    EXPECT_EQ(wired.DHCPServer.ToString(), "192.168.1.1");

    const auto& wireless = adapters[1];
    EXPECT_EQ(wireless.DriverName, "") << "no device id, no driver look-up";
    EXPECT_TRUE(wireless.IPAddressList.empty());
    EXPECT_EQ(wireless.DHCPServer, IPAddress::Broadcast()) << "NULL keeps the initial value";

    EXPECT_EQ(m.IssuedContaining("Win32_PnPSignedDriver"), 1u);
    EXPECT_EQ(m.IssuedContaining("DeviceID = 'PCI\\\\VEN_8086&DEV_15BC&SUBSYS_7C021462&REV_10\\\\3&11583659&0&FE'"), 1u)
        << "each backslash doubled once";
    EXPECT_EQ(m.IssuedContaining("Tcpip_NetworkAdapter"), 0u);
}

TEST(WindowsBackEnd, NetworkByteRatesAndBandwidth) {
    Machine m("desktop-win11.wmi");
    auto adapters = m.BackEnd->GetNetworkAdapterList(true, false, 1000);
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters[0].BytesSentPersec, 1523u);
    EXPECT_EQ(adapters[0].BytesReceivedPersec, 20480u);
    EXPECT_EQ(adapters[0].Speed, 1000000000u) << "the largest signed value takes CurrentBandwidth";
    EXPECT_EQ(adapters[1].BytesSentPersec, 10u);
    EXPECT_EQ(adapters[1].BytesReceivedPersec, 20u);
    EXPECT_EQ(adapters[1].Speed, 866700000u) << "a real speed stays";
    EXPECT_TRUE(adapters[0].IPAddressList.empty()) << "no configuration asked";
    EXPECT_EQ(adapters[0].DHCPServer, IPAddress::Broadcast());
    // Names with parentheses, "#" and "/" are looked up in the counter's spelling.
    EXPECT_EQ(m.IssuedContaining("WHERE Name = 'Intel[R] Ethernet Connection [7] I219-V _2'"), 1u);
    EXPECT_EQ(m.IssuedContaining("WHERE Name = 'Wireless_USB Adapter'"), 1u);
    EXPECT_EQ(m.IssuedContaining("ASSOCIATORS OF {Win32_NetworkAdapter"), 0u);
}

// ---- graphics adapters ----

TEST(WindowsBackEnd, VideoControllersAndTheirMemoryFromTheRegistry) {
    const std::string nvidiaEnum =
        "SYSTEM\\CurrentControlSet\\Enum\\PCI\\VEN_10DE&DEV_2206&SUBSYS_38901462&REV_A1\\4&2A4C3B5E&0&0019";
    const std::string intelEnum =
        "SYSTEM\\CurrentControlSet\\Enum\\PCI\\VEN_8086&DEV_3E92&SUBSYS_7C021462&REV_00\\3&11583659&0&10";
    const std::string nvidiaClass =
        "SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}\\0001";
    const std::string intelClass =
        "SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}\\0000";
    const std::uint64_t tenGiB = 10ull << 30;
    const std::uint64_t wmiNvidia = 4293918720ull; // AdapterRAM's 32 bits, delivered as I4 -1048576
    const std::uint64_t wmiIntel = 1073741824ull;

    struct Case {
        const char* Name;
        std::function<void(FakeWindowsApi&)> Registry;
        std::uint64_t Nvidia;
        std::uint64_t Intel;
    };
    auto drivers = [=](FakeWindowsApi& api) {
        api.Registry[{nvidiaEnum, "Driver"}] = RegString("{4d36e968-e325-11ce-bfc1-08002be10318}\\0001");
        api.Registry[{intelEnum, "Driver"}] = RegString("{4d36e968-e325-11ce-bfc1-08002be10318}\\0000");
    };
    const std::vector<Case> cases = {
        {"no registry values", [](FakeWindowsApi&) {}, wmiNvidia, wmiIntel},
        {"above 4 GiB only from the registry",
         [=](FakeWindowsApi& api) {
             drivers(api);
             api.Registry[{nvidiaClass, "HardwareInformation.qwMemorySize"}] =
                 RegQWord(static_cast<std::int64_t>(tenGiB));
         },
         tenGiB, wmiIntel},
        {"zero size keeps WMI's figure",
         [=](FakeWindowsApi& api) {
             drivers(api);
             api.Registry[{intelClass, "HardwareInformation.qwMemorySize"}] = RegQWord(0);
         },
         wmiNvidia, wmiIntel},
        {"a value of another type keeps WMI's figure",
         [=](FakeWindowsApi& api) {
             drivers(api);
             api.Registry[{nvidiaClass, "HardwareInformation.qwMemorySize"}] = RegDWord(123);
         },
         wmiNvidia, wmiIntel},
        {"an empty driver key is not followed",
         [=](FakeWindowsApi& api) {
             api.Registry[{nvidiaEnum, "Driver"}] = RegString("");
             api.Registry[{"SYSTEM\\CurrentControlSet\\Control\\Class\\", "HardwareInformation.qwMemorySize"}] =
                 RegQWord(5);
         },
         wmiNvidia, wmiIntel},
        {"access denied keeps WMI's figure",
         [=](FakeWindowsApi& api) {
             drivers(api);
             api.Registry[{nvidiaClass, "HardwareInformation.qwMemorySize"}] =
                 RegQWord(static_cast<std::int64_t>(tenGiB));
             api.RegistryErrors[nvidiaClass] =
#if defined(_WIN32)
                 5;
#else
                 EACCES;
#endif
         },
         wmiNvidia, wmiIntel},
    };
    for (const auto& c : cases) {
        Machine m("desktop-win11.wmi");
        c.Registry(*m.Api);
        auto controllers = m.BackEnd->GetVideoControllerList();
        ASSERT_EQ(controllers.size(), 2u) << c.Name << ": the adapter without a device id is left out";
        EXPECT_EQ(controllers[0].Name, "NVIDIA GeForce RTX 3080") << c.Name;
        EXPECT_EQ(controllers[0].AdapterRAM, c.Nvidia) << c.Name;
        EXPECT_EQ(controllers[1].Name, "Intel(R) UHD Graphics 630") << c.Name;
        EXPECT_EQ(controllers[1].AdapterRAM, c.Intel) << c.Name;
    }

    Machine m("desktop-win11.wmi");
    auto controllers = m.BackEnd->GetVideoControllerList();
    const auto& v = controllers[0];
    EXPECT_EQ(v.Manufacturer, "NVIDIA");
    EXPECT_EQ(v.CurrentBitsPerPixel, 32u);
    EXPECT_EQ(v.CurrentHorizontalResolution, 2560u);
    EXPECT_EQ(v.CurrentVerticalResolution, 1440u);
    EXPECT_EQ(v.CurrentRefreshRate, 144u);
    EXPECT_EQ(v.MaxRefreshRate, 165u);
    EXPECT_EQ(v.MinRefreshRate, 50u);
    EXPECT_EQ(v.CurrentNumberOfColors, 4294967296ull);
    EXPECT_EQ(v.DriverDate, "20231109000000.000000-000");
    EXPECT_EQ(v.DriverVersion, "31.0.15.4633");
    EXPECT_EQ(v.VideoModeDescription, "2560 x 1440 x 4294967296 colors");
    EXPECT_EQ(v.VideoProcessor, "NVIDIA GeForce RTX 3080");
    EXPECT_EQ(v.PNPDeviceID, "PCI\\VEN_10DE&DEV_2206&SUBSYS_38901462&REV_A1\\4&2A4C3B5E&0&0019");
    EXPECT_EQ(controllers[1].CurrentHorizontalResolution, 0u);
    EXPECT_EQ(m.Api->RegistryReads.front(), nvidiaEnum + "|Driver");
}

TEST(WindowsBackEnd, ARegistryFailureOtherThanAccessDeniedEndsTheVideoList) {
    Machine m("desktop-win11.wmi");
    m.Api->RegistryErrors
        ["SYSTEM\\CurrentControlSet\\Enum\\PCI\\VEN_10DE&DEV_2206&SUBSYS_38901462&REV_A1\\4&2A4C3B5E&0&0019"] = 1009;
    EXPECT_THROW(m.BackEnd->GetVideoControllerList(), platform::NativeError);
}

// The registry values read through the platform layer: the stand-in on Linux,
// the real registry under Wine.
class RealRegistryApi : public FakeWindowsApi {
public:
    std::optional<platform::RegistryValue> ReadLocalMachineValue(const std::string& subKey,
                                                                 const std::string& valueName) override {
        return _real->ReadLocalMachineValue(subKey, valueName);
    }

private:
    std::shared_ptr<IWindowsApi> _real = Windows::CreateWindowsApi();
};

TEST(WindowsBackEnd, VideoMemoryThroughThePlatformRegistry) {
#if !defined(_WIN32)
    // The stand-in keeps its hives in a folder of this test.
    struct StandInFolder {
        TempDir State;
        std::optional<std::string> Previous;
        StandInFolder() {
            if (const char* p = std::getenv("VELQUIST_STANDIN_DIR")) Previous = p;
            ::setenv("VELQUIST_STANDIN_DIR", State.Path().c_str(), 1);
        }
        ~StandInFolder() {
            if (Previous)
                ::setenv("VELQUIST_STANDIN_DIR", Previous->c_str(), 1);
            else
                ::unsetenv("VELQUIST_STANDIN_DIR");
        }
    } standIn;
#endif
    // A device of our own, so the machine's own adapters are never touched.
    std::random_device rd;
    const std::string instance = "VELQUIST\\TEST_" + std::to_string(rd()) + "\\0";
    const std::string driver = "{4d36e968-e325-11ce-bfc1-08002be10318}\\9" + std::to_string(rd() % 1000);
    const std::uint64_t size = 12ull << 30;
    {
        auto enumKey =
            platform::RegistryKey::CreateSubKey(platform::RegistryHive::LocalMachine, platform::RegistryView::Default,
                                                "SYSTEM\\CurrentControlSet\\Enum\\" + instance);
        ASSERT_TRUE(enumKey);
        enumKey->SetValue("Driver", RegString(driver));
        auto classKey =
            platform::RegistryKey::CreateSubKey(platform::RegistryHive::LocalMachine, platform::RegistryView::Default,
                                                "SYSTEM\\CurrentControlSet\\Control\\Class\\" + driver);
        ASSERT_TRUE(classKey);
        classKey->SetValue("HardwareInformation.qwMemorySize", RegQWord(static_cast<std::int64_t>(size)));
    }

    auto provider = std::make_unique<RecordedWmiQueryProvider>("desktop-win11.wmi");
    auto* wmi = provider.get();
    auto& q = wmi->Record(
        Cimv2, "SELECT AdapterCompatibility, AdapterRAM, Caption, CurrentBitsPerPixel, CurrentHorizontalResolution, "
               "CurrentNumberOfColors, CurrentRefreshRate, CurrentVerticalResolution, Description, DriverDate, "
               "DriverVersion, MaxRefreshRate, MinRefreshRate, Name, PNPDeviceID, VideoModeDescription, VideoProcessor "
               "FROM Win32_VideoController");
    q.Rows.resize(1);
    auto row = std::make_shared<RecordedRow>(*q.Rows[0]);
    row->Set("PNPDeviceID", Raw(CimType::String, instance));
    q.Rows[0] = row;
    auto missing = std::make_shared<RecordedRow>(*row);
    missing->Set("PNPDeviceID", Raw(CimType::String, instance + "MISSING"));
    q.Rows.push_back(missing);
    PlatformHardwareInfo backEnd(std::move(provider), std::make_shared<RealRegistryApi>());
    auto controllers = backEnd.GetVideoControllerList();
    ASSERT_EQ(controllers.size(), 2u);
    EXPECT_EQ(controllers[0].AdapterRAM, size);
    EXPECT_EQ(controllers[1].AdapterRAM, 4293918720ull) << "a missing key leaves WMI's figure";
}

// ---- antivirus products ----

TEST(WindowsBackEnd, AntivirusProductsAndTheirGuard) {
    Machine m("desktop-win11.wmi");
    auto products = m.BackEnd->GetAntivirusProductList();
    ASSERT_EQ(products.size(), 2u);
    EXPECT_EQ(products[0].DisplayName, "Windows Defender");
    EXPECT_EQ(products[0].PathToSignedProductExe, "windowsdefender://");
    EXPECT_EQ(products[0].ProductState, 397568u);
    EXPECT_EQ(products[1].DisplayName, "Second Scanner");
    EXPECT_EQ(products[1].ProductState, 393472u);
    EXPECT_EQ(m.IssuedContaining("root\\SecurityCenter2 SELECT"), 1u);

    // No security centre: empty, no error.
    Machine old("desktop-win7.wmi", [](auto&, FakeWindowsApi& api) { Win7Version(api); });
    EXPECT_TRUE(old.BackEnd->GetAntivirusProductList().empty());

    // A failure after the first product keeps it.
    Machine partial("desktop-win11.wmi", [](RecordedWmiQueryProvider& wmi, FakeWindowsApi&) {
        auto& q = wmi.Record("root\\SecurityCenter2",
                             "SELECT displayName, pathToSignedProductExe, productState FROM AntivirusProduct");
        q.Rows.front()->Set("productState", Raw(CimType::UInt32, std::int32_t{1}));
        q.Rows.back()->Set("productState", Raw(CimType::String, std::string("on")));
    });
    auto some = partial.BackEnd->GetAntivirusProductList();
    ASSERT_EQ(some.size(), 1u);
    EXPECT_EQ(some[0].DisplayName, "Windows Defender");
}

// ---- the operations the program does not call ----

TEST(WindowsBackEnd, BiosKeyboardsBoardsMicePrintersAndSound) {
    Machine m("peripherals.wmi");
    auto bios = m.BackEnd->GetBiosList();
    ASSERT_EQ(bios.size(), 1u);
    EXPECT_EQ(bios[0].Manufacturer, "American Megatrends Inc.");
    EXPECT_EQ(bios[0].ReleaseDate, "20200805000000.000000+000");
    EXPECT_EQ(bios[0].SoftwareElementID, "1.C0");
    EXPECT_EQ(bios[0].Version, "ALASKA - 1072009");

    auto keyboards = m.BackEnd->GetKeyboardList();
    ASSERT_EQ(keyboards.size(), 1u);
    EXPECT_EQ(keyboards[0].Name, "Enhanced (101- or 102-key)");
    EXPECT_EQ(keyboards[0].NumberOfFunctionKeys, 12);

    auto boards = m.BackEnd->GetMotherboardList();
    ASSERT_EQ(boards.size(), 1u);
    EXPECT_EQ(boards[0].Product, "B450 TOMAHAWK MAX (MS-7C02)");
    EXPECT_EQ(boards[0].SerialNumber, "");

    auto mice = m.BackEnd->GetMouseList();
    ASSERT_EQ(mice.size(), 1u);
    EXPECT_EQ(mice[0].NumberOfButtons, 5) << "a byte";

    auto printers = m.BackEnd->GetPrinterList();
    ASSERT_EQ(printers.size(), 2u);
    EXPECT_TRUE(printers[0].Default);
    EXPECT_TRUE(printers[0].Local);
    EXPECT_FALSE(printers[0].Network);
    EXPECT_FALSE(printers[0].Shared);
    EXPECT_EQ(printers[0].HorizontalResolution, 600u);
    EXPECT_EQ(printers[1].Name, "\\\\print01\\Floor 2");
    EXPECT_TRUE(printers[1].Network);

    auto sound = m.BackEnd->GetSoundDeviceList();
    ASSERT_EQ(sound.size(), 1u);
    EXPECT_EQ(sound[0].Manufacturer, "Realtek");
    EXPECT_EQ(sound[0].ProductName, "Realtek High Definition Audio");
}

TEST(WindowsBackEnd, MonitorsFromTwoLookUpsEachGuarded) {
    Machine m("peripherals.wmi");
    auto monitors = m.BackEnd->GetMonitorList();
    ASSERT_EQ(monitors.size(), 2u) << "the monitor whose look-up failed is left out";
    const auto& dell = monitors[0];
    EXPECT_EQ(dell.Caption, "Generic PnP Monitor");
    EXPECT_EQ(dell.MonitorManufacturer, "(Standard monitor types)");
    EXPECT_EQ(dell.PixelsPerXLogicalInch, 96u);
    EXPECT_TRUE(dell.Active);
    EXPECT_EQ(dell.ManufacturerName, "DEL");
    EXPECT_EQ(dell.ProductCodeID, "A0F0");
    EXPECT_EQ(dell.SerialNumberID, "7Y1F2V2");
    EXPECT_EQ(dell.UserFriendlyName, "DELL U2719D");
    EXPECT_EQ(dell.WeekOfManufacture, 12);
    EXPECT_EQ(dell.YearOfManufacture, 2021);
    // Without rows in either look-up the monitor is listed with initial values.
    const auto& bare = monitors[1];
    EXPECT_EQ(bare.Caption, "");
    EXPECT_EQ(bare.UserFriendlyName, "");
    EXPECT_FALSE(bare.Active);
    // Look-up A doubles the backslashes, look-up B turns them into "_".
    EXPECT_EQ(m.IssuedContaining("PNPDeviceId='DISPLAY\\\\DELA0F0\\\\5&2D1A3B4C&0&UID4353'"), 1u);
    EXPECT_EQ(m.IssuedContaining("root\\wmi SELECT"), 3u);
    EXPECT_EQ(m.IssuedContaining("InstanceName LIKE 'DISPLAY_DELA0F0_5&2D1A3B4C&0&UID4353%'"), 1u);
}

TEST(WindowsBackEnd, AFailingFirstMonitorQueryIsNotGuarded) {
    Machine m("desktop-win11.wmi", [](RecordedWmiQueryProvider& wmi, FakeWindowsApi&) {
        wmi.Record(Cimv2, "SELECT DeviceId FROM Win32_PnPEntity WHERE PNPClass='Monitor'").FailStatus = 0x80041003;
    });
    EXPECT_THROW(m.BackEnd->GetMonitorList(), Windows::AccessDeniedError);
}

} // namespace
} // namespace velquist::hardware::testing
