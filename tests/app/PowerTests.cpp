#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include "../platform/ScopedTestState.h"
#include "AppTestSupport.h"
#include "Models/Hardware/HardwareInfoMapper.h"
#include "Models/Hardware/HardwareInfoSnapshot.h"
#include "MemoryModules.h"
#include "PowerStandIn.h"
#include "RegistryStandIn.h"
#include "ViewModels/PowerViewModel.h"
#include "i18n/Localizer.h"
#include "Views/Pages.h"
#include "velquist/core/Models/Inventory.h"
#include "velquist/core/Services/Logging.h"
#include "velquist/platform/Registry.h"

namespace fs = std::filesystem;
namespace hwm = velquist::models::hardware;
namespace ts = velquist::testsupport;
using namespace std::chrono_literals;
using velquist::platform::RegistryHive;
using velquist::platform::RegistryKey;
using velquist::platform::RegistryValue;
using velquist::platform::RegistryValueKind;
using velquist::platform::RegistryView;
using velquist::services::PowerOptions;
using velquist::services::PowerPlanService;
using velquist::services::VirtualMemoryService;
using velquist::testsupport::PowerStandIn;
using velquist::testsupport::WaitUntil;
using velquist::viewmodels::PowerViewModel;

namespace {

using velquist::testsupport::Modules;

constexpr std::uint64_t GiB = 1024ull * 1024 * 1024;
const std::string kMemoryKey(VirtualMemoryService::MemoryManagementKey);

fs::path StandInFolder() { return fs::path(std::getenv("VELQUIST_STANDIN_DIR")); }
fs::path HiveFile() { return StandInFolder() / "registry" / "HKLM.json"; }

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A snapshot whose hardware stage (with the memory modules) is in, or not yet.
std::shared_ptr<hwm::HardwareInfoSnapshot> Snapshot(const std::vector<std::uint64_t>& capacities, bool loaded = true) {
    auto snapshot = hwm::HardwareInfoSnapshot::Create();
    auto data = std::make_shared<velquist::models::HardwareStage>();
    data->MemoryList = Modules(capacities);
    snapshot->SetHardwareData(data);
    if (loaded) snapshot->SetIsHardwareInfoLoaded(true);
    return snapshot;
}

// One registry value of the page under HKLM (64-bit view); nullopt for the
// key alone, and a missing Dword for no key at all.
struct RegistryEntry {
    std::string Key;
    std::string Name;
    std::optional<RegistryValue> Value;
};

void SeedRegistry(const std::vector<RegistryEntry>& entries) {
    std::error_code ignored;
    fs::remove(HiveFile(), ignored);
    for (const auto& entry : entries) {
        auto key = RegistryKey::CreateSubKey(RegistryHive::LocalMachine, RegistryView::Registry64, entry.Key);
        ASSERT_TRUE(key);
        if (entry.Value) key->SetValue(entry.Name, *entry.Value);
    }
}

RegistryValue Dword(std::int32_t value) { return {RegistryValueKind::DWord, value}; }
RegistryValue Text(const std::string& value) { return {RegistryValueKind::String, value}; }

// A PC with Fast Startup and GPU scheduling on and a page file Windows manages.
std::vector<RegistryEntry> StandardRegistry() {
    return {
        {PowerOptions::PowerKey, PowerOptions::HiberbootEnabledValue, Dword(1)},
        {PowerOptions::FlyoutMenuSettingsKey, PowerOptions::ShowHibernateOptionValue, Dword(1)},
        {PowerOptions::GraphicsDriversKey, PowerOptions::HwSchModeValue, Dword(2)},
        {kMemoryKey, std::string(VirtualMemoryService::PagingFilesValue),
         RegistryValue{RegistryValueKind::MultiString, std::vector<std::string>{"?:\\pagefile.sys"}}},
    };
}

std::optional<RegistryValue> ReadValue(const std::string& key, const std::string& name) {
    auto opened = RegistryKey::Open(RegistryHive::LocalMachine, RegistryView::Registry64, key, false);
    if (!opened) return std::nullopt;
    return opened->GetValue(name);
}

std::optional<std::int32_t> ReadDword(const std::string& key, const std::string& name) {
    const auto value = ReadValue(key, name);
    if (!value || value->Kind != RegistryValueKind::DWord) return std::nullopt;
    return std::get<std::int32_t>(value->Data);
}

std::string PagingFiles() {
    const auto value = ReadValue(kMemoryKey, std::string(VirtualMemoryService::PagingFilesValue));
    if (!value) return "<none>";
    if (value->Kind == RegistryValueKind::String) return std::get<std::string>(value->Data);
    std::string joined = "<list>";
    for (const auto& item : std::get<std::vector<std::string>>(value->Data)) joined += "|" + item;
    return joined;
}

void DenyWriting(const std::string& keyPath) { velquist::testsupport::DenyRegistryWriting(StandInFolder(), keyPath); }

std::size_t LogLinesWith(const std::string& marker) {
    std::size_t count = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(velquist::testsupport::TestProgramFolder() / "logs", ec)) {
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);)
            if (line.find(marker) != std::string::npos) ++count;
    }
    return count;
}

// Which flags are set, by name, in the page's order.
std::string Flags(const PowerViewModel& vm) {
    std::string s;
    auto add = [&](bool on, const char* name) {
        if (!on) return;
        if (!s.empty()) s += "+";
        s += name;
    };
    add(vm.PowerPlanHighPerformance(), "HighPerformance");
    add(vm.DisableSleepMode(), "NoSleep");
    add(vm.DisableHiberboot(), "NoFastStartup");
    add(vm.DisableGpuHwSchMode(), "NoGpuScheduling");
    add(vm.VirtualMemorySet(), "PageFile");
    return s;
}

