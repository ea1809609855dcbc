#include "../platform/ScopedTestState.h"

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "velquist/core/Utils/Production.h"
#include "velquist/platform/Errors.h"
#include "velquist/platform/Registry.h"

using velquist::utils::Production;
using namespace velquist::platform;

namespace {

constexpr std::uint64_t MB = 1024ull * 1024;
constexpr std::uint64_t GB = MB * 1024;
const std::string kEntry =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{7C3E91D5-2B48-4F0A-96E3-5A1D8B2C07F}";

struct SeedDrive {
    std::string name;
    const char* type;
    std::uint64_t free;
    bool ready = true;
    bool spaceReadable = true; // false: reading this drive's space fails (EIO)
};

// On Linux the system drive's root is "/"; the other drives carry Windows names.
class ProductionTest : public ::testing::Test {
protected:
    vqtest::StandInScope _standIn;

    void SetUp() override {
        Production::SetInstallPath("");
        Production::SetDataPath("");
    }

    void Drives(const std::vector<SeedDrive>& drives) {
        std::string json = "[";
        for (const auto& d : drives) {
            if (json.size() > 1) json += ",";
            std::string name;
            for (char c : d.name) name += c == '\\' ? std::string("\\\\") : std::string(1, c);
            json += "{\"Name\":\"" + name + "\",\"Type\":\"" + d.type +
                    "\",\"TotalFreeSpace\":" + std::to_string(d.free) + ",\"IsReady\":" + (d.ready ? "true" : "false") +
                    ",\"FreeSpaceReadable\":" + (d.spaceReadable ? "true" : "false") + "}";
        }
        vqtest::WriteText(_standIn.Path() / "drives.json", json + "]");
    }

    void Entry(const std::vector<std::pair<std::string, RegistryValue>>& values) {
        auto key = RegistryKey::CreateSubKey(RegistryHive::LocalMachine, RegistryView::Registry64, kEntry);
        ASSERT_TRUE(key);
        for (const auto& [name, value] : values) key->SetValue(name, value);
    }

