// The yellow-point switch's file work over real folders and files.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../platform/InChild.h"
#include "../platform/SavesByRename.h"
#include "../platform/ScopedTestState.h"
#include "velquist/core/Utils/IniHelper.h"
#include "velquist/core/Utils/YellowPointFiles.h"

namespace {

namespace fs = std::filesystem;
using velquist::utils::JoinPath;
using velquist::utils::ReadScannerClients;
using velquist::utils::ScannerClientFolder;
using velquist::utils::SwitchYellowPoint;
using velquist::utils::YellowPointSwitchOutcome;

const std::string kCn = "VAVidedi3VParticleCN.ini";
const std::string kPlain = "VAVidedi3VParticle.ini";

bool WriteWithIniHelper(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
    return velquist::utils::IniHelper(file).SetValue(section, key, value);
}

std::string Key(const fs::path& file) {
    return velquist::utils::IniHelper(vqtest::Utf8(file)).GetValue("VAVidedi3V_DEBUG", "enable_pair_debug", "-");
}

class YellowPointFilesTest : public testing::Test {
protected:
    fs::path Client(const std::string& name, int ageHours) {
        const fs::path exe = _dir.Path() / name / "VIVivozud.exe";
        vqtest::WriteText(exe, "MZ");
        fs::last_write_time(exe, fs::file_time_type::clock::now() - std::chrono::hours(ageHours));
        return _dir.Path() / name;
    }
    vqtest::TempDir _dir;
};

TEST(YellowPointJoin, AddsNoSecondSeparator) {
    EXPECT_EQ(JoinPath("/opt/VIvivozud", "3.0.2"), "/opt/VIvivozud/3.0.2");
    EXPECT_EQ(JoinPath("/opt/VIvivozud/", "3.0.2"), "/opt/VIvivozud/3.0.2");
    EXPECT_EQ(JoinPath("", "3.0.2"), "3.0.2");
}

TEST_F(YellowPointFilesTest, ClientsAreTheFoldersWithTheExecutableNewestFirst) {
    Client("3.0.1", 24);
    Client("3.0.2", 0);
    fs::create_directories(_dir.Path() / "Tools");
    fs::create_directories(_dir.Path() / "2.0" / "VIVivozud.exe"); // a folder, not the executable
    vqtest::WriteText(_dir.Path() / "loose.txt", "x");
    const std::string install = vqtest::Utf8(_dir.Path());
    const auto clients = ReadScannerClients(install);
    ASSERT_EQ(clients.size(), 2u);
    EXPECT_EQ(clients[0].Version, "3.0.2");
    EXPECT_EQ(clients[0].Folder, JoinPath(install, "3.0.2"));
    EXPECT_EQ(clients[1].Version, "3.0.1");
    EXPECT_TRUE(ReadScannerClients("  ").empty());
    EXPECT_TRUE(ReadScannerClients(vqtest::Utf8(_dir.Path() / "nowhere")).empty());
    EXPECT_TRUE(ReadScannerClients(vqtest::Utf8(_dir.Path() / "loose.txt")).empty());
}

TEST_F(YellowPointFilesTest, SwitchingOnCreatesTheMissingFileAndOffCreatesNothing) {
    const fs::path folder = Client("3.0.2", 0);
    vqtest::WriteText(folder / kPlain, "[VAVidedi3V_DEBUG]\r\nenable_pair_debug=0\r\n");
    EXPECT_EQ(SwitchYellowPoint(vqtest::Utf8(folder), false, WriteWithIniHelper), YellowPointSwitchOutcome::Switched);
    EXPECT_FALSE(fs::exists(folder / kCn));
    EXPECT_EQ(SwitchYellowPoint(vqtest::Utf8(folder), true, WriteWithIniHelper), YellowPointSwitchOutcome::Switched);
    EXPECT_EQ(vqtest::ReadText(folder / kCn),
              "\n[VAVidedi3V_LOG]\r\nlevel = DEBUG\r\n[VAVidedi3V_DEBUG]\r\nenable_pair_debug = 1\r\n");
    EXPECT_EQ(Key(folder / kPlain), "1");
}

TEST_F(YellowPointFilesTest, AMissingFolderOrAFailedWriteOrCreationIsPathNotFound) {
    const fs::path folder = Client("3.0.2", 0);
    EXPECT_EQ(SwitchYellowPoint("", true, WriteWithIniHelper), YellowPointSwitchOutcome::PathNotFound);
    EXPECT_EQ(SwitchYellowPoint(vqtest::Utf8(folder / "gone"), false, WriteWithIniHelper),
              YellowPointSwitchOutcome::PathNotFound);

    // A failing write stops before the second file.
    vqtest::WriteText(folder / kCn, "[VAVidedi3V_DEBUG]\r\nenable_pair_debug=0\r\n");
    std::vector<std::string> calls;
    auto failing = [&calls](const std::string& file, const std::string&, const std::string&, const std::string&) {
        calls.push_back(fs::path(file).filename().string());
        return false;
    };
    EXPECT_EQ(SwitchYellowPoint(vqtest::Utf8(folder), true, failing), YellowPointSwitchOutcome::PathNotFound);
    EXPECT_EQ(calls, std::vector<std::string>{kCn});
    EXPECT_FALSE(fs::exists(folder / kPlain));

    // A name taken by a link to nowhere is neither written through nor replaced.
    const fs::path missing = _dir.Path() / "nowhere" / "target.ini";
    fs::create_symlink(missing, folder / kPlain);
    EXPECT_EQ(SwitchYellowPoint(vqtest::Utf8(folder), true, WriteWithIniHelper),
              YellowPointSwitchOutcome::PathNotFound);
    EXPECT_EQ(Key(folder / kCn), "1"); // handled before the failure
    EXPECT_TRUE(fs::is_symlink(folder / kPlain));
    EXPECT_FALSE(fs::exists(missing.parent_path()));
}

// Paths made only of white space are blank whatever the kind of space. Each
// blank name is also made a client folder under the working folder, so that
// only the blank rule keeps a relative path of that name out.
TEST_F(YellowPointFilesTest, APathOfUnicodeSpacesIsBlank) {
    struct WorkingFolder {
        explicit WorkingFolder(const fs::path& folder) : Before(fs::current_path()) { fs::current_path(folder); }
        ~WorkingFolder() { fs::current_path(Before); }
        fs::path Before;
    } workingFolder(_dir.Path());
    const std::string blanks[] = {"\u3000", "\u00A0", " \u2003\t", "\u205F\u3000\u2028"};
    for (const std::string& blank : blanks) {
        SCOPED_TRACE(vqtest::Utf8(fs::path(std::u8string(blank.begin(), blank.end()))));
        const fs::path folder = _dir.Path() / fs::path(std::u8string(blank.begin(), blank.end()));
        vqtest::WriteText(folder / "3.0.2" / "VIVivozud.exe", "MZ");
        EXPECT_TRUE(ReadScannerClients(blank).empty());
        EXPECT_EQ(SwitchYellowPoint(blank, true, WriteWithIniHelper), YellowPointSwitchOutcome::PathNotFound);
        EXPECT_FALSE(fs::exists(folder / kCn));
        EXPECT_FALSE(fs::exists(folder / kPlain));
    }
}

// A creation whose write fails leaves nothing behind, and never removes the
// file another program saved at that path in the meantime. The child process
// may write no byte at all; the parent keeps replacing its own copy.
TEST_F(YellowPointFilesTest, AFailedCreationNeverRemovesAFileAnotherProgramSaved) {
    constexpr int Saves = 15000;
    const std::string saved = "[VAVidedi3V_DEBUG]\r\nenable_pair_debug=0\r\n";
    const fs::path folder = Client("3.0.2", 0);
    const fs::path path = folder / kCn;
    const fs::path copy = _dir.Path() / "copy.ini"; // same file system, outside the client's folder
    const auto keep = [](const std::string&, const std::string&, const std::string&, const std::string&) {
        return true;
    };
    const vqtest::SaveRace race = vqtest::RaceFailingWritesAgainstSaves(path, copy, saved, Saves, [&] {
        return SwitchYellowPoint(vqtest::Utf8(folder), true, keep) == YellowPointSwitchOutcome::Switched;
    });
    EXPECT_EQ(race.ChildExit, 0);
    EXPECT_EQ(race.Lost, 0) << "of " << Saves << " saves, while the child tried " << race.Attempts << " creations";
    EXPECT_GT(race.Attempts, 0);
    EXPECT_EQ(race.Succeeded, 0) << "creations succeeded that had no room";
    // Nothing of the failed writes is left: the client's folder holds the
    // executable and the saved file only.
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{kCn, "VIVivozud.exe"}));
}

} // namespace
