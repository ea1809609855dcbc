#include "ScopedTestState.h"

#include "velquist/platform/Environment.h"

#include <gtest/gtest.h>

namespace vp = velquist::platform;

namespace {

TEST(EnvironmentTest, VariablesAreReadAsSet) {
    vqtest::ScopedEnv set("VQ_TEST_VALUE", "some value \xC3\xA9");
    vqtest::ScopedEnv unset("VQ_TEST_UNSET", std::nullopt);
    EXPECT_EQ(vp::GetEnvironmentVariable("VQ_TEST_VALUE"), "some value \xC3\xA9");
    EXPECT_EQ(vp::GetEnvironmentVariable("VQ_TEST_UNSET"), std::nullopt);
    EXPECT_EQ(vp::GetEnvironmentVariable(""), std::nullopt);
    EXPECT_EQ(vp::GetEnvironmentVariable("A=B"), std::nullopt);
}

TEST(EnvironmentTest, PercentReferencesAreExpanded) {
    vqtest::ScopedEnv a("VQ_A", "alpha");
    vqtest::ScopedEnv b("VQ_B", "C:\\b");
    vqtest::ScopedEnv none("VQ_NONE", std::nullopt);
    const std::pair<std::string, std::string> cases[] = {
        {"%VQ_A%", "alpha"},
        {"x%VQ_A%y%VQ_B%z", "xalphayC:\\bz"},
        {"%VQ_NONE%\\dir", "%VQ_NONE%\\dir"},
        {"%VQ_NONE%VQ_A%", "%VQ_NONE%VQ_A%"},
        {"%VQ_NONE%%VQ_A%", "%VQ_NONE%alpha"},
        {"100% sure", "100% sure"},
        {"%%", "%%"},
        {"no references", "no references"},
        {"", ""},
        {"%VQ_A", "%VQ_A"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(vp::ExpandEnvironmentVariables(text), expected) << text;
}

TEST(EnvironmentTest, SystemDriveRoot) {
#ifdef _WIN32
    {
        vqtest::ScopedEnv drive("SystemDrive", "D:");
        EXPECT_EQ(vp::SystemDriveRoot(), std::filesystem::path("D:\\"));
    }
    vqtest::ScopedEnv drive("SystemDrive", std::nullopt);
    EXPECT_EQ(vp::SystemDriveRoot(), std::filesystem::path("C:\\"));
#else
    EXPECT_EQ(vp::SystemDriveRoot(), std::filesystem::path("/"));
#endif
}

} // namespace
