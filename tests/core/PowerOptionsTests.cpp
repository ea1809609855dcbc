#include "../platform/ScopedTestState.h"
#include "PowerStandIn.h"
#include "MemoryModules.h"
#include "RegistryStandIn.h"
#include "TestLog.h"

#include "velquist/core/Services/PowerOptions.h"
#include "velquist/platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using velquist::services::PowerOption;
using velquist::services::PowerOptionRequest;
using velquist::services::PowerOptions;
using velquist::services::PowerPlanService;
using velquist::services::VirtualMemoryService;
using velquist::testsupport::PowerStandIn;
using namespace velquist::platform;
namespace ts = velquist::testsupport;

namespace {

using velquist::testsupport::Modules;

constexpr std::uint64_t GiB = 1024ull * 1024 * 1024;

// A value of the power options under HKLM; nullopt removes it (the key stays).
void SetDword(const std::string& key, const std::string& name, std::optional<std::int32_t> value) {
    auto opened = RegistryKey::CreateSubKey(RegistryHive::LocalMachine, RegistryView::Registry64, key);
    ASSERT_TRUE(opened);
    if (value)
        opened->SetValue(name, {RegistryValueKind::DWord, *value});
    else
        opened->DeleteValue(name);
}

std::optional<std::int32_t> ReadDword(const std::string& key, const std::string& name) {
    auto opened = RegistryKey::Open(RegistryHive::LocalMachine, RegistryView::Registry64, key, false);
    if (!opened) return std::nullopt;
    const auto value = opened->GetValue(name);
    if (!value || value->Kind != RegistryValueKind::DWord) return std::nullopt;
    return std::get<std::int32_t>(value->Data);
}

bool KeyExists(const std::string& key) {
    return static_cast<bool>(RegistryKey::Open(RegistryHive::LocalMachine, RegistryView::Registry64, key, false));
}

// A fresh HKLM hive with the page's values: Fast Startup and GPU scheduling
// on (without the Power or GraphicsDrivers key when asked), a page file
// Windows manages.
void SeedRegistry(const std::filesystem::path& standIn, bool powerKey = true, bool graphicsKey = true) {
    std::filesystem::remove(standIn / "registry" / "HKLM.json");
    if (powerKey) SetDword(PowerOptions::PowerKey, PowerOptions::HiberbootEnabledValue, 1);
    SetDword(PowerOptions::FlyoutMenuSettingsKey, PowerOptions::ShowHibernateOptionValue, 1);
    if (graphicsKey) SetDword(PowerOptions::GraphicsDriversKey, PowerOptions::HwSchModeValue, 2);
    auto memory = RegistryKey::CreateSubKey(RegistryHive::LocalMachine, RegistryView::Registry64,
                                            std::string(VirtualMemoryService::MemoryManagementKey));
    ASSERT_TRUE(memory);
    memory->SetValue(std::string(VirtualMemoryService::PagingFilesValue),
                     {RegistryValueKind::MultiString, std::vector<std::string>{"?:\\pagefile.sys"}});
}

std::size_t Lines(const char* marker) { return velquist::testing::LoggedLinesWith(marker).size(); }

// A PC with Fast Startup and GPU scheduling on, the Balanced scheme active.
class PowerOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        velquist::testing::TestProgramFolder();
        SeedRegistry(_standIn.Path());
        PowerStandIn().Write(_standIn.Path());
    }

    vqtest::StandInScope _standIn;
    vqtest::ScopedEnv _systemDrive{"systemdrive", std::string("C:")};
    PowerOptions _options{velquist::logging::GetLogger("PowerOptionsTest"), std::make_shared<PowerPlanService>(nullptr),
                          std::make_shared<VirtualMemoryService>(velquist::logging::GetLogger("VirtualMemoryService"))};
};

