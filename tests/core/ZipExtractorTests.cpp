#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "TestLog.h"
#include "velquist/core/Utils/ZipExtractor.h"

namespace {
namespace fs = std::filesystem;
using velquist::utils::ExtractZipArchive;
using velquist::utils::IsSafeZipEntryName;
using velquist::utils::TryExtractZipArchive;
using velquist::utils::ZipExtractionError;

struct Entry {
    std::string Name;
    std::string Data;
    bool Symlink = false;
    std::time_t Time = 0;
};

// Writes a ZIP archive through libzip with the names exactly as given.
void WriteArchive(const fs::path& file, const std::vector<Entry>& entries, bool stored = false) {
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr) << error;
    for (const auto& entry : entries) {
        const bool directory = !entry.Name.empty() && entry.Name.back() == '/';
        zip_int64_t index = 0;
        if (directory) {
            index = zip_dir_add(archive, entry.Name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            zip_source_t* source = zip_source_buffer(archive, entry.Data.data(), entry.Data.size(), 0);
            ASSERT_NE(source, nullptr);
            index = zip_file_add(archive, entry.Name.c_str(), source, ZIP_FL_ENC_RAW);
        }
        ASSERT_GE(index, 0) << entry.Name << ": " << zip_strerror(archive);
        const auto at = static_cast<zip_uint64_t>(index);
        if (stored) zip_set_file_compression(archive, at, ZIP_CM_STORE, 0);
        if (entry.Symlink) {
            zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, (0120777u << 16));
        }
        if (entry.Time != 0) zip_file_set_mtime(archive, at, entry.Time, 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

std::string Read(const fs::path& file) { return velquist::testing::ReadBytes(file); }

class ZipExtractorTest : public ::testing::Test {
protected:
    void SetUp() override {
        velquist::testing::TestProgramFolder();
        _root = fs::temp_directory_path() / ("velquist-zip-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(_root);
        fs::create_directories(_root);
    }
    void TearDown() override { fs::remove_all(_root); }

    fs::path Archive() const { return _root / "package.zip"; }
    // The target sits two levels down so that an escape has somewhere to land.
    fs::path Target() const { return _root / "out" / "DX"; }

    fs::path _root;
};

TEST_F(ZipExtractorTest, WritesNestedEntriesOverwritesAndKeepsTimes) {
    const std::time_t time = 1700000000; // an even second: DOS times have 2-second steps
    WriteArchive(Archive(), {{"top.txt", "top", false, time},
                             {"a/", ""},
                             {"a/b/", ""},
                             {"a/b/c.bin", std::string("\0\x01\x02", 3), false, time},
                             {"win\\style.txt", "backslash", false, time},
                             {"中文/文件.txt", "utf-8 name", false, time}});
    fs::create_directories(Target());
    std::ofstream(Target() / "top.txt") << "an older and longer file";

    ExtractZipArchive(Archive(), Target());

    EXPECT_EQ(Read(Target() / "top.txt"), "top");
    EXPECT_EQ(Read(Target() / "a" / "b" / "c.bin"), std::string("\0\x01\x02", 3));
    EXPECT_EQ(Read(Target() / "win" / "style.txt"), "backslash");
    EXPECT_EQ(Read(Target() / fs::path(u8"中文/文件.txt")), "utf-8 name");
    const auto written = fs::last_write_time(Target() / "a" / "b" / "c.bin");
    const auto expected = std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(time));
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(written - expected).count(), 0);
}

TEST_F(ZipExtractorTest, CreatesTheTargetWithItsParentsAndAcceptsAnArchiveOfFoldersOnly) {
    WriteArchive(Archive(), {{"only/", ""}});
    ExtractZipArchive(Archive(), Target());
    EXPECT_TRUE(fs::is_directory(Target()));
}

TEST_F(ZipExtractorTest, ManySmallEntries) {
    std::vector<Entry> entries;
    for (int i = 0; i < 10000; ++i) {
        entries.push_back({"d" + std::to_string(i % 50) + "/f" + std::to_string(i) + ".txt", std::to_string(i)});
    }
    WriteArchive(Archive(), entries);
    ExtractZipArchive(Archive(), Target());
    std::size_t files = 0;
    for (const auto& item : fs::recursive_directory_iterator(Target())) files += item.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 10000u);
    EXPECT_EQ(Read(Target() / "d49" / "f9999.txt"), "9999");
}

TEST(ZipEntryNameTest, SafeAndUnsafeNames) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"file.txt", true},
        {"a/b/c.txt", true},
        {"a\\b\\c.txt", true},
        {"./x.txt", true},
        {"..a/b", true},
        {"a../b", true},
        {"a/..b", true},
        {"", false},
        {"../evil.txt", false},
        {"..\\evil.txt", false},
        {"a/../../evil.txt", false},
        {"a\\..\\..\\evil.txt", false},
        {"a/..", false},
        {"a/b/../c", false},
        {"/abs.txt", false},
        {"\\abs.txt", false},
        {"C:/evil.txt", false},
        {"C:evil.txt", false},
        {"c:\\evil.txt", false},
        {"a/b:stream", false},
        {"..", false},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(IsSafeZipEntryName(name), safe) << name;
}

