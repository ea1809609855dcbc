#include "../platform/ScopedTestState.h"
#include "PowerStandIn.h"

#include "velquist/core/Services/PowerPlanService.h"
#include "velquist/platform/Errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using velquist::platform::Guid;
using velquist::platform::NativeError;
using velquist::services::PowerPlanService;
using velquist::testsupport::PowerStandIn;
namespace ts = velquist::testsupport;

namespace {

class PowerPlanServiceTest : public ::testing::Test {
protected:
    PowerStandIn Stored() const { return PowerStandIn::Read(_standIn.Path()); }

    // The message and code of the error the call throws; "<none>" when it does not.
    static std::pair<std::string, long> ErrorOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const NativeError& e) {
            return {e.what(), e.NativeErrorCode()};
        }
        return {"<none>", 0};
    }

    vqtest::StandInScope _standIn;
    PowerPlanService _service{nullptr};
};

TEST_F(PowerPlanServiceTest, TheFourGuidsAreTheStandardWindowsOnes) {
    EXPECT_EQ(PowerPlanService::GUID_HIGH_PERFORMANCE.ToString(), ts::HighPerformanceScheme);
    EXPECT_EQ(PowerPlanService::GUID_BALANCED.ToString(), ts::BalancedScheme);
    EXPECT_EQ(PowerPlanService::GUID_SLEEP_SUBGROUP.ToString(), ts::SleepSubGroup);
    EXPECT_EQ(PowerPlanService::GUID_STANDBY_IDLE.ToString(), ts::StandbyIdle);
    EXPECT_THROW(PowerPlanService::ParseGuid("balanced"), velquist::platform::ArgumentError);
}

TEST_F(PowerPlanServiceTest, SwitchesTheActiveScheme) {
    PowerStandIn seed;
    seed.ActiveScheme = ts::PowerSaverScheme;
    seed.Write(_standIn.Path());
    EXPECT_EQ(_service.GetActivePowerScheme().ToString(), ts::PowerSaverScheme);
    _service.SetPowerScheme(PowerPlanService::GUID_HIGH_PERFORMANCE);
    EXPECT_EQ(_service.GetActivePowerScheme(), PowerPlanService::GUID_HIGH_PERFORMANCE);
    EXPECT_EQ(Stored().ActiveScheme, ts::HighPerformanceScheme);
}

TEST_F(PowerPlanServiceTest, ValuesAreThoseOfTheActiveScheme) {
    PowerStandIn seed;
    seed.ActiveScheme = ts::HighPerformanceScheme;
    seed.SleepTimeouts = {{ts::BalancedScheme, 900}, {ts::HighPerformanceScheme, 0}};
    seed.Write(_standIn.Path());
    EXPECT_EQ(_service.GetPowerValue(PowerPlanService::GUID_SLEEP_SUBGROUP, PowerPlanService::GUID_STANDBY_IDLE), 0u);

    _service.SetPowerValue(PowerPlanService::GUID_SLEEP_SUBGROUP, PowerPlanService::GUID_STANDBY_IDLE, 900);
    EXPECT_EQ(_service.GetPowerValue(PowerPlanService::GUID_SLEEP_SUBGROUP, PowerPlanService::GUID_STANDBY_IDLE), 900u);
    const PowerStandIn stored = Stored();
    EXPECT_EQ(stored.SleepTimeouts.at(ts::HighPerformanceScheme), 900u);
    EXPECT_EQ(stored.SleepTimeouts.at(ts::BalancedScheme), 900u);
    EXPECT_EQ(stored.ActiveScheme, ts::HighPerformanceScheme);
}

TEST_F(PowerPlanServiceTest, FailuresCarryTheirMessageAndTheSystemCode) {
    const auto sleep = PowerPlanService::GUID_SLEEP_SUBGROUP;
    const auto idle = PowerPlanService::GUID_STANDBY_IDLE;
    struct Case {
        const char* Failing;
        std::function<void(const PowerPlanService&)> Call;
        const char* Message;
    };
    const Case cases[] = {
        {"PowerGetActiveScheme", [](const PowerPlanService& s) { s.GetActivePowerScheme(); }, "无法获取当前电源方案"},
        {"PowerSetActiveScheme", [](const PowerPlanService& s) { s.SetPowerScheme(PowerPlanService::GUID_BALANCED); },
         "设置电源方案失败"},
        {"PowerReadACValueIndex", [&](const PowerPlanService& s) { s.GetPowerValue(sleep, idle); }, "读取交流设置失败"},
        {"PowerWriteACValueIndex", [&](const PowerPlanService& s) { s.SetPowerValue(sleep, idle, 0); },
         "写入交流设置失败"},
        // The active scheme is read first: its failure is the one reported.
        {"PowerGetActiveScheme", [&](const PowerPlanService& s) { s.GetPowerValue(sleep, idle); },
         "无法获取当前电源方案"},
        {"PowerGetActiveScheme", [&](const PowerPlanService& s) { s.SetPowerValue(sleep, idle, 0); },
         "无法获取当前电源方案"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Failing) + " / " + c.Message);
        PowerStandIn seed;
        seed.Failures[c.Failing] = 31;
        seed.Write(_standIn.Path());
        const auto [message, code] = ErrorOf([&] { c.Call(_service); });
        EXPECT_EQ(message, c.Message);
        EXPECT_EQ(code, 31);
        EXPECT_EQ(Stored().SleepTimeouts.at(ts::BalancedScheme), 900u);
    }
}

TEST_F(PowerPlanServiceTest, AWrittenValueStandsWhenTheReactivationFails) {
    PowerStandIn seed;
    seed.Failures["PowerSetActiveScheme"] = 5;
    seed.Write(_standIn.Path());
    EXPECT_NO_THROW(
        _service.SetPowerValue(PowerPlanService::GUID_SLEEP_SUBGROUP, PowerPlanService::GUID_STANDBY_IDLE, 0));
    EXPECT_EQ(Stored().SleepTimeouts.at(ts::BalancedScheme), 0u);
}

TEST_F(PowerPlanServiceTest, AMissingSchemeCannotBeActivated) {
    PowerStandIn seed;
    seed.SleepTimeouts = {{ts::BalancedScheme, 900}};
    seed.Write(_standIn.Path());
    const auto [message, code] = ErrorOf([&] { _service.SetPowerScheme(PowerPlanService::GUID_HIGH_PERFORMANCE); });
    EXPECT_EQ(message, "设置电源方案失败");
    EXPECT_NE(code, 0);
    EXPECT_EQ(_service.GetActivePowerScheme(), PowerPlanService::GUID_BALANCED);
}

} // namespace
