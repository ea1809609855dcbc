#include <gtest/gtest.h>
#include <zip.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <velquist/platform/Drives.h>
#include <velquist/platform/Errors.h>

#include "../platform/InChild.h"
#include "../platform/MountNamespace.h"
#include "../platform/ScopedTestState.h"
#include "TestLog.h"
#include "TestZip.h"
#include "velquist/core/Utils/ZipExtractor.h"

namespace {
namespace fs = std::filesystem;
using velquist::utils::ExtractZipArchive;
using velquist::utils::FreeSpaceSource;
using velquist::utils::IsSafeZipEntryName;
using velquist::utils::TryExtractZipArchive;
using velquist::utils::ZipExtractionError;

using Entry = velquist::testsupport::ZipEntry;

// Names go in exactly as given.
void WriteArchive(const fs::path& file, const std::vector<Entry>& entries, bool stored = false) {
    velquist::testsupport::WriteZip(file, entries, {.Stored = stored, .RawNames = true});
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

    // Why extracting Archive() into Target() was refused, or "extracted".
    std::string RefusalOf(const FreeSpaceSource& freeSpace = velquist::utils::FreeSpaceOfVolume) const {
        try {
            ExtractZipArchive(Archive(), Target(), freeSpace);
            return "extracted";
        } catch (const ZipExtractionError& e) {
            return e.what();
        }
    }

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

// A file's bytes, short enough for a failure message.
std::string FileText(const std::string& bytes) {
    if (bytes.size() <= 64) return "file:" + bytes;
    return "file:" + std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
}

// What stands in a folder tree: a relative path to FileText, "folder" or
// "link:" and the link's target. Links are not followed.
std::map<std::string, std::string> Tree(const fs::path& folder, const fs::path& skip = {}) {
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        if (!skip.empty() && path == skip) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string relative = path.lexically_relative(folder).generic_string();
        if (it->is_symlink()) {
            tree[relative] = "link:" + fs::read_symlink(path).string();
        } else if (it->is_directory()) {
            tree[relative] = "folder";
        } else {
            tree[relative] = FileText(Read(path));
        }
    }
    return tree;
}

void PutLittleEndian32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Makes both headers of the named entry state another uncompressed size.
void StateSize(std::string& zip, const std::string& name, std::uint32_t size) {
    struct Header {
        std::string Signature;
        std::size_t SizeAt, NameAt;
    };
    for (const Header& header : {Header{"PK\x03\x04", 22, 30}, Header{"PK\x01\x02", 24, 46}}) {
        const std::size_t at = zip.find(header.Signature);
        std::size_t found = std::string::npos;
        for (std::size_t from = at; from != std::string::npos; from = zip.find(header.Signature, from + 1)) {
            if (zip.compare(from + header.NameAt, name.size(), name) == 0) {
                found = from;
                break;
            }
        }
        ASSERT_NE(found, std::string::npos) << name;
        PutLittleEndian32(zip, found + header.SizeAt, size);
    }
}

// Every row starts from an earlier extraction (a good Setup.exe in the target)
// and a file outside the target. A refused or damaged entry must leave the
// earlier Setup.exe as it was, and nothing outside the target may change.
TEST_F(ZipExtractorTest, EarlierFilesAndEverythingOutsideSurviveRefusedEntries) {
    const std::string earlier = "good setup from an earlier extraction";
    const std::string fresh(64 * 1024, 'n');
    const std::string earlierFile = FileText(earlier);
    const std::string freshFile = FileText(fresh);
    struct Row {
        std::string Case;
        std::vector<Entry> Entries{};
        std::function<void(std::string&)> Damage{};   // edits the stored archive's bytes
        std::function<void(const fs::path&)> Plant{}; // prepares the target before the extraction
        std::string TargetSuffix{};                   // appended to the target's path text
        bool Succeeds = false;
        std::map<std::string, std::string> Expected{}; // the target's tree afterwards
    };
    const std::vector<Entry> freshSetup = {{"readme.txt", "new readme"}, {"Setup.exe", fresh}};
    const std::map<std::string, std::string> readmeOnly = {{"readme.txt", "file:new readme"},
                                                           {"Setup.exe", earlierFile}};
    const std::map<std::string, std::string> bothFresh = {{"readme.txt", "file:new readme"}, {"Setup.exe", freshFile}};
    const auto badCrc = [&](std::string& zip) { zip[zip.find(fresh) + 1000] = 'q'; };
    const auto statedSize = [](std::size_t size) {
        return [size](std::string& zip) { StateSize(zip, "Setup.exe", static_cast<std::uint32_t>(size)); };
    };
    const auto linkTo = [](const char* link, const char* to) {
        return [=](const fs::path& target) {
            fs::create_directories((target / link).parent_path());
            fs::create_symlink(to, target / link);
        };
    };
    std::vector<Row> rows = {
        {.Case = "bad CRC", .Entries = freshSetup, .Damage = badCrc, .Expected = readmeOnly},
        {.Case = "more data than its size",
         .Entries = freshSetup,
         .Damage = statedSize(fresh.size() - 1),
         .Expected = readmeOnly},
        {.Case = "less data than its size",
         .Entries = freshSetup,
         .Damage = statedSize(fresh.size() + 1),
         .Expected = readmeOnly},
        {.Case = "target with a trailing separator",
         .Entries = freshSetup,
         .TargetSuffix = "/",
         .Succeeds = true,
         .Expected = bothFresh},
        {.Case = "target with a trailing separator and dot",
         .Entries = freshSetup,
         .TargetSuffix = "/.",
         .Succeeds = true,
         .Expected = bothFresh},
        {.Case = "bad CRC, target with a trailing separator",
         .Entries = freshSetup,
         .Damage = badCrc,
         .TargetSuffix = "/",
         .Expected = readmeOnly},
        {.Case = "link to a folder outside",
         .Entries = {{"plant/x", "evil"}, {"Setup.exe", fresh}},
         .Plant = linkTo("plant", "../../outside"),
         .Expected = {{"Setup.exe", earlierFile}, {"plant", "link:../../outside"}}},
        {.Case = "link to a folder outside, backslash name",
         .Entries = {{"plant\\x", "evil"}, {"Setup.exe", fresh}},
         .Plant = linkTo("plant", "../../outside"),
         .Expected = {{"Setup.exe", earlierFile}, {"plant", "link:../../outside"}}},
        {.Case = "link deeper down",
         .Entries = {{"sub/plant/deeper/x", "evil"}, {"Setup.exe", fresh}},
         .Plant = linkTo("sub/plant", "../../../outside"),
         .Expected = {{"Setup.exe", earlierFile}, {"sub", "folder"}, {"sub/plant", "link:../../../outside"}}},
        {.Case = "link in the place of the file",
         .Entries = {{"readme.txt", "evil"}, {"Setup.exe", fresh}},
         .Plant = linkTo("readme.txt", "../../outside/keep.txt"),
         .Expected = {{"Setup.exe", earlierFile}, {"readme.txt", "link:../../outside/keep.txt"}}},
    };
    // Names Windows cannot hold as files: each refuses the extraction before
    // anything of it is written, on every system.
    for (const std::string name :
         {"aux.txt",    "AUX",         "con.tar.gz", "Nul",        "prn .txt",   "sub/NUL/x.txt", "sub\\nul\\x.txt",
          "CON/",       "COM0.log",    "com9",       "LPT0",       "lpt5.bin",   "COM\xC2\xB9",   "lpt\xC2\xB3.txt",
          "CONIN$",     "conout$.log", "Setup.exe.", "Setup.exe ", "dir./x.txt", "dir /x.txt",    "...",
          "a<b",        "a>b",         "a\"b",       "a|b",        "a?b",        "a*b",           "tab\tname",
          "line\nbreak"}) {
        rows.push_back({.Case = "name " + name,
                        .Entries = {{name, "device"}, {"Setup.exe", fresh}},
                        .Expected = {{"Setup.exe", earlierFile}}});
    }

    for (const Row& row : rows) {
        SCOPED_TRACE(row.Case);
        fs::remove_all(_root / "out");
        fs::remove_all(_root / "outside");
        fs::create_directories(Target());
        fs::create_directories(_root / "outside");
        std::ofstream(Target() / "Setup.exe", std::ios::binary) << earlier;
        std::ofstream(_root / "outside" / "keep.txt", std::ios::binary) << "outside";
        if (row.Plant) row.Plant(Target());
        WriteArchive(Archive(), row.Entries, /*stored=*/true); // stored: the damage rows find the data
        if (row.Damage) {
            std::string bytes = Read(Archive());
            row.Damage(bytes);
            std::ofstream(Archive(), std::ios::binary | std::ios::trunc) << bytes;
        }
        const auto outside = Tree(_root, Target());

        const fs::path target = Target().string() + row.TargetSuffix;
        if (row.Succeeds) {
            EXPECT_NO_THROW(ExtractZipArchive(Archive(), target));
        } else {
            EXPECT_THROW(ExtractZipArchive(Archive(), target), ZipExtractionError);
        }

        EXPECT_EQ(FileText(Read(Target() / "Setup.exe")), row.Succeeds ? freshFile : earlierFile);
        EXPECT_EQ(Tree(Target()), row.Expected);
        EXPECT_EQ(Tree(_root, Target()), outside);
    }
}

// A replaced file keeps its permissions, as when it was written over in place.
TEST_F(ZipExtractorTest, AReplacedFileKeepsItsPermissions) {
    fs::create_directories(Target());
    std::ofstream(Target() / "setup.sh") << "old";
    fs::permissions(Target() / "setup.sh", fs::perms::owner_all);
    WriteArchive(Archive(), {{"setup.sh", "new"}, {"new.txt", "new"}});
    ExtractZipArchive(Archive(), Target());
    EXPECT_EQ(Read(Target() / "setup.sh"), "new");
    EXPECT_EQ(fs::status(Target() / "setup.sh").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(Target() / "new.txt").permissions() & fs::perms::owner_exec, fs::perms::none);
}

// A volume with a fixed number of free bytes; records the folders asked about.
struct FixedFreeSpace {
    std::optional<std::uint64_t> Bytes;
    std::vector<fs::path> Asked{};
    FreeSpaceSource Source() {
        return [this](const fs::path& folder) {
            Asked.push_back(folder);
            return Bytes;
        };
    }
};

// Entries that declare much more than the archive holds: zeros pack small.
std::vector<Entry> Zeros(int count, std::size_t size) {
    std::vector<Entry> entries = {{"zeros/", ""}};
    for (int i = 0; i < count; ++i) entries.push_back({"zeros/" + std::to_string(i) + ".bin", std::string(size, '\0')});
    return entries;
}

// An archive of `copies` entries named "e0000", "e0001"... whose central
// directory records all point at the data of the first: `size` bytes of
// zeros stored once and declared `copies` times.
void WriteOverlappingArchive(const fs::path& file, int copies, std::size_t size) {
    WriteArchive(file, {{"e0000", std::string(size, '\0')}});
    const std::string zip = Read(file);
    const std::size_t central = zip.find("PK\x01\x02");
    const std::size_t end = zip.find("PK\x05\x06");
    ASSERT_NE(central, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const std::string record = zip.substr(central, end - central);
    std::string directory;
    for (int i = 0; i < copies; ++i) {
        std::string copy = record;
        const std::string number = std::to_string(10000 + i).substr(1);
        copy.replace(46 + 1, 4, number); // the name "e" and four digits
        directory += copy;
    }
    std::string tail = zip.substr(end);
    for (const std::size_t at : {std::size_t{8}, std::size_t{10}}) {
        tail[at] = static_cast<char>(copies & 0xFF);
        tail[at + 1] = static_cast<char>((copies >> 8) & 0xFF);
    }
    PutLittleEndian32(tail, 12, static_cast<std::uint32_t>(directory.size()));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << zip.substr(0, central) << directory << tail;
}

// The archive must fit on the target's volume before anything is written: an
// archive that does not fit leaves the target as it was (or absent), whatever
// its entries declare and however little it is itself.
TEST_F(ZipExtractorTest, AnArchiveLargerThanTheFreeSpaceIsRefusedBeforeAnythingIsWritten) {
    constexpr std::size_t MiB = 1024 * 1024;
    struct Row {
        std::string Case;
        std::function<void(const fs::path&)> Write;
        std::uint64_t Declared;
        std::optional<std::uint64_t> Free;
        bool TargetExists;
        bool Succeeds;
    };
    const auto entries = [](std::vector<Entry> list) {
        return [list](const fs::path& file) { WriteArchive(file, list); };
    };
    const auto overlapping = [](int copies, std::size_t size) {
        return [=](const fs::path& file) { WriteOverlappingArchive(file, copies, size); };
    };
    const std::vector<Entry> small = {
        {"a.txt", std::string(1000, 'a')}, {"dir/", ""}, {"dir/b.bin", std::string(3000, 'b')}};
    const std::vector<Row> rows = {
        {"one byte short", entries(small), 4000, 3999, false, false},
        {"one byte short, earlier files there", entries(small), 4000, 3999, true, false},
        {"exactly enough", entries(small), 4000, 4000, false, true},
        {"free space not known", entries(small), 4000, std::nullopt, true, true},
        {"zeros declaring 16 MiB on 1 MiB", entries(Zeros(16, MiB)), 16 * MiB, MiB, true, false},
        {"one entry's data declared 32 times", overlapping(32, 256 * 1024), 32 * 256 * 1024, 4 * MiB, false, false},
        {"the same with room for all", overlapping(32, 256 * 1024), 32 * 256 * 1024, 8 * MiB + 1, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Case);
        fs::remove_all(_root / "out");
        if (row.TargetExists) {
            fs::create_directories(Target() / "dir");
            std::ofstream(Target() / "a.txt") << "earlier a";
            std::ofstream(Target() / "dir" / "keep.txt") << "earlier keep";
        }
        row.Write(Archive());
        const auto before = Tree(_root);
        FixedFreeSpace volume{row.Free};

        if (row.Succeeds) {
            EXPECT_NO_THROW(ExtractZipArchive(Archive(), Target(), volume.Source()));
            std::uint64_t written = 0;
            for (const auto& item : fs::recursive_directory_iterator(Target())) {
                if (item.is_regular_file() && item.path().filename() != "keep.txt") written += item.file_size();
            }
            EXPECT_EQ(written, row.Declared);
        } else {
            const std::string message = RefusalOf(volume.Source());
            EXPECT_NE(message.find("need " + std::to_string(row.Declared) + " bytes"), std::string::npos) << message;
            EXPECT_NE(message.find("only " + std::to_string(*row.Free) + " bytes free"), std::string::npos) << message;
            EXPECT_EQ(fs::exists(Target()), row.TargetExists);
            EXPECT_EQ(Tree(_root), before);
        }
        EXPECT_EQ(volume.Asked, std::vector<fs::path>{Target()});
    }
}

TEST_F(ZipExtractorTest, AFreeSpaceThatCannotBeReadFailsTheExtraction) {
    WriteArchive(Archive(), {{"a.txt", "a"}});
    const FreeSpaceSource failing = [](const fs::path&) -> std::optional<std::uint64_t> {
        throw velquist::platform::NativeError("Cannot read the free space of drive '/'", EIO);
    };
    const std::string message = RefusalOf(failing);
    EXPECT_NE(message.find("Cannot read the free space of drive '/'"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(Target()));
}

// The target's own drive bounds the archive; a drive that cannot be read
// (a share gone away) refuses only what would be written there.
TEST_F(ZipExtractorTest, AnUnreadableOtherDriveDoesNotStopAnExtraction) {
    vqtest::StandInScope standIn;
    const auto seed = [&](std::uint64_t rootFree) {
        vqtest::WriteText(standIn.Path() / "drives.json",
                          R"([{"Name": "/", "Type": "Fixed", "TotalSize": 100000, "TotalFreeSpace": )" +
                              std::to_string(rootFree) +
                              R"(}, {"Name": "/mnt/share", "Type": "Network", "TotalSize": 900,
                                 "TotalFreeSpace": 800, "FreeSpaceReadable": false}])");
    };
    WriteArchive(Archive(), {{"a.txt", std::string(1000, 'a')}});

    seed(1000);
    EXPECT_EQ(velquist::utils::FreeSpaceOfVolume(Target()), 1000u);
    EXPECT_NO_THROW(ExtractZipArchive(Archive(), Target()));
    EXPECT_EQ(Read(Target() / "a.txt"), std::string(1000, 'a'));

    fs::remove_all(_root / "out");
    seed(999);
    const std::string message = RefusalOf();
    EXPECT_NE(message.find("only 999 bytes free"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(Target()));

    // Into the unreadable drive itself: the read fails, and so does the extraction.
    try {
        velquist::utils::FreeSpaceOfVolume("/mnt/share/DX");
        ADD_FAILURE() << "read an unreadable drive";
    } catch (const velquist::platform::NativeError& e) {
        EXPECT_EQ(e.NativeErrorCode(), EIO);
    }
}

// The target's seeded drive is the longest mount point that holds it, counted
// in whole components: a trailing "/" on the one above adds none, whichever of
// the two the list names first.
TEST_F(ZipExtractorTest, TheTargetsSeededDriveIsItsLongestMountPointInEitherOrder) {
    vqtest::StandInScope standIn;
    WriteArchive(Archive(), {{"a.txt", std::string(10, 'a')}});
    const std::string root = fs::canonical(_root).string();
    const auto drive = [](const std::string& name, std::uint64_t free) {
        return R"({"Name": ")" + name + R"(", "TotalSize": 2000000000, "TotalFreeSpace": )" + std::to_string(free) +
               "}";
    };
    struct Row {
        std::uint64_t AboveFree; // the drive at root + "/"
        std::uint64_t OwnFree;   // the drive at root + "/out", which holds the target
    };
    for (const Row row : {Row{1000000000, 5}, Row{5, 1000000000}}) {
        for (const bool aboveFirst : {true, false}) {
            SCOPED_TRACE(std::to_string(row.OwnFree) + (aboveFirst ? " above first" : " own first"));
            const std::string above = drive(root + "/", row.AboveFree);
            const std::string own = drive(root + "/out", row.OwnFree);
            vqtest::WriteText(standIn.Path() / "drives.json",
                              "[" + (aboveFirst ? above + ", " + own : own + ", " + above) + "]");
            fs::remove_all(_root / "out");
            EXPECT_EQ(velquist::utils::FreeSpaceOfVolume(Target()), row.OwnFree);
            if (row.OwnFree >= 10) {
                EXPECT_NO_THROW(ExtractZipArchive(Archive(), Target()));
                EXPECT_EQ(Read(Target() / "a.txt"), std::string(10, 'a'));
                continue;
            }
            const std::string message = RefusalOf();
            EXPECT_NE(message.find("only 5 bytes free"), std::string::npos) << message;
            EXPECT_FALSE(fs::exists(Target()));
        }
    }
}

// The volume that really holds the target bounds the archive, also one that
// the drive list leaves out: an overlay whose upper layer is a 2 MiB tmpfs,
// mounted in a child's own mount namespace. Where mounting is not allowed the
// test is skipped; the platform tests measure /dev/shm, which the list leaves
// out as well, without mounting anything.
TEST_F(ZipExtractorTest, AnArchiveLargerThanAVolumeOutsideTheDriveListIsRefusedThere) {
    constexpr std::size_t MiB = 1024 * 1024;
    vqtest::StandInScope standIn; // no seeded drives: the volumes themselves
    WriteArchive(Archive(), Zeros(4, MiB));
    const fs::path small = _root / "small";
    const fs::path lower = _root / "lower";
    const fs::path merged = _root / "merged";
    for (const fs::path& folder : {small, lower, merged}) fs::create_directories(folder);

    const std::string text = vqtest::InChildSaying([&]() -> std::string {
        if (const auto reason = vqtest::EnterPrivateMountNamespace()) return "skip: " + *reason;
        if (::mount("velquist-small", small.c_str(), "tmpfs", 0, "size=2m") != 0)
            return std::string("skip: no tmpfs: ") + std::strerror(errno);
        fs::create_directories(small / "upper");
        fs::create_directories(small / "work");
        const std::string options = "lowerdir=" + lower.string() + ",upperdir=" + (small / "upper").string() +
                                    ",workdir=" + (small / "work").string();
        if (::mount("overlay", merged.c_str(), "overlay", 0, options.c_str()) != 0)
            return std::string("skip: no overlay: ") + std::strerror(errno);
        for (const auto& drive : velquist::platform::ListDrives()) {
            if (drive.Name == merged.string()) return "the drive list shows the overlay";
        }
        try {
            ExtractZipArchive(Archive(), merged / "DX");
            return "extracted";
        } catch (const ZipExtractionError& e) {
            return std::string("refused: ") + e.what() + (fs::exists(merged / "DX") ? " [written]" : "");
        }
    });
    ASSERT_FALSE(text.starts_with("the child ended")) << text;
    if (text.starts_with("skip: ")) GTEST_SKIP() << text.substr(6);

    ASSERT_TRUE(text.starts_with("refused: ")) << text;
    EXPECT_NE(text.find("need " + std::to_string(4 * MiB) + " bytes"), std::string::npos) << text;
    const std::size_t at = text.find("only ");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_LE(std::stoull(text.substr(at + 5)), 2 * MiB) << text;
    EXPECT_EQ(text.find("[written]"), std::string::npos) << text;
}

// The pipe the killed child reports its pause through.
int g_pausedPipe = -1;

// Stops the child where the write limit strikes, in the middle of an entry.
void PauseAtTheWriteLimit(int) {
    const char byte = 1;
    (void)!::write(g_pausedPipe, &byte, 1);
    for (;;) ::pause();
}

// A part file beside an entry holds its bytes until the entry is complete. An
// extraction killed in the middle of an entry leaves it; the next extraction
// into that folder removes it, and only files of exactly that naming.
TEST_F(ZipExtractorTest, TheNextExtractionRemovesThePartFilesOfAKilledOne) {
    constexpr std::size_t MiB = 1024 * 1024;
    const std::string big(4 * MiB, 'z');
    WriteArchive(Archive(), {{"first.txt", "first"}, {"sub/", ""}, {"sub/big.bin", big}, {"last.txt", "last"}});

    int paused[2];
    ASSERT_EQ(::pipe(paused), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(paused[0]);
        g_pausedPipe = paused[1];
        // Writing past 1 MiB raises SIGXFSZ in the middle of big.bin.
        struct sigaction action {};
        action.sa_handler = PauseAtTheWriteLimit;
        ::sigaction(SIGXFSZ, &action, nullptr);
        const rlimit limit{MiB, MiB};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            ExtractZipArchive(Archive(), Target());
        } catch (...) {}
        ::_exit(3);
    }
    ::close(paused[1]);
    char byte = 0;
    const auto got = ::read(paused[0], &byte, 1);
    ::close(paused[0]);
    ASSERT_EQ(got, 1) << "the child ended before its write limit";
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    // What the kill left: the first file and the part file of big.bin.
    std::vector<std::string> leftovers;
    for (const auto& item : fs::directory_iterator(Target() / "sub")) leftovers.push_back(item.path().filename());
    ASSERT_EQ(leftovers.size(), 1u);
    const std::string leftover = leftovers.front();
    EXPECT_TRUE(leftover.starts_with(".velquist-") && leftover.ends_with(".part")) << leftover;
    EXPECT_EQ(Read(Target() / "first.txt"), "first");
    EXPECT_FALSE(fs::exists(Target() / "last.txt"));

    // The exact naming planted deeper down goes as well; look-alikes, a link
    // and a folder of that naming stay.
    fs::create_directories(_root / "outside");
    std::ofstream(_root / "outside" / "keep.txt") << "outside";
    fs::create_directories(Target() / "other" / "deeper");
    std::ofstream(Target() / "other" / "deeper" / ".velquist-0.part") << "stale";
    std::ofstream(Target() / "other" / ".velquist-18446744073709551615.part") << "stale";
    const std::vector<std::string> lookalikes = {
        ".velquist-18446744073709551616.part", // beyond 64 bits
        ".velquist-012.part",                  // a leading zero
        ".velquist-.part",
        ".velquist-12a.part",
        ".velquist--12.part",
        ".velquist-+12.part",
        ".velquist-1 .part",
        ".Velquist-12.part",
        ".velquist-12.PART",
        ".velquist-12.part.txt",
        ".velquist-12.part~",
        "velquist-12.part",
        "x.velquist-12.part",
        ".velquist-12_part",
    };
    std::map<std::string, std::string> expected = {
        {"first.txt", "file:first"},
        {"last.txt", "file:last"},
        {"sub", "folder"},
        {"sub/big.bin", FileText(big)},
        {"other", "folder"},
        {"other/deeper", "folder"},
        {"sub/.velquist-7.part", "folder"},
        {"sub/.velquist-8.part", "link:../../../outside/keep.txt"},
    };
    for (const std::string& name : lookalikes) {
        for (const std::string folder : {"", "sub/"}) {
            std::ofstream(Target() / (folder + name)) << "user";
            expected[folder + name] = "file:user";
        }
    }
    fs::create_directories(Target() / "sub" / ".velquist-7.part");
    fs::create_symlink("../../../outside/keep.txt", Target() / "sub" / ".velquist-8.part");

    ExtractZipArchive(Archive(), Target());

    EXPECT_EQ(Tree(Target()), expected);
    EXPECT_EQ(Read(_root / "outside" / "keep.txt"), "outside");
}

// Gives the part-file names their random numbers back at the end of a test.
struct PartNumbersReset {
    ~PartNumbersReset() { velquist::utils::SetPartNumberSourceForTests({}); }
};

// A link that takes a part file's name between the moment the extractor picks
// that name and the moment it opens the file is never written through: the
// name is taken, the next one is tried. Every extraction's first name is
// known, and another thread plants a link to a file outside at that name, a
// little later each time.
TEST_F(ZipExtractorTest, ALinkThatTakesAPartFilesNameMeanwhileIsNeverWrittenThrough) {
    constexpr int Rounds = 3000;
    WriteArchive(Archive(), {{"entry.txt", "from the archive"}});
    fs::create_directories(Target());
    fs::create_directories(_root / "outside");
    const fs::path outside = _root / "outside" / "keep.txt";
    std::ofstream(outside) << "outside";
    constexpr std::uint64_t Contested = 7;
    const fs::path contested = Target() / (".velquist-" + std::to_string(Contested) + ".part");

    std::atomic<int> asked{0};   // the round whose first name was asked for
    std::atomic<int> planted{0}; // the round whose link was planted (or refused)
    std::atomic<bool> stop{false};
    bool first = true;
    int round = 0;
    std::uint64_t other = 1000;
    const PartNumbersReset reset;
    velquist::utils::SetPartNumberSourceForTests([&]() -> std::uint64_t {
        if (!first) return other++;
        first = false;
        asked.store(round);
        return Contested;
    });
    std::thread planter([&] {
        std::minstd_rand random{std::random_device{}()};
        for (int seen = 0;;) {
            int now = 0;
            while ((now = asked.load()) == seen) {
                if (stop.load()) return;
                std::this_thread::yield();
            }
            seen = now;
            for (unsigned spin = random() % 3000; spin > 0; --spin) std::atomic_signal_fence(std::memory_order_seq_cst);
            (void)::symlink(outside.c_str(), contested.c_str());
            planted.store(now);
        }
    });

    int writtenThrough = 0;
    int failed = 0;
    for (round = 1; round <= Rounds; ++round) {
        first = true;
        if (RefusalOf() != "extracted") ++failed;
        if (asked.load() == round) {
            while (planted.load() != round) std::this_thread::yield();
        }
        std::error_code ignored;
        if (Read(outside) != "outside") {
            ++writtenThrough;
            fs::remove(Target() / "entry.txt", ignored); // the link, renamed into place
            std::ofstream(outside) << "outside";
        }
        fs::remove(contested, ignored); // the planted link, when it got the name
    }
    stop.store(true);
    planter.join();
    EXPECT_EQ(writtenThrough, 0) << "of " << Rounds << " extractions";
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(fs::is_symlink(Target() / "entry.txt"));
    EXPECT_EQ(Read(Target() / "entry.txt"), "from the archive");
}

fs::perms ModeOf(const fs::path& file) { return fs::status(file).permissions() & fs::perms::all; }

std::time_t TimeOf(const fs::path& file) {
    return std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(fs::last_write_time(file)));
}

