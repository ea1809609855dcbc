#include "../platform/ScopedTestState.h"

#include "velquist/core/Services/SmartAppControlPolicy.h"
#include "velquist/core/Utils/RegistryUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

using velquist::services::SmartAppControlPolicy;
using velquist::utils::RegistryUtil;

namespace {

constexpr auto Hive = velquist::platform::RegistryHive::LocalMachine;
constexpr auto View64 = velquist::platform::RegistryView::Registry64;

void SeedDword(std::int32_t value) {
    RegistryUtil::SetDword(Hive, SmartAppControlPolicy::PolicyKey, SmartAppControlPolicy::PolicyValue, value, View64);
}

class SmartAppControlPolicyTest : public ::testing::Test {
protected:
    vqtest::StandInScope _standIn;
};

TEST_F(SmartAppControlPolicyTest, OnlyADwordIsAState) {
    struct Case {
        const char* Name;
        std::function<void()> Seed;
        std::optional<int> State;
    };
    const Case cases[] = {
        {"absent", [] {}, std::nullopt},
        {"off", [] { SeedDword(0); }, 0},
        {"on", [] { SeedDword(1); }, 1},
        {"evaluation", [] { SeedDword(2); }, 2},
        {"unknown number", [] { SeedDword(7); }, 7},
        {"text",
         [] {
             RegistryUtil::SetString(Hive, SmartAppControlPolicy::PolicyKey, SmartAppControlPolicy::PolicyValue, "1",
                                     View64);
         },
         std::nullopt},
        {"qword",
         [] {
             RegistryUtil::SetQword(Hive, SmartAppControlPolicy::PolicyKey, SmartAppControlPolicy::PolicyValue, 1,
                                    View64);
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(_standIn.Path() / "registry" / "HKLM.json");
        c.Seed();
        EXPECT_EQ(SmartAppControlPolicy::ReadState(), c.State);
    }
}

TEST_F(SmartAppControlPolicyTest, AWriteCreatesTheKeyAndAFailedOneThrows) {
    SmartAppControlPolicy::WriteState(2);
    EXPECT_EQ(SmartAppControlPolicy::ReadState(), 2);
    SmartAppControlPolicy::WriteState(0);
    EXPECT_EQ(SmartAppControlPolicy::ReadState(), 0);

    // The stand-in's registry folder as a plain file: every write fails.
    const auto folder = _standIn.Path() / "registry";
    std::filesystem::rename(folder, _standIn.Path() / "registry.aside");
    std::ofstream(folder) << "not a folder";
    EXPECT_ANY_THROW(SmartAppControlPolicy::WriteState(1));
    std::filesystem::remove(folder);
    std::filesystem::rename(_standIn.Path() / "registry.aside", folder);
    EXPECT_EQ(SmartAppControlPolicy::ReadState(), 0);
}

} // namespace
