#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "velquist/platform/FileTimes.h"

namespace fs = std::filesystem;
using velquist::platform::FileCreationTime;

namespace {

class FileTimesTest : public testing::Test {
protected:
    void SetUp() override {
        _folder = fs::temp_directory_path() /
                  ("velquist-times-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(_folder);
        fs::create_directories(_folder);
    }
    void TearDown() override { fs::remove_all(_folder); }
    fs::path _folder;
};

TEST_F(FileTimesTest, ANewFileWasCreatedAboutNowAndAMissingOneHasNoTime) {
    const fs::path file = _folder / "client.exe";
    std::ofstream(file) << "MZ";
    const auto now = std::chrono::system_clock::now();
    const auto created = FileCreationTime(file);
    ASSERT_TRUE(created.has_value());
    EXPECT_LT(std::chrono::abs(*created - now), std::chrono::minutes(5));
    EXPECT_FALSE(FileCreationTime(_folder / "missing.exe").has_value());
}

#ifndef _WIN32
// The stand-in's creation time is the modification time, which tests set.
TEST_F(FileTimesTest, TheStandInTakesTheModificationTime) {
    const fs::path older = _folder / "older.exe";
    const fs::path newer = _folder / "newer.exe";
    std::ofstream(older) << "MZ";
    std::ofstream(newer) << "MZ";
    fs::last_write_time(older, fs::file_time_type::clock::now() - std::chrono::hours(24));
    fs::last_write_time(newer, fs::file_time_type::clock::now() - std::chrono::hours(1));
    ASSERT_TRUE(FileCreationTime(older) && FileCreationTime(newer));
    EXPECT_LT(*FileCreationTime(older), *FileCreationTime(newer));
    EXPECT_LT(std::chrono::abs(*FileCreationTime(older) - (std::chrono::system_clock::now() - std::chrono::hours(24))),
              std::chrono::minutes(5));
}
#endif

} // namespace