TEST_F(PowerOptionsTest, FastStartupAndGpuSchedulingReadOnOnlyForTheirDword) {
    struct Case {
        const char* Name;
        std::function<void()> Seed;
        bool Hiberboot;
        bool GpuScheduling;
    };
    const auto standIn = _standIn.Path();
    const Case cases[] = {
        {"standard", [] {}, true, true},
        {"hiberboot 0", [] { SetDword(PowerOptions::PowerKey, PowerOptions::HiberbootEnabledValue, 0); }, false, true},
        {"hiberboot missing",
         [] { SetDword(PowerOptions::PowerKey, PowerOptions::HiberbootEnabledValue, std::nullopt); }, false, true},
        {"hiberboot as text",
         [] {
             auto key = RegistryKey::CreateSubKey(RegistryHive::LocalMachine, RegistryView::Registry64,
                                                  PowerOptions::PowerKey);
             key->SetValue(PowerOptions::HiberbootEnabledValue, {RegistryValueKind::String, std::string("1")});
         },
         false, true},
        {"scheduling 1", [] { SetDword(PowerOptions::GraphicsDriversKey, PowerOptions::HwSchModeValue, 1); }, true,
         false},
        {"no keys", [standIn] { SeedRegistry(standIn, false, false); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SeedRegistry(standIn);
        c.Seed();
        EXPECT_EQ(PowerOptions::IsHiberbootEnabled(), c.Hiberboot);
        EXPECT_EQ(PowerOptions::IsGpuHwSchModeEnabled(), c.GpuScheduling);
    }
}

TEST_F(PowerOptionsTest, WritesGoIntoExistingKeysOnly) {
    EXPECT_TRUE(PowerOptions::SetHiberbootEnabled(true));
    EXPECT_EQ(ReadDword(PowerOptions::PowerKey, PowerOptions::HiberbootEnabledValue), 0);
    EXPECT_EQ(ReadDword(PowerOptions::FlyoutMenuSettingsKey, PowerOptions::ShowHibernateOptionValue), 0);
    EXPECT_TRUE(PowerOptions::SetHiberbootEnabled(false));
    EXPECT_EQ(ReadDword(PowerOptions::PowerKey, PowerOptions::HiberbootEnabledValue), 1);
    EXPECT_EQ(ReadDword(PowerOptions::FlyoutMenuSettingsKey, PowerOptions::ShowHibernateOptionValue), 0);
    EXPECT_TRUE(PowerOptions::SetGpuHwSchMode(true));
    EXPECT_EQ(ReadDword(PowerOptions::GraphicsDriversKey, PowerOptions::HwSchModeValue), 1);
    EXPECT_TRUE(PowerOptions::SetGpuHwSchMode(false));
    EXPECT_EQ(ReadDword(PowerOptions::GraphicsDriversKey, PowerOptions::HwSchModeValue), 2);

    // Without their keys: nothing is created, the flyout value is still written.
    SeedRegistry(_standIn.Path(), false, false);
    EXPECT_TRUE(PowerOptions::SetHiberbootEnabled(true));
    EXPECT_TRUE(PowerOptions::SetGpuHwSchMode(true));
    EXPECT_FALSE(KeyExists(PowerOptions::PowerKey));
    EXPECT_FALSE(KeyExists(PowerOptions::GraphicsDriversKey));
    EXPECT_EQ(ReadDword(PowerOptions::FlyoutMenuSettingsKey, PowerOptions::ShowHibernateOptionValue), 0);
}

TEST_F(PowerOptionsTest, ARefusedWriteStopsThereAndGivesFalse) {
    ts::DenyRegistryWriting(_standIn.Path(), PowerOptions::PowerKey);
    ts::DenyRegistryWriting(_standIn.Path(), PowerOptions::GraphicsDriversKey);
    EXPECT_FALSE(PowerOptions::SetHiberbootEnabled(true));
    EXPECT_EQ(ReadDword(PowerOptions::PowerKey, PowerOptions::HiberbootEnabledValue), 1);
    EXPECT_EQ(ReadDword(PowerOptions::FlyoutMenuSettingsKey, PowerOptions::ShowHibernateOptionValue), 1);
    EXPECT_FALSE(PowerOptions::SetGpuHwSchMode(true));
    EXPECT_EQ(ReadDword(PowerOptions::GraphicsDriversKey, PowerOptions::HwSchModeValue), 2);
}

TEST_F(PowerOptionsTest, TheStartUpReadGivesTheSizesAndStopsAtAFailingPowerCall) {
    auto read = _options.ReadAtStartup(Modules({8 * GiB, 8 * GiB}));
    EXPECT_EQ(read.Sizes.first, 24576);
    EXPECT_EQ(read.Sizes.second, 40960);
    EXPECT_EQ(read.State.PowerPlanHighPerformance, false);
    EXPECT_EQ(read.State.DisableSleepMode, false);
    EXPECT_EQ(read.State.DisableHiberboot, false);
    EXPECT_EQ(read.State.DisableGpuHwSchMode, false);
    EXPECT_EQ(read.State.VirtualMemorySet, false);

    PowerStandIn power;
    power.ActiveScheme = ts::HighPerformanceScheme;
    power.Failures["PowerReadACValueIndex"] = 5;
    power.Write(_standIn.Path());
    const std::size_t before = Lines("Reading the power settings failed");
    read = _options.ReadAtStartup(Modules({16 * GiB, 16 * GiB}));
    EXPECT_EQ(Lines("Reading the power settings failed"), before + 1);
    EXPECT_EQ(read.Sizes.first, 32768);
    EXPECT_EQ(read.Sizes.second, 32768);
    EXPECT_EQ(read.State.PowerPlanHighPerformance, true);
    EXPECT_FALSE(read.State.DisableSleepMode.has_value());
    EXPECT_FALSE(read.State.DisableHiberboot.has_value());
    EXPECT_FALSE(read.State.DisableGpuHwSchMode.has_value());
    EXPECT_FALSE(read.State.VirtualMemorySet.has_value());
}

TEST_F(PowerOptionsTest, ApplyingGoesOnPastAFailureAndReadsBackWhatTheSystemHolds) {
    PowerStandIn power;
    power.SleepTimeouts.erase(ts::HighPerformanceScheme); // no High performance scheme
    power.Write(_standIn.Path());
    const std::size_t before = Lines("Switching the power scheme failed");
    std::vector<PowerOptionRequest> requests;
    for (PowerOption which : {PowerOption::HighPerformance, PowerOption::Sleep, PowerOption::Hiberboot,
                              PowerOption::GpuScheduling, PowerOption::VirtualMemory})
        requests.push_back({which, true, 24576, 40960});

    // Read back only: nothing written.
    auto state = _options.ApplyAndReadBack({}, {requests[0], requests[2]});
    EXPECT_EQ(state.PowerPlanHighPerformance, false);
    EXPECT_EQ(state.DisableHiberboot, false);
    EXPECT_FALSE(state.DisableSleepMode.has_value());
    EXPECT_EQ(ReadDword(PowerOptions::PowerKey, PowerOptions::HiberbootEnabledValue), 1);

    state = _options.ApplyAndReadBack(requests, requests);
    EXPECT_EQ(Lines("Switching the power scheme failed"), before + 1);
    EXPECT_EQ(state.PowerPlanHighPerformance, false);
    EXPECT_EQ(state.DisableSleepMode, true);
    EXPECT_EQ(state.DisableHiberboot, true);
    EXPECT_EQ(state.DisableGpuHwSchMode, true);
    EXPECT_EQ(state.VirtualMemorySet, true);
    const PowerStandIn stored = PowerStandIn::Read(_standIn.Path());
    EXPECT_EQ(stored.ActiveScheme, ts::BalancedScheme);
    EXPECT_EQ(stored.SleepTimeouts.at(ts::BalancedScheme), 0u);

    // Switched back: sleep after 15 minutes, the page file to Windows.
    requests[1].Flag = false;
    requests[4].Flag = false;
    state = _options.ApplyAndReadBack({requests[1], requests[4]}, {requests[1], requests[4]});
    EXPECT_EQ(PowerStandIn::Read(_standIn.Path()).SleepTimeouts.at(ts::BalancedScheme),
              PowerOptions::DefaultStandbyIdleSeconds);
    EXPECT_EQ(state.DisableSleepMode, false);
    EXPECT_EQ(state.VirtualMemorySet, false);
}

} // namespace
