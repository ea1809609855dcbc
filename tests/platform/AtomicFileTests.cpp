#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "velquist/platform/AtomicFile.h"
#include "velquist/platform/Errors.h"

namespace fs = std::filesystem;
using velquist::platform::WriteFileAtomically;

namespace {

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class AtomicFileTest : public testing::Test {
protected:
    void SetUp() override {
        _folder = fs::temp_directory_path() /
                  ("velquist-atomic-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(_folder);
        fs::create_directories(_folder);
    }
    void TearDown() override { fs::remove_all(_folder); }
    int FilesIn() const {
        int count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(_folder)) ++count;
        return count;
    }
    fs::path _folder;
};

TEST_F(AtomicFileTest, CreatesAndReplacesTheWholeFileLeavingNothingElse) {
    const fs::path file = _folder / "settings.txt";
    WriteFileAtomically(file, "a=1\r\nb=2\r\n");
    EXPECT_EQ(Read(file), "a=1\r\nb=2\r\n");
    WriteFileAtomically(file, "c");
    EXPECT_EQ(Read(file), "c");
    WriteFileAtomically(file, "");
    EXPECT_EQ(Read(file), "");
    EXPECT_EQ(FilesIn(), 1);
}

// A target that cannot be replaced (a folder stands at its name): the call
// fails with the system's code, and no temporary file stays behind.
TEST_F(AtomicFileTest, AFailedReplaceKeepsWhatWasThereAndCleansUp) {
    const fs::path blocked = _folder / "blocked";
    fs::create_directories(blocked / "inside");
    try {
        WriteFileAtomically(blocked, "new");
        ADD_FAILURE() << "replacing a folder succeeded";
    } catch (const velquist::platform::NativeError& e) {
        EXPECT_NE(e.NativeErrorCode(), 0);
    }
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
    EXPECT_EQ(FilesIn(), 1);

    // A folder that does not exist: nothing to create the new file in.
    EXPECT_THROW(WriteFileAtomically(_folder / "missing" / "file", "x"), velquist::platform::NativeError);
    EXPECT_EQ(FilesIn(), 1);
}

#ifndef _WIN32
TEST_F(AtomicFileTest, TheNewFileHasTheModeAskedForWhateverTheUmask) {
    const fs::path file = _folder / "engine.conf";
    const mode_t old = ::umask(0);
    WriteFileAtomically(file, "secret", {0600});
    ::umask(old);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    WriteFileAtomically(file, "again"); // no mode given: the replaced file's
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    WriteFileAtomically(file, "public", {0644});
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}
#endif

} // namespace
