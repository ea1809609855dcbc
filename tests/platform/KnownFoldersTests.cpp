#include "ScopedTestState.h"

#include "velquist/platform/KnownFolders.h"

#include <gtest/gtest.h>

using namespace velquist::platform;
namespace fs = std::filesystem;

namespace {

TEST(KnownFoldersTest, ProgramFolderHoldsTheRunningProgram) {
#ifdef _WIN32
    EXPECT_TRUE(fs::exists(ProgramFolder() / "platform_tests.exe")) << ProgramFolder();
#else
    EXPECT_TRUE(fs::exists(ProgramFolder() / "platform_tests")) << ProgramFolder();
#endif
}

#ifdef _WIN32
TEST(KnownFoldersTest, SystemFoldersExist) {
    EXPECT_TRUE(fs::is_directory(RoamingAppDataFolder())) << RoamingAppDataFolder();
    EXPECT_TRUE(RoamingAppDataFolder().is_absolute());
    EXPECT_TRUE(fs::is_directory(TempFolder())) << TempFolder();
    EXPECT_TRUE(fs::exists(SystemDirectory() / "kernel32.dll")) << SystemDirectory();
}
#else
TEST(KnownFoldersTest, RoamingAppDataFollowsXdgThenHome) {
    vqtest::ScopedEnv home("HOME", "/home/someone");
    {
        vqtest::ScopedEnv xdg("XDG_CONFIG_HOME", "/elsewhere/config");
        EXPECT_EQ(RoamingAppDataFolder(), fs::path("/elsewhere/config"));
    }
    {
        vqtest::ScopedEnv xdg("XDG_CONFIG_HOME", "relative/config"); // not valid: ignored
        EXPECT_EQ(RoamingAppDataFolder(), fs::path("/home/someone/.config"));
    }
    vqtest::ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(RoamingAppDataFolder(), fs::path("/home/someone/.config"));
}

TEST(KnownFoldersTest, TempFolderFollowsTmpdir) {
    {
        vqtest::ScopedEnv tmp("TMPDIR", "/var/tmp/x");
        EXPECT_EQ(TempFolder(), fs::path("/var/tmp/x"));
    }
    vqtest::ScopedEnv tmp("TMPDIR", std::nullopt);
    EXPECT_EQ(TempFolder(), fs::path("/tmp"));
}

TEST(KnownFoldersTest, SystemDirectoryLivesInTheStandInFolder) {
    vqtest::StandInScope standIn;
    EXPECT_EQ(SystemDirectory(), standIn.Path() / "System32");
    vqtest::ScopedEnv noDir("VELQUIST_STANDIN_DIR", std::nullopt);
    vqtest::ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(SystemDirectory(), fs::path("/home/someone/.local/state/velquist-standin/System32"));
}
#endif

} // namespace
