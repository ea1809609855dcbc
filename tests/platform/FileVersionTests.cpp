#include "ScopedTestState.h"

#include "velquist/platform/Errors.h"
#include "velquist/platform/FileVersion.h"
#include "velquist/platform/KnownFolders.h"
#include "velquist/platform/WindowsPath.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace velquist::platform;
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// The libraries built beside the test binary with version resources of their own.
fs::path Helper(const char* name) { return ProgramFolder() / name; }

TEST(FileVersionTest, VersionTextIsTheStringNotTheNumbers) {
    // Its numeric block says 2.1.10.196, its string "2, 1, 10, 196".
    EXPECT_EQ(FileVersionText(Helper(VELQUIST_VERSIONED_DLL)), std::optional<std::string>("2, 1, 10, 196"));
}

TEST(FileVersionTest, FirstTranslationComesBeforeUsEnglish) {
    // Chinese (0804, Unicode) is listed; an English table says "9.9.9.9".
    EXPECT_EQ(FileVersionText(Helper(VELQUIST_TRANSLATED_DLL)), std::optional<std::string>("2.1.10.196"));
}

TEST(FileVersionTest, UsEnglishTablesAreTheFallback) {
    // Lists German (0407, 1252) but only has a U.S. English Latin-1 table.
    EXPECT_EQ(FileVersionText(Helper(VELQUIST_FALLBACK_DLL)), std::optional<std::string>("1.0.0.7"));
}

TEST(FileVersionTest, NoVersionTextGivesNothing) {
    // A version resource without a FileVersion string.
    EXPECT_EQ(FileVersionText(Helper(VELQUIST_UNLABELLED_DLL)), std::nullopt);
    // An executable without any version resource.
    EXPECT_EQ(FileVersionText(Helper(VELQUIST_TEST_CHILD_NAME)), std::nullopt);
    // Not an executable image at all.
    vqtest::TempDir dir;
    vqtest::WriteText(dir.Path() / "notes.dll", "not an image");
    EXPECT_EQ(FileVersionText(dir.Path() / "notes.dll"), std::nullopt);
}

TEST(FileVersionTest, SystemLibraryHasAVersionText) {
    const auto text = FileVersionText(FromWindowsPath(WindowsSystemDirectoryText() + "\\kernel32.dll"));
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->empty());
}

TEST(FileVersionTest, MissingFileOrFolderIsFileNotFound) {
    vqtest::TempDir dir;
    EXPECT_THROW(FileVersionText(dir.Path() / "missing.dll"), FileNotFoundError);
    EXPECT_THROW(FileVersionText(dir.Path() / "missing" / "x.dll"), FileNotFoundError);
    EXPECT_THROW(FileVersionText(dir.Path()), FileNotFoundError);
}
#else
class FileVersionTest : public ::testing::Test {
protected:
    vqtest::StandInScope _standIn;

    fs::path Put(const std::string& windowsPath) {
        const fs::path file = FromWindowsPath(windowsPath);
        vqtest::WriteText(file, "MZ");
        return file;
    }
    void Table(const std::string& json) { vqtest::WriteText(_standIn.Path() / "file-versions.json", json); }
};

TEST_F(FileVersionTest, TextComesFromTheTableByWindowsPath) {
    const fs::path sdk = Put("C:\\Program Files (x86)\\MindVision\\SDK\\MVCAMSDK.dll");
    const fs::path old = Put("D:\\Program Files (x86)\\MindVision\\SDK\\MVCAMSDK.dll");
    const fs::path bare = Put("C:\\Windows\\system32\\bare.dll");
    const fs::path unlisted = Put("C:\\Windows\\system32\\unlisted.dll");
    Table(R"({
        "c:\\program files (x86)\\mindvision\\sdk\\mvcamsdk.DLL": "2.1.10.196",
        "D:/Program Files (x86)/MindVision/SDK/MVCAMSDK.dll": "2, 1, 10, 195",
        "C:\\Windows\\system32\\bare.dll": null
    })");
    EXPECT_EQ(FileVersionText(sdk), std::optional<std::string>("2.1.10.196"));
    EXPECT_EQ(FileVersionText(old), std::optional<std::string>("2, 1, 10, 195"));
    EXPECT_EQ(FileVersionText(bare), std::nullopt);
    EXPECT_EQ(FileVersionText(unlisted), std::nullopt);
    // The same file reached through another spelling of its path.
    EXPECT_EQ(FileVersionText(FromWindowsPath("C:\\PROGRAM FILES (X86)\\MindVision\\sdk\\mvcamsdk.dll")),
              std::optional<std::string>("2.1.10.196"));
    EXPECT_EQ(FileVersionText(sdk.parent_path() / "." / ".." / "SDK" / "MVCAMSDK.dll"),
              std::optional<std::string>("2.1.10.196"));
}

TEST_F(FileVersionTest, WithoutTableOrOutsideTheDrivesThereIsNoText) {
    const fs::path sdk = Put("C:\\x.dll");
    EXPECT_EQ(FileVersionText(sdk), std::nullopt);
    Table(R"({"C:\\x.dll": "1.0"})");
    EXPECT_EQ(FileVersionText(sdk), std::optional<std::string>("1.0"));
    // A Linux file outside the stand-in drives has no version resource.
    vqtest::WriteText(_standIn.Path() / "x.dll", "MZ");
    EXPECT_EQ(FileVersionText(_standIn.Path() / "x.dll"), std::nullopt);
}

TEST_F(FileVersionTest, MissingFileOrFolderIsFileNotFound) {
    Table(R"({"C:\\gone.dll": "1.0", "C:\\folder": "1.0"})");
    EXPECT_THROW(FileVersionText(FromWindowsPath("C:\\gone.dll")), FileNotFoundError);
    fs::create_directories(FromWindowsPath("C:\\folder"));
    EXPECT_THROW(FileVersionText(FromWindowsPath("C:\\folder")), FileNotFoundError);
    const fs::path file = Put("C:\\file.dll");
    EXPECT_THROW(FileVersionText(file / "below.dll"), FileNotFoundError);
}

TEST_F(FileVersionTest, UnreadableEntryFailsTheRead) {
    const fs::path file = Put("C:\\SDK\\lib.dll");
    Table(R"({"C:\\SDK\\lib.dll": {"Readable": false}})");
    try {
        FileVersionText(file);
        ADD_FAILURE() << "the read did not fail";
    } catch (const NativeError& e) {
        EXPECT_EQ(e.NativeErrorCode(), EIO);
    }
}

TEST_F(FileVersionTest, MalformedTableIsAnError) {
    const fs::path file = Put("C:\\lib.dll");
    for (const char* table : {"{", "[]", R"({"C:\\lib.dll": 2})", R"({"C:\\lib.dll": {"Readable": true}})"}) {
        Table(table);
        EXPECT_THROW(FileVersionText(file), NativeError) << table;
    }
    // Another file's entry being malformed is no concern of this one.
    Table(R"({"C:\\other.dll": 2})");
    EXPECT_EQ(FileVersionText(file), std::nullopt);
}
#endif

} // namespace