class PowerTest : public velquist::testsupport::ExpectNoQtWarnings {
protected:
    void SetUp() override {
        SeedRegistry(StandardRegistry());
        PowerStandIn().Write(StandInFolder());
    }
    void TearDown() override {
        hwm::HardwareInfoMapper::SetCurrentSnapshot(nullptr);
        ExpectNoQtWarnings::TearDown();
    }

    static std::shared_ptr<PowerViewModel> Make() {
        return std::make_shared<PowerViewModel>(
            velquist::logging::GetLogger("PowerViewModel"), std::make_shared<PowerPlanService>(nullptr),
            std::make_shared<VirtualMemoryService>(velquist::logging::GetLogger("VirtualMemoryService")));
    }

    // A page model over 16 GiB of memory, with its start-up read done.
    static std::shared_ptr<PowerViewModel> Load(const std::vector<std::uint64_t>& capacities = {8 * GiB, 8 * GiB}) {
        hwm::HardwareInfoMapper::SetCurrentSnapshot(Snapshot(capacities));
        auto vm = Make();
        EXPECT_TRUE(WaitUntil([&] { return !vm->IsLoading(); }));
        return vm;
    }

    static void Finish(QFuture<void> applied) {
        EXPECT_TRUE(WaitUntil([&] { return applied.isFinished(); }));
        QCoreApplication::processEvents();
    }

    static PowerStandIn Power() { return PowerStandIn::Read(StandInFolder()); }
    static void SetPower(const std::function<void(PowerStandIn&)>& change) {
        PowerStandIn power;
        change(power);
        power.Write(StandInFolder());
    }

    vqtest::ScopedEnv _systemDrive{"systemdrive", std::string("C:")};
};

struct StartupCase {
    const char* Name;
    std::function<void()> Seed;
    std::vector<std::uint64_t> Capacities;
    const char* Flags;
};

void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.Name; }

class PowerStartupTest : public PowerTest, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(PowerStartupTest, TheToggleStatesAreReadOnceTheMemoryIsKnown) {
    const StartupCase& c = GetParam();
    c.Seed();
    auto vm = Load(c.Capacities);
    EXPECT_EQ(Flags(*vm), c.Flags);
}

void SetRegistry(const std::string& key, const std::string& name, std::optional<RegistryValue> value) {
    auto opened = RegistryKey::CreateSubKey(RegistryHive::LocalMachine, RegistryView::Registry64, key);
    if (value)
        opened->SetValue(name, *value);
    else
        opened->DeleteValue(name);
}

void SetPagingFiles(const std::string& text) {
    SetRegistry(kMemoryKey, std::string(VirtualMemoryService::PagingFilesValue), Text(text));
}

INSTANTIATE_TEST_SUITE_P(
    Registry, PowerStartupTest,
    ::testing::Values(
        StartupCase{"Standard", [] {}, {8 * GiB, 8 * GiB}, ""},
        StartupCase{"HighPerformanceActive",
                    [] {
                        PowerStandIn power;
                        power.ActiveScheme = ts::HighPerformanceScheme;
                        power.Write(StandInFolder());
                    },
                    {8 * GiB, 8 * GiB},
                    "HighPerformance"},
        StartupCase{"PowerSaverActive",
                    [] {
                        PowerStandIn power;
                        power.ActiveScheme = ts::PowerSaverScheme;
                        power.Write(StandInFolder());
                    },
                    {8 * GiB, 8 * GiB},
                    ""},
        StartupCase{"SleepNever",
                    [] {
                        PowerStandIn power;
                        power.SleepTimeouts[ts::BalancedScheme] = 0;
                        power.Write(StandInFolder());
                    },
                    {8 * GiB, 8 * GiB},
                    "NoSleep"},
        StartupCase{"HiberbootMissing",
                    [] { SetRegistry(PowerOptions::PowerKey, PowerOptions::HiberbootEnabledValue, std::nullopt); },
                    {8 * GiB, 8 * GiB},
                    "NoFastStartup"},
        StartupCase{"HiberbootZero",
                    [] { SetRegistry(PowerOptions::PowerKey, PowerOptions::HiberbootEnabledValue, Dword(0)); },
                    {8 * GiB, 8 * GiB},
                    "NoFastStartup"},
        StartupCase{"HiberbootAsText",
                    [] { SetRegistry(PowerOptions::PowerKey, PowerOptions::HiberbootEnabledValue, Text("1")); },
                    {8 * GiB, 8 * GiB},
                    "NoFastStartup"},
        StartupCase{"HwSchModeMissing",
                    [] { SetRegistry(PowerOptions::GraphicsDriversKey, PowerOptions::HwSchModeValue, std::nullopt); },
                    {8 * GiB, 8 * GiB},
                    "NoGpuScheduling"},
        StartupCase{"HwSchModeOne",
                    [] { SetRegistry(PowerOptions::GraphicsDriversKey, PowerOptions::HwSchModeValue, Dword(1)); },
                    {8 * GiB, 8 * GiB},
                    "NoGpuScheduling"},
        StartupCase{"PageFileAtTheSizes",
                    [] { SetPagingFiles("C:\\pagefile.sys 24576 40960"); },
                    {8 * GiB, 8 * GiB},
                    "PageFile"},
        StartupCase{"PageFileTooSmall", [] { SetPagingFiles("C:\\pagefile.sys 24576 40959"); }, {8 * GiB, 8 * GiB}, ""},
        StartupCase{
            "NoModulesAndASystemManagedPageFile", [] { SetPagingFiles("C:\\pagefile.sys 0 0"); }, {}, "PageFile"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PowerTest, TheStartUpReadWaitsForTheHardwareStage) {
    auto pending = Snapshot({8 * GiB}, false);
    hwm::HardwareInfoMapper::SetCurrentSnapshot(pending);
    auto vm = Make();
    QSignalSpy loading(vm.get(), &PowerViewModel::IsLoadingChanged);
    EXPECT_FALSE(WaitUntil([&] { return !vm->IsLoading(); }, 300ms));
    EXPECT_EQ(vm->RecommendVirtualMemoryInitialSize(), 0);
    EXPECT_EQ(loading.count(), 0);

    pending->SetIsHardwareInfoLoaded(true);
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsLoading(); }));
    EXPECT_EQ(vm->RecommendVirtualMemoryInitialSize(), 12288);
    EXPECT_EQ(vm->RecommendVirtualMemoryMaximumSize(), 20480);
    EXPECT_EQ(loading.count(), 1);
    EXPECT_TRUE(WaitUntil([&] { return vm->StartupRead().isFinished(); }));
}