    static RegistryValue Text(const std::string& s) { return {RegistryValueKind::String, s}; }
};

TEST_F(ProductionTest, NoEntryChangesNothing) {
    Drives({{"/", "Fixed", 500 * GB}});
    Production::SetInstallPath("kept");
    Production::Init();
    EXPECT_EQ(Production::InstallPath(), "kept");
    EXPECT_EQ(Production::DataPath(), "");
}

TEST_F(ProductionTest, InstallLocationNeedsOneGigabyteOnItsDrive) {
    Drives({{"/", "Fixed", 500 * GB}, {"D:\\", "Fixed", 1023 * MB}, {"E:\\", "Fixed", 1024 * MB}});
    Entry({{"InstallLocation", Text("D:\\Scanner\\")}, {"DataPath", Text("E:\\Data\\")}});
    Production::Init();
    EXPECT_EQ(Production::InstallPath(), "/VIvivozud");
    EXPECT_EQ(Production::DataPath(), "E:\\Data\\");

    Drives({{"/", "Fixed", 500 * GB}, {"D:\\", "Fixed", 1024 * MB}, {"E:\\", "Fixed", 1024 * MB}});
    Production::Init();
    EXPECT_EQ(Production::InstallPath(), "D:\\Scanner\\");
}

TEST_F(ProductionTest, RootsMustMatchExactly) {
    Drives({{"/", "Fixed", 10 * GB}, {"D:\\", "Fixed", 100 * GB}});
    for (const char* recorded : {"d:\\Scanner", "\\\\server\\share\\Scanner", "Scanner", ""}) {
        Entry({{"InstallLocation", Text(recorded)}});
        Production::Init();
        EXPECT_EQ(Production::InstallPath(), "/VIvivozud") << recorded;
    }
}

TEST_F(ProductionTest, OnlyTextValuesCountAndExpandableOnesAreExpanded) {
    Drives({{"/", "Fixed", 10 * GB}, {"D:\\", "Fixed", 100 * GB}});
    Entry({{"InstallLocation", RegistryValue{RegistryValueKind::DWord, std::int32_t{4}}}});
    Production::Init();
    EXPECT_EQ(Production::InstallPath(), "/VIvivozud");

    vqtest::ScopedEnv drive("VQ_SCANNER_DRIVE", "D:");
    Entry({{"InstallLocation", RegistryValue{RegistryValueKind::ExpandString, std::string("%VQ_SCANNER_DRIVE%\\S")}}});
    Production::Init();
    EXPECT_EQ(Production::InstallPath(), "D:\\S");
}

TEST_F(ProductionTest, DataFolderGoesToTheFixedDriveWithTheMostRoom) {
    Drives({{"/", "Fixed", 900 * GB}, {"D:\\", "Fixed", 100 * GB}, {"E:\\", "Fixed", 200 * GB}});
    Entry({});
    Production::Init();
    EXPECT_EQ(Production::DataPath(), "E:\\JXData");

    Drives({{"/", "Fixed", 900 * GB}, {"D:\\", "Fixed", 200 * GB}, {"E:\\", "Fixed", 200 * GB}});
    Production::Init();
    EXPECT_EQ(Production::DataPath(), "D:\\JXData");

    Drives({{"/", "Fixed", 900 * GB}});
    Production::Init();
    EXPECT_EQ(Production::DataPath(), "/JXData");
}

TEST_F(ProductionTest, SticksDiscsSharesAndEmptyDrivesAreNeverChosen) {
    Drives({{"/", "Fixed", 1 * GB},
            {"D:\\", "Removable", 900 * GB},
            {"E:\\", "CDRom", 900 * GB},
            {"F:\\", "Network", 900 * GB},
            {"G:\\", "Fixed", 0},
            {"H:\\", "Fixed", 900 * GB, false}});
    Entry({});
    Production::Init();
    EXPECT_EQ(Production::GetDataPath(), "/");
    EXPECT_EQ(Production::DataPath(), "/JXData");
    EXPECT_EQ(Production::InstallPath(), "/VIvivozud");
}

TEST_F(ProductionTest, TwoRunsGiveTheSameValuesAlsoAtOnce) {
    Drives({{"/", "Fixed", 10 * GB}, {"D:\\", "Fixed", 100 * GB}});
    Entry({{"InstallLocation", Text("D:\\Scanner")}});
    Production::Init();
    const auto install = Production::InstallPath();
    const auto data = Production::DataPath();
    std::vector<std::thread> runs;
    for (int i = 0; i < 4; ++i)
        runs.emplace_back([] {
            for (int j = 0; j < 20; ++j) Production::Init();
        });
    for (int j = 0; j < 50; ++j) {
        const auto seen = Production::InstallPath();
        EXPECT_EQ(seen, install);
    }
    for (auto& t : runs) t.join();
    EXPECT_EQ(Production::InstallPath(), install);
    EXPECT_EQ(Production::DataPath(), data);
    EXPECT_EQ(data, "D:\\JXData");
}

TEST_F(ProductionTest, AFailureEndsInitQuietly) {
    Entry({{"InstallLocation", Text("D:\\Scanner")}});
    vqtest::WriteText(_standIn.Path() / "drives.json", "not json");
    Production::SetDataPath("old");
    EXPECT_NO_THROW(Production::Init());
    EXPECT_EQ(Production::DataPath(), "old");
}

TEST_F(ProductionTest, FreeSpaceInWholeMegabytesOfTheExactName) {
    Drives({{"/", "Fixed", 5 * MB + MB - 1}, {"C:\\", "Fixed", 3 * MB}});
    EXPECT_EQ(Production::GetHardDiskSpace("/"), 5);
    EXPECT_EQ(Production::GetHardDiskSpace("C:\\"), 3);
    EXPECT_EQ(Production::GetHardDiskSpace("c:\\"), 0);
    EXPECT_EQ(Production::GetHardDiskSpace(""), 0);
    EXPECT_EQ(Production::GetSystemPath(), "/");
}

// Every drive below but D has a volume whose space cannot be read (a mapped
// share that is gone, an empty reader, a stuck disc): reading it would fail
// the call, so passing calls prove those drives were never read.
TEST_F(ProductionTest, OnlyTheDriveAskedForAndTheDataCandidatesAreRead) {
    Drives({{"/", "Fixed", 900 * GB, true, false},
            {"D:\\", "Fixed", 100 * GB},
            {"E:\\", "CDRom", 900 * GB, true, false},
            {"F:\\", "Removable", 900 * GB, true, false},
            {"Z:\\", "Network", 900 * GB, true, false}});
    // The stand-in does fail a read of those drives.
    for (const char* unreadable : {"/", "E:\\", "F:\\", "Z:\\"})
        EXPECT_THROW(Production::GetHardDiskSpace(unreadable), NativeError) << unreadable;

    EXPECT_EQ(Production::GetHardDiskSpace("D:\\"), 100 * 1024);
    EXPECT_EQ(Production::GetHardDiskSpace("Y:\\"), 0);
    EXPECT_EQ(Production::GetDataPath(), "D:\\");

    Entry({{"InstallLocation", Text("D:\\Scanner")}});
    Production::Init();
    EXPECT_EQ(Production::InstallPath(), "D:\\Scanner");
    EXPECT_EQ(Production::DataPath(), "D:\\JXData");
}

TEST_F(ProductionTest, NotReadyDrivesOfferNoSpace) {
    Drives({{"/", "Fixed", 10 * GB}, {"D:\\", "Fixed", 900 * GB, false}, {"E:\\", "Fixed", 5 * GB}});
    EXPECT_EQ(Production::GetHardDiskSpace("D:\\"), 0);
    EXPECT_EQ(Production::GetDataPath(), "E:\\");
}

TEST_F(ProductionTest, AnUnreadableDataCandidateEndsInitQuietly) {
    Drives({{"/", "Fixed", 10 * GB}, {"D:\\", "Fixed", 100 * GB}, {"G:\\", "Fixed", 200 * GB, true, false}});
    Entry({{"InstallLocation", Text("D:\\Scanner")}});
    Production::SetDataPath("old");
    EXPECT_THROW(Production::GetDataPath(), NativeError);
    EXPECT_NO_THROW(Production::Init());
    EXPECT_EQ(Production::InstallPath(), "D:\\Scanner");
    EXPECT_EQ(Production::DataPath(), "old");
}

TEST(ProductionPathRoot, Forms) {
    EXPECT_EQ(Production::PathRoot("C:\\Program Files\\X"), "C:\\");
    EXPECT_EQ(Production::PathRoot("d:/x"), "d:/");
    EXPECT_EQ(Production::PathRoot("C:x"), "C:");
    EXPECT_EQ(Production::PathRoot("\\\\server\\share\\dir"), "\\\\server\\share");
    EXPECT_EQ(Production::PathRoot("/opt/x"), "/");
    EXPECT_EQ(Production::PathRoot("relative\\x"), "");
    EXPECT_EQ(Production::PathRoot(""), "");
}

} // namespace