void SetTime(const fs::path& file, std::time_t time) {
    fs::last_write_time(file, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(time)));
}

// Another account that may write the target folder moves a part file away
// while its entry is being written and puts a link to a private file of the
// user's at its name: a symbolic link in the first rounds, a hard link in the
// others. The mode of the replaced file and the entry's time go to the file
// the extractor wrote, wherever it was moved; the user's file keeps its own,
// whatever the extraction makes of the link.
TEST_F(ZipExtractorTest, ALinkPutInAPartFilesPlaceTakesNeitherTheModeNorTheTime) {
    constexpr int Rounds = 100; // of each kind of link
    constexpr std::time_t EntryTime = 1700000000;
    constexpr std::time_t MineTime = 1000000000;
    constexpr fs::perms ReplacedMode = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec;
    constexpr fs::perms MineMode = fs::perms::owner_read | fs::perms::owner_write;
    // Long enough to be written for a while, so the other account finds the part file.
    WriteArchive(Archive(), {{"Setup.exe", std::string(1 << 20, 's'), false, EntryTime}});
    const fs::path setup = Target() / "Setup.exe";
    const fs::path mine = _root / "mine" / "private.txt";
    const fs::path away = _root / "away";
    fs::create_directories(Target());
    fs::create_directories(mine.parent_path());
    fs::create_directories(away);
    std::ofstream(mine) << "the user's own";
    const auto restoreMine = [&] {
        fs::permissions(mine, MineMode);
        SetTime(mine, MineTime);
    };
    restoreMine();
    const auto partOf = [&](int round) { return Target() / (".velquist-" + std::to_string(round) + ".part"); };
    const auto isHard = [](int round) { return round > Rounds; };

    int round = 0;
    const PartNumbersReset reset;
    velquist::utils::SetPartNumberSourceForTests([&] { return static_cast<std::uint64_t>(round); });
    std::atomic<int> started{0}; // the round whose extraction began
    std::atomic<int> ended{0};   // the round whose extraction ended
    std::atomic<int> handled{0}; // the round the other account is done with
    std::atomic<bool> stop{false};
    std::thread other([&] {
        for (int seen = 0;;) {
            int now = 0;
            while ((now = started.load()) == seen) {
                if (stop.load()) return;
                std::this_thread::yield();
            }
            seen = now;
            const fs::path part = partOf(now);
            const fs::path moved = away / std::to_string(now);
            bool took = false;
            while (!(took = ::rename(part.c_str(), moved.c_str()) == 0) && ended.load() != now) {}
            if (took) (void)(isHard(now) ? ::link(mine.c_str(), part.c_str()) : ::symlink(mine.c_str(), part.c_str()));
            handled.store(now);
        }
    });

    // By kind of link: [0] symbolic, [1] hard.
    int planted[2] = {0, 0};      // rounds whose part file was moved away
    int changed[2] = {0, 0};      // rounds that changed the user's file
    int firstChanged[2] = {0, 0}; // the first of those, counted within its kind
    int missed[2] = {0, 0};       // moved part files without the replaced file's mode or the entry's time
    for (round = 1; round <= 2 * Rounds; ++round) {
        fs::remove(setup); // the link an earlier round left in its place, if any
        std::ofstream(setup) << "an earlier setup";
        fs::permissions(setup, ReplacedMode);
        started.store(round);
        try {
            ExtractZipArchive(Archive(), Target());
        } catch (const ZipExtractionError&) {}
        ended.store(round);
        while (handled.load() != round) std::this_thread::yield();

        const int kind = isHard(round) ? 1 : 0;
        if (ModeOf(mine) != MineMode || TimeOf(mine) != MineTime) {
            if (changed[kind]++ == 0) firstChanged[kind] = round - kind * Rounds;
            restoreMine();
        }
        const fs::path moved = away / std::to_string(round);
        if (fs::exists(moved)) {
            ++planted[kind];
            if (ModeOf(moved) != ReplacedMode || TimeOf(moved) != EntryTime) ++missed[kind];
            fs::remove(moved);
        }
        std::error_code ignored;
        fs::remove(partOf(round), ignored); // a link planted after the extraction gave the name up
    }
    stop.store(true);
    other.join();
    for (const int kind : {0, 1}) {
        SCOPED_TRACE(kind == 0 ? "symbolic links" : "hard links");
        EXPECT_EQ(changed[kind], 0) << "of " << Rounds << " rounds, first in round " << firstChanged[kind]
                                    << "; part files moved away: " << planted[kind];
        EXPECT_EQ(missed[kind], 0) << "of " << planted[kind] << " part files moved away";
        EXPECT_GT(planted[kind], 0) << "no part file was moved away in " << Rounds << " rounds";
    }
    EXPECT_EQ(Read(mine), "the user's own");
}

} // namespace