TEST_F(PowerTest, AFailedPowerReadAtStartUpIsLoggedAndLeavesTheRestClear) {
    SetPower([](PowerStandIn& power) {
        power.ActiveScheme = ts::HighPerformanceScheme;
        power.SleepTimeouts[ts::HighPerformanceScheme] = 0;
        power.Failures["PowerReadACValueIndex"] = 5;
    });
    SetRegistry(PowerOptions::PowerKey, PowerOptions::HiberbootEnabledValue, Dword(0));
    const std::size_t before = LogLinesWith("Reading the power settings failed");
    auto vm = Load();
    EXPECT_EQ(LogLinesWith("Reading the power settings failed"), before + 1);
    // Read before the failure: the scheme; after it nothing.
    EXPECT_EQ(Flags(*vm), "HighPerformance");
    EXPECT_EQ(vm->RecommendVirtualMemoryInitialSize(), 24576);
}

TEST_F(PowerTest, TheHighPerformanceToggleSwitchesBetweenHighPerformanceAndBalanced) {
    SetPower([](PowerStandIn& power) { power.ActiveScheme = ts::PowerSaverScheme; });
    auto vm = Load();
    ASSERT_FALSE(vm->PowerPlanHighPerformance());

    vm->SetPowerPlanHighPerformance(true);
    Finish(vm->OnPowerPlanHighPerformanceClick());
    EXPECT_EQ(Power().ActiveScheme, ts::HighPerformanceScheme);
    EXPECT_TRUE(vm->PowerPlanHighPerformance());

    vm->SetPowerPlanHighPerformance(false);
    Finish(vm->OnPowerPlanHighPerformanceClick());
    EXPECT_EQ(Power().ActiveScheme, ts::BalancedScheme);
    EXPECT_FALSE(vm->PowerPlanHighPerformance());
}

TEST_F(PowerTest, TheSleepToggleWritesTheActiveSchemesAcTimeout) {
    SetPower([](PowerStandIn& power) {
        power.ActiveScheme = ts::HighPerformanceScheme;
        power.SleepTimeouts[ts::HighPerformanceScheme] = 0;
    });
    auto vm = Load();
    ASSERT_TRUE(vm->DisableSleepMode());

    vm->SetDisableSleepMode(false);
    Finish(vm->OnDisableSleepModeClick());
    EXPECT_EQ(Power().SleepTimeouts.at(ts::HighPerformanceScheme), 900u);
    EXPECT_EQ(Power().SleepTimeouts.at(ts::BalancedScheme), 900u);
    EXPECT_FALSE(vm->DisableSleepMode());

    vm->SetDisableSleepMode(true);
    Finish(vm->OnDisableSleepModeClick());
    EXPECT_EQ(Power().SleepTimeouts.at(ts::HighPerformanceScheme), 0u);
    EXPECT_EQ(Power().SleepTimeouts.at(ts::PowerSaverScheme), 300u);
    EXPECT_TRUE(vm->DisableSleepMode());
}