// Each escape stops the extraction at that entry: what came before stays,
// nothing of the entry nor after it is written, and nothing lands outside.
TEST_F(ZipExtractorTest, RefusesEveryEscapeBeforeWritingIt) {
    const std::vector<std::string> escapes = {"../evil.txt",         "..\\evil.txt",  "a/../../evil.txt",
                                              "a\\..\\..\\evil.txt", "/tmp/evil.txt", "\\evil.txt",
                                              "C:/evil.txt",         "C:evil.txt"};
    for (const auto& escape : escapes) {
        SCOPED_TRACE(escape);
        fs::remove_all(_root / "out");
        WriteArchive(Archive(), {{"before.txt", "1"}, {escape, "evil"}, {"after.txt", "2"}});
        EXPECT_THROW(ExtractZipArchive(Archive(), Target()), ZipExtractionError);
        EXPECT_EQ(Read(Target() / "before.txt"), "1");
        EXPECT_FALSE(fs::exists(Target() / "after.txt"));
        EXPECT_FALSE(fs::exists(_root / "out" / "evil.txt"));
        EXPECT_FALSE(fs::exists(_root / "evil.txt"));
        EXPECT_FALSE(fs::exists("/tmp/evil.txt"));
        std::size_t files = 0;
        for (const auto& item : fs::recursive_directory_iterator(_root / "out")) files += item.is_regular_file();
        EXPECT_EQ(files, 1u);
    }
}

TEST_F(ZipExtractorTest, RefusesSymbolicLinkEntries) {
    WriteArchive(Archive(), {{"link", "/etc/passwd", true}, {"link/passwd", "x"}});
    EXPECT_THROW(ExtractZipArchive(Archive(), Target()), ZipExtractionError);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Target() / "link")));
}

TEST_F(ZipExtractorTest, DamagedOrForeignArchivesFail) {
    const std::string payload(64 * 1024, 'p');
    WriteArchive(Archive(), {{"first.txt", "ok"}, {"data.bin", payload}}, /*stored=*/true);
    const std::string good = Read(Archive());

    const auto writeFile = [&](const std::string& bytes) {
        std::ofstream(Archive(), std::ios::binary | std::ios::trunc) << bytes;
    };
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    std::string crc = good;
    crc[good.find(payload) + 1000] = 'q'; // stored data: one byte changed, CRC no longer matches
    const std::vector<Case> cases = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"crc", crc},
        {"text", "this is not a zip archive\n"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(_root / "out");
        writeFile(c.Bytes);
        EXPECT_THROW(ExtractZipArchive(Archive(), Target()), ZipExtractionError);
    }
    EXPECT_THROW(ExtractZipArchive(_root / "missing.zip", Target()), ZipExtractionError);
}

TEST_F(ZipExtractorTest, TryExtractLogsTheReaderAndGivesFalse) {
    std::ofstream(Archive()) << "not a zip";
    const auto before = velquist::testing::LoggedLinesWith("libzip 解压异常").size();
    auto logger = velquist::logging::GetLogger("ZipExtractorTest");
    EXPECT_FALSE(TryExtractZipArchive(Archive(), Target(), *logger));
    EXPECT_EQ(velquist::testing::LoggedLinesWith("libzip 解压异常").size(), before + 1);

    WriteArchive(Archive(), {{"ok.txt", "ok"}});
    EXPECT_TRUE(TryExtractZipArchive(Archive(), Target(), *logger));
    EXPECT_EQ(Read(Target() / "ok.txt"), "ok");
}

} // namespace