TEST_F(PowerTest, TheFastStartupToggleWritesBothValuesIntoExistingKeysOnly) {
    struct Case {
        const char* Name;
        std::function<void()> Seed;
        bool Disable;
        std::optional<std::int32_t> Hiberboot;
        std::optional<std::int32_t> ShowHibernate;
        bool Shown;
    };
    const Case cases[] = {
        {"off", [] {}, true, 0, 0, true},
        {"on", [] {}, false, 1, 0, false},
        {"value missing",
         [] { SetRegistry(PowerOptions::PowerKey, PowerOptions::HiberbootEnabledValue, std::nullopt); }, false, 1, 0,
         false},
        // No Power key: nothing created there, the flyout value is still written.
        {"power key missing",
         [] {
             auto entries = StandardRegistry();
             entries.erase(entries.begin());
             SeedRegistry(entries);
         },
         false, std::nullopt, 0, true},
        {"flyout key missing",
         [] {
             auto entries = StandardRegistry();
             entries.erase(entries.begin() + 1);
             SeedRegistry(entries);
         },
         true, 0, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SeedRegistry(StandardRegistry());
        c.Seed();
        auto vm = Load();
        vm->SetDisableHiberboot(c.Disable);
        Finish(vm->OnDisableHiberbootClick());
        EXPECT_EQ(ReadDword(PowerOptions::PowerKey, PowerOptions::HiberbootEnabledValue), c.Hiberboot);
        EXPECT_EQ(ReadDword(PowerOptions::FlyoutMenuSettingsKey, PowerOptions::ShowHibernateOptionValue),
                  c.ShowHibernate);
        EXPECT_EQ(vm->DisableHiberboot(), c.Shown);
        if (!c.Hiberboot) {
            EXPECT_FALSE(
                RegistryKey::Open(RegistryHive::LocalMachine, RegistryView::Registry64, PowerOptions::PowerKey, false));
        }
    }
}

TEST_F(PowerTest, TheGpuSchedulingToggleWritesOneOrTwo) {
    auto vm = Load();
    ASSERT_FALSE(vm->DisableGpuHwSchMode());
    vm->SetDisableGpuHwSchMode(true);
    Finish(vm->OnDisableGpuHwSchModeClick());
    EXPECT_EQ(ReadDword(PowerOptions::GraphicsDriversKey, PowerOptions::HwSchModeValue), 1);
    EXPECT_TRUE(vm->DisableGpuHwSchMode());
    vm->SetDisableGpuHwSchMode(false);
    Finish(vm->OnDisableGpuHwSchModeClick());
    EXPECT_EQ(ReadDword(PowerOptions::GraphicsDriversKey, PowerOptions::HwSchModeValue), 2);
    EXPECT_FALSE(vm->DisableGpuHwSchMode());
}

TEST_F(PowerTest, AToggleWhoseWriteCannotTakeShowsTheRealState) {
    // No GraphicsDrivers key: turning scheduling on writes nothing and the
    // toggle goes back to "off" (scheduling reads as off).
    auto entries = StandardRegistry();
    entries.erase(entries.begin() + 2);
    SeedRegistry(entries);
    auto vm = Load();
    ASSERT_TRUE(vm->DisableGpuHwSchMode());
    vm->SetDisableGpuHwSchMode(false);
    Finish(vm->OnDisableGpuHwSchModeClick());
    EXPECT_TRUE(vm->DisableGpuHwSchMode());
    EXPECT_FALSE(RegistryKey::Open(RegistryHive::LocalMachine, RegistryView::Registry64,
                                   PowerOptions::GraphicsDriversKey, false));
}

TEST_F(PowerTest, ARefusedRegistryWriteIsLoggedAndTheToggleGoesBack) {
    auto vm = Load();
    DenyWriting(PowerOptions::GraphicsDriversKey);
    DenyWriting(PowerOptions::PowerKey);
    const std::size_t gpuBefore = LogLinesWith("Writing the GPU scheduling setting failed");
    const std::size_t fastBefore = LogLinesWith("Writing the Fast Startup setting failed");

    vm->SetDisableGpuHwSchMode(true);
    Finish(vm->OnDisableGpuHwSchModeClick());
    EXPECT_FALSE(vm->DisableGpuHwSchMode());
    EXPECT_EQ(ReadDword(PowerOptions::GraphicsDriversKey, PowerOptions::HwSchModeValue), 2);
    EXPECT_EQ(LogLinesWith("Writing the GPU scheduling setting failed"), gpuBefore + 1);

    // The write stops where it failed: the flyout value stays as it was.
    vm->SetDisableHiberboot(true);
    Finish(vm->OnDisableHiberbootClick());
    EXPECT_FALSE(vm->DisableHiberboot());
    EXPECT_EQ(ReadDword(PowerOptions::PowerKey, PowerOptions::HiberbootEnabledValue), 1);
    EXPECT_EQ(ReadDword(PowerOptions::FlyoutMenuSettingsKey, PowerOptions::ShowHibernateOptionValue), 1);
    EXPECT_EQ(LogLinesWith("Writing the Fast Startup setting failed"), fastBefore + 1);
}

TEST_F(PowerTest, ThePageFileToggleWritesTheSizesShownOrHandsTheFileBack) {
    auto vm = Load();
    ASSERT_FALSE(vm->VirtualMemorySet());
    EXPECT_TRUE(vm->SetRecommendVirtualMemoryInitialSizeText(QStringLiteral("30000")));
    vm->SetVirtualMemorySet(true);
    Finish(vm->OnVirtualMemorySetClick());
    EXPECT_EQ(PagingFiles(), "C:\\pagefile.sys 30000 40960");
    EXPECT_TRUE(vm->VirtualMemorySet());

    vm->SetVirtualMemorySet(false);
    Finish(vm->OnVirtualMemorySetClick());
    EXPECT_EQ(PagingFiles(), "C:\\pagefile.sys 0 0");
    EXPECT_FALSE(vm->VirtualMemorySet());
}

TEST_F(PowerTest, FractionalSizesAreWrittenWholeAndTheToggleReadsBackOn) {
    // 16.25 GiB: 24883.2 and 41472 MB shown.
    auto vm = Load({16 * GiB, GiB / 4});
    EXPECT_DOUBLE_EQ(vm->RecommendVirtualMemoryInitialSize(), 16.2 * 1024 * 1.5);
    EXPECT_EQ(vm->SizeText(vm->RecommendVirtualMemoryInitialSize()), QStringLiteral("24883.2"));
    vm->SetVirtualMemorySet(true);
    Finish(vm->OnVirtualMemorySetClick());
    EXPECT_EQ(PagingFiles(), "C:\\pagefile.sys 24883 41472");
    EXPECT_TRUE(vm->VirtualMemorySet());
}

TEST_F(PowerTest, ARefusedPageFileWriteLeavesTheToggleOff) {
    auto vm = Load();
    DenyWriting(kMemoryKey);
    const std::size_t before = LogLinesWith("设置虚拟内存设置异常,");
    vm->SetVirtualMemorySet(true);
    Finish(vm->OnVirtualMemorySetClick());
    EXPECT_FALSE(vm->VirtualMemorySet());
    EXPECT_EQ(PagingFiles(), "<list>|?:\\pagefile.sys");
    EXPECT_EQ(LogLinesWith("设置虚拟内存设置异常,"), before + 1);
}

TEST_F(PowerTest, SizeBoxesTakeNumbersAndKeepTheirValueOnOtherText) {
    auto vm = Load();
    struct Case {
        const char* Text;
        bool Taken;
        double After;
    };
    for (const Case& c :
         {Case{"30000", true, 30000}, Case{" 42 ", true, 42}, Case{"1234.5", true, 1234.5}, Case{"abc", false, 1234.5},
          Case{"", false, 1234.5}, Case{"12,5", false, 1234.5}, Case{"-5", false, 1234.5}, Case{"inf", false, 1234.5},
          Case{"nan", false, 1234.5}, Case{"0", true, 0}}) {
        EXPECT_EQ(vm->SetRecommendVirtualMemoryMaximumSizeText(QString::fromUtf8(c.Text)), c.Taken) << c.Text;
        EXPECT_EQ(vm->RecommendVirtualMemoryMaximumSize(), c.After) << c.Text;
    }
    EXPECT_EQ(vm->RecommendVirtualMemoryInitialSize(), 24576);
    EXPECT_EQ(PowerViewModel::SizeText(40960), QStringLiteral("40960"));
    EXPECT_EQ(PowerViewModel::SizeText(1234.5), QStringLiteral("1234.5"));
    EXPECT_EQ(PowerViewModel::SizeText(0), QStringLiteral("0"));
}

// Puts the culture of the texts back to English at the end of a test.
struct EnglishAtTheEnd {
    ~EnglishAtTheEnd() { velquist::i18n::Localizer::Current()->SetCulture("en-US"); }
};

TEST(PowerSizeText, ReadsTextWithTheSeparatorsOfTheCulture) {
    struct Case {
        const char* Culture;
        const char* Text;
        std::optional<double> Size;
    };
    const std::optional<double> refused;
    const std::vector<Case> cases{
        {"en-US", "24,576", 24576},
        {"en-US", "24.576", 24.576},
        {"en-US", " 1,234,567.5 ", 1234567.5},
        {"en-US", "1.234.567,5", refused},
        {"en-US", "12,5", refused},
        {"de-DE", "24,576", 24.576},
        {"de-DE", "24.576", 24576},
        {"de-DE", " 1.234.567,5 ", 1234567.5},
        {"de-DE", "1,234,567.5", refused},
        {"de-DE", "1.2", refused},
        {"zh-CN", "24,576", 24576},
        {"zh-CN", "24.576", 24.576},
        {"zh-CN", "40960.5", 40960.5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PowerViewModel::ReadSizeText(QString::fromUtf8(c.Text), QLocale(QString::fromLatin1(c.Culture))),
                  c.Size)
            << c.Culture << " " << c.Text;
    }
    // Refused in every culture: beyond what the registry entry holds, below
    // zero, endless, no number.
    for (const char* culture : {"en-US", "de-DE", "zh-CN"}) {
        const QLocale locale(QString::fromLatin1(culture));
        EXPECT_EQ(PowerViewModel::ReadSizeText(QStringLiteral("4294967295"), locale), 4294967295.0) << culture;
        const QString grouped = locale.toString(4294967296.0, 'f', 0);
        for (const QString& text :
             {grouped, QStringLiteral("4294967296"), QStringLiteral("4294967295") + locale.decimalPoint() + "5",
              QStringLiteral("1e10"), QStringLiteral("-5"), QStringLiteral("-0.5"), QStringLiteral("inf"),
              QStringLiteral("-inf"), QStringLiteral("nan"), QStringLiteral("abc"), QStringLiteral("")}) {
            EXPECT_EQ(PowerViewModel::ReadSizeText(text, locale), refused) << culture << " " << text.toStdString();
        }
    }
}

TEST(PowerSizeText, WhatABoxShowsReadsBackAsTheSameSize) {
    struct Case {
        const char* Culture;
        double Size;
        const char* Shown;
    };
    const std::vector<Case> cases{
        {"en-US", 24576, "24576"},
        {"en-US", 16.2 * 1024 * 1.5, "24883.2"},
        {"en-US", 0.125, "0.13"},
        {"en-US", 4294967295, "4294967295"},
        {"de-DE", 24576, "24576"},
        {"de-DE", 16.2 * 1024 * 1.5, "24883,2"},
        {"de-DE", 1234.5, "1234,5"},
        {"de-DE", 4294967295, "4294967295"},
        {"zh-CN", 16.2 * 1024 * 1.5, "24883.2"},
        {"zh-CN", 40960.25, "40960.25"},
        {"zh-CN", -0.001, "0"},
    };
    for (const Case& c : cases) {
        const QLocale locale(QString::fromLatin1(c.Culture));
        const QString shown = PowerViewModel::SizeText(c.Size, locale);
        EXPECT_EQ(shown, QString::fromLatin1(c.Shown)) << c.Culture << " " << c.Size;
        const std::optional<double> read = PowerViewModel::ReadSizeText(shown, locale);
        ASSERT_TRUE(read) << c.Culture << " " << shown.toStdString();
        EXPECT_EQ(*read, std::round(c.Size * 100) / 100 + 0.0) << c.Culture << " " << shown.toStdString();
        EXPECT_EQ(PowerViewModel::SizeText(*read, locale), shown) << c.Culture;
    }
}

TEST_F(PowerTest, SizeBoxesFollowTheCultureOfTheTexts) {
    const EnglishAtTheEnd english;
    auto vm = Load();
    ASSERT_TRUE(velquist::i18n::Localizer::Current()->SetCulture("de-DE"));
    EXPECT_TRUE(vm->SetRecommendVirtualMemoryMaximumSizeText(QStringLiteral("24,576")));
    EXPECT_EQ(vm->RecommendVirtualMemoryMaximumSize(), 24.576);
    EXPECT_EQ(PowerViewModel::SizeText(vm->RecommendVirtualMemoryMaximumSize()), QStringLiteral("24,58"));
    EXPECT_TRUE(vm->SetRecommendVirtualMemoryMaximumSizeText(QStringLiteral("24.576")));
    EXPECT_EQ(vm->RecommendVirtualMemoryMaximumSize(), 24576);
    EXPECT_FALSE(vm->SetRecommendVirtualMemoryMaximumSizeText(QStringLiteral("4.294.967.296")));
    EXPECT_EQ(vm->RecommendVirtualMemoryMaximumSize(), 24576);

    ASSERT_TRUE(velquist::i18n::Localizer::Current()->SetCulture("zh-CN"));
    EXPECT_TRUE(vm->SetRecommendVirtualMemoryMaximumSizeText(QStringLiteral("24,576.5")));
    EXPECT_EQ(vm->RecommendVirtualMemoryMaximumSize(), 24576.5);
    EXPECT_EQ(PowerViewModel::SizeText(vm->RecommendVirtualMemoryMaximumSize()), QStringLiteral("24576.5"));
}

TEST_F(PowerTest, SizesCountAsUnchangedWhenEqualOrBothNaN) {
    auto vm = Load();
    QSignalSpy changed(vm.get(), &PowerViewModel::RecommendVirtualMemoryInitialSizeChanged);
    vm->SetRecommendVirtualMemoryInitialSize(24576);
    EXPECT_EQ(changed.count(), 0);
    vm->SetRecommendVirtualMemoryInitialSize(std::numeric_limits<double>::quiet_NaN());
    vm->SetRecommendVirtualMemoryInitialSize(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(changed.count(), 1);
    vm->SetRecommendVirtualMemoryInitialSize(1);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(PowerTest, OneClickWithEverythingOnWritesNothing) {
    SetPower([](PowerStandIn& power) {
        power.ActiveScheme = ts::HighPerformanceScheme;
        power.SleepTimeouts[ts::HighPerformanceScheme] = 0;
    });
    SetRegistry(PowerOptions::PowerKey, PowerOptions::HiberbootEnabledValue, Dword(0));
    SetRegistry(PowerOptions::GraphicsDriversKey, PowerOptions::HwSchModeValue, Dword(1));
    SetPagingFiles("C:\\pagefile.sys 24576 40960");
    auto vm = Load();
    ASSERT_EQ(Flags(*vm), "HighPerformance+NoSleep+NoFastStartup+NoGpuScheduling+PageFile");
    const std::string hive = ReadFile(HiveFile()), power = ReadFile(PowerStandIn::File(StandInFolder()));
    Finish(vm->OneClickOptimization());
    EXPECT_EQ(ReadFile(HiveFile()), hive);
    EXPECT_EQ(ReadFile(PowerStandIn::File(StandInFolder())), power);
    EXPECT_EQ(Flags(*vm), "HighPerformance+NoSleep+NoFastStartup+NoGpuScheduling+PageFile");

    // The run reads every option back: a scheme switched behind the page shows.
    SetPower([](PowerStandIn& stored) { stored.SleepTimeouts[ts::BalancedScheme] = 0; });
    const std::string switched = ReadFile(PowerStandIn::File(StandInFolder()));
    Finish(vm->OneClickOptimization());
    EXPECT_EQ(ReadFile(PowerStandIn::File(StandInFolder())), switched);
    EXPECT_EQ(ReadFile(HiveFile()), hive);
    EXPECT_EQ(Flags(*vm), "NoSleep+NoFastStartup+NoGpuScheduling+PageFile");
}

TEST_F(PowerTest, OneClickWithOnlyThePageFileOffWritesOnlyThePageFile) {
    SetPower([](PowerStandIn& power) {
        power.ActiveScheme = ts::HighPerformanceScheme;
        power.SleepTimeouts[ts::HighPerformanceScheme] = 0;
    });
    SetRegistry(PowerOptions::PowerKey, PowerOptions::HiberbootEnabledValue, Dword(0));
    SetRegistry(PowerOptions::GraphicsDriversKey, PowerOptions::HwSchModeValue, Dword(1));
    auto vm = Load();
    ASSERT_EQ(Flags(*vm), "HighPerformance+NoSleep+NoFastStartup+NoGpuScheduling");
    const std::string power = ReadFile(PowerStandIn::File(StandInFolder()));
    const auto flyout = ReadDword(PowerOptions::FlyoutMenuSettingsKey, PowerOptions::ShowHibernateOptionValue);

    Finish(vm->OneClickOptimization());
    EXPECT_EQ(PagingFiles(), "C:\\pagefile.sys 24576 40960");
    EXPECT_EQ(ReadFile(PowerStandIn::File(StandInFolder())), power);
    EXPECT_EQ(ReadDword(PowerOptions::FlyoutMenuSettingsKey, PowerOptions::ShowHibernateOptionValue), flyout);
    EXPECT_EQ(ReadDword(PowerOptions::PowerKey, PowerOptions::HiberbootEnabledValue), 0);
    EXPECT_EQ(ReadDword(PowerOptions::GraphicsDriversKey, PowerOptions::HwSchModeValue), 1);
    EXPECT_EQ(Flags(*vm), "HighPerformance+NoSleep+NoFastStartup+NoGpuScheduling+PageFile");
}

TEST_F(PowerTest, OneClickWithoutAHighPerformanceSchemeAppliesTheOtherFour) {
    SetPower([](PowerStandIn& power) { power.SleepTimeouts.erase(ts::HighPerformanceScheme); });
    auto vm = Load();
    ASSERT_EQ(Flags(*vm), "");
    const std::size_t before = LogLinesWith("Switching the power scheme failed");
    QFuture<void> run = vm->OneClickOptimization();
    // The toggles move at once.
    EXPECT_EQ(Flags(*vm), "HighPerformance+NoSleep+NoFastStartup+NoGpuScheduling+PageFile");
    Finish(run);
    EXPECT_EQ(LogLinesWith("Switching the power scheme failed"), before + 1);
    EXPECT_EQ(Flags(*vm), "NoSleep+NoFastStartup+NoGpuScheduling+PageFile");
    const PowerStandIn stored = Power();
    EXPECT_EQ(stored.ActiveScheme, ts::BalancedScheme);
    EXPECT_EQ(stored.SleepTimeouts.at(ts::BalancedScheme), 0u);
    EXPECT_EQ(ReadDword(PowerOptions::PowerKey, PowerOptions::HiberbootEnabledValue), 0);
    EXPECT_EQ(ReadDword(PowerOptions::FlyoutMenuSettingsKey, PowerOptions::ShowHibernateOptionValue), 0);
    EXPECT_EQ(ReadDword(PowerOptions::GraphicsDriversKey, PowerOptions::HwSchModeValue), 1);
    EXPECT_EQ(PagingFiles(), "C:\\pagefile.sys 24576 40960");
}

TEST_F(PowerTest, ClicksInARowAreAppliedInTheirOrder) {
    SetPower([](PowerStandIn& power) { power.ActiveScheme = ts::PowerSaverScheme; });
    auto vm = Load();
    vm->SetPowerPlanHighPerformance(true);
    vm->PowerPlanHighPerformanceClickCommand()->Execute();
    vm->SetPowerPlanHighPerformance(false);
    vm->PowerPlanHighPerformanceClickCommand()->Execute();
    vm->SetDisableSleepMode(true);
    Finish(vm->OnDisableSleepModeClick());
    EXPECT_EQ(Power().ActiveScheme, ts::BalancedScheme);
    EXPECT_FALSE(vm->PowerPlanHighPerformance());
    EXPECT_EQ(Power().SleepTimeouts.at(ts::BalancedScheme), 0u);
    EXPECT_TRUE(vm->DisableSleepMode());
}

// The page itself.
class PowerViewTest : public PowerTest {
protected:
    void TearDown() override {
        view.reset();
        vm.reset();
        PowerTest::TearDown();
    }
    QQuickItem* Find(const char* name) const {
        const auto found = ts::FindItems(view->Item(), QString::fromLatin1(name));
        return found.isEmpty() ? nullptr : found.front();
    }
    bool Visible(const char* name) const {
        QQuickItem* item = Find(name);
        return item != nullptr && item->isVisible();
    }
    bool Checked(const char* name) const {
        QQuickItem* item = Find(name);
        return item != nullptr && item->property("checked").toBool();
    }

    QQmlEngine engine;
    std::shared_ptr<PowerViewModel> vm;
    std::unique_ptr<velquist::views::PowerView> view;
};

TEST_F(PowerViewTest, TheLoadingLayerThenTheStatesRead) {
    auto pending = Snapshot({8 * GiB, 8 * GiB}, false);
    hwm::HardwareInfoMapper::SetCurrentSnapshot(pending);
    SetRegistry(PowerOptions::GraphicsDriversKey, PowerOptions::HwSchModeValue, Dword(1));
    vm = Make();
    view = std::make_unique<velquist::views::PowerView>(engine, vm);
    view->Item()->setSize({900, 700});
    EXPECT_TRUE(Visible("PowerLoading"));
    EXPECT_EQ(Find("PageViewTitle")->property("text").toString(), QStringLiteral("Power Plan & Virtual Memory"));

    pending->SetIsHardwareInfoLoaded(true);
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsLoading(); }));
    EXPECT_FALSE(Visible("PowerLoading"));
    EXPECT_FALSE(Checked("HighPerformanceSwitch"));
    EXPECT_TRUE(Checked("DisableGpuSchedulingSwitch"));
    EXPECT_EQ(Find("DisableGpuSchedulingSwitch")->property("text").toString(), QStringLiteral("Enabled"));
    EXPECT_EQ(Find("DisableSleepSwitch")->property("text").toString(), QStringLiteral("Disabled"));
    EXPECT_EQ(Find("InitialSizeBox")->property("text").toString(), QStringLiteral("24576"));
    EXPECT_EQ(Find("MaximumSizeBox")->property("text").toString(), QStringLiteral("40960"));
}

TEST_F(PowerViewTest, TheSizeBoxesShowAndReadTheCultureOfTheTexts) {
    const EnglishAtTheEnd english;
    vm = Load({16 * GiB, GiB / 4});
    view = std::make_unique<velquist::views::PowerView>(engine, vm);
    view->Item()->setSize({900, 700});
    QQuickItem* box = Find("InitialSizeBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->property("text").toString(), QStringLiteral("24883.2"));

    ASSERT_TRUE(velquist::i18n::Localizer::Current()->SetCulture("de-DE"));
    EXPECT_EQ(box->property("text").toString(), QStringLiteral("24883,2"));
    EXPECT_EQ(Find("MaximumSizeBox")->property("text").toString(), QStringLiteral("41472"));
    box->setProperty("text", QStringLiteral("30.000,5"));
    QMetaObject::invokeMethod(box, "textEdited");
    EXPECT_EQ(vm->RecommendVirtualMemoryInitialSize(), 30000.5);
    QMetaObject::invokeMethod(box, "editingFinished");
    EXPECT_EQ(box->property("text").toString(), QStringLiteral("30000,5"));
}

TEST_F(PowerViewTest, ASwitchClickAppliesAndABoxKeepsItsValueOnText) {
    vm = Load();
    view = std::make_unique<velquist::views::PowerView>(engine, vm);
    view->Item()->setSize({900, 700});

    QQuickItem* sleep = Find("DisableSleepSwitch");
    ASSERT_NE(sleep, nullptr);
    QMetaObject::invokeMethod(sleep, "clicked");
    EXPECT_TRUE(vm->DisableSleepMode());
    ASSERT_TRUE(WaitUntil([&] { return Power().SleepTimeouts.at(ts::BalancedScheme) == 0; }));
    EXPECT_TRUE(Checked("DisableSleepSwitch"));

    QQuickItem* box = Find("InitialSizeBox");
    ASSERT_NE(box, nullptr);
    box->setProperty("text", QStringLiteral("30000"));
    QMetaObject::invokeMethod(box, "textEdited");
    EXPECT_EQ(vm->RecommendVirtualMemoryInitialSize(), 30000);
    box->setProperty("text", QStringLiteral("30000x"));
    QMetaObject::invokeMethod(box, "textEdited");
    EXPECT_EQ(vm->RecommendVirtualMemoryInitialSize(), 30000);
    QMetaObject::invokeMethod(box, "editingFinished");
    EXPECT_EQ(box->property("text").toString(), QStringLiteral("30000"));

    QMetaObject::invokeMethod(Find("OneClickOptimizationButton"), "clicked");
    ASSERT_TRUE(WaitUntil([&] { return PagingFiles() == "C:\\pagefile.sys 30000 40960"; }));
    ASSERT_TRUE(WaitUntil([&] { return Power().ActiveScheme == ts::HighPerformanceScheme; }));
    EXPECT_TRUE(WaitUntil([&] { return Checked("VirtualMemorySwitch") && Checked("HighPerformanceSwitch"); }));
}

// The one-click button's long caption: on one line beside the title where the
// page is wide (the page of a 1920-wide window), under the title and wrapped,
// but whole, where it is narrow (an 800-wide window).
TEST_F(PowerViewTest, TheOneClickCaptionTakesOneLineWhereThePageHasRoom) {
    vm = Load();
    view = std::make_unique<velquist::views::PowerView>(engine, vm);
    QQuickItem* button = Find("OneClickOptimizationButton");
    ASSERT_NE(button, nullptr);
    auto* caption = button->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(caption, nullptr);
    QQuickItem* title = Find("PageViewTitle");
    QQuickWindow window;
    view->Item()->setParentItem(window.contentItem());
    window.resize(1700, 1000);
    window.show();

    view->Item()->setSize({1650, 1000});
    ASSERT_TRUE(WaitUntil([&] { return caption->property("lineCount").toInt() == 1; }));
    EXPECT_NEAR(button->mapToItem(view->Item(), QPointF(0, 0)).y(), title->mapToItem(view->Item(), QPointF(0, 0)).y(),
                16); // beside the title
    EXPECT_LE(button->mapToItem(view->Item(), QPointF(button->width(), 0)).x(), view->Item()->width());

    view->Item()->setSize({530, 500});
    ASSERT_TRUE(WaitUntil([&] { return caption->property("lineCount").toInt() > 1; }));
    EXPECT_FALSE(caption->property("truncated").toBool());
    EXPECT_LE(caption->property("contentHeight").toReal(), caption->height() + 0.5);
    EXPECT_GE(button->mapToItem(view->Item(), QPointF(0, 0)).y(),
              title->mapToItem(view->Item(), QPointF(0, title->height())).y()); // under the title
    EXPECT_LE(button->mapToItem(view->Item(), QPointF(button->width(), 0)).x(), view->Item()->width());
    view->Item()->setParentItem(nullptr);
}

} // namespace
