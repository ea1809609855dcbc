// The USB adapter driver packages: which file a key names, where it comes
// from, and the fetch that downloads, extracts and finds its setup program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "../platform/ScopedTestState.h"
#include "TestLog.h"
#include "TestZip.h"
#include "velquist/core/Services/DeploymentSettings.h"
#include "velquist/core/Services/Logging.h"
#include "velquist/core/Utils/UsbDriverPackages.h"

namespace {

namespace fs = std::filesystem;
using velquist::models::NetworkEnum;
using velquist::utils::UsbDriverPackages;

const std::string Win10Asix = "ASIX_USB_Ethernet_Win10_x64_v4.20.1.0_Drivers_Setup_v2.1.0.0.zip";
const std::string Win11Asix = "ASIX_USB_Ethernet_Win11_x64_v4.22.1.0_Drivers_Setup_v2.1.0.0.zip";
const std::string Win10Realtek = "Install_USB_Win10_10067_20_01302026.zip";
const std::string Win11Realtek = "Install_USB_Win11_11022_20_02062026.zip";

class UsbDriverPackagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        velquist::testing::TestProgramFolder();
        Root = fs::temp_directory_path() / ("velquist-usbdriver-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Root);
        fs::create_directories(Root);
    }
    void TearDown() override { fs::remove_all(Root); }

    static void Touch(const fs::path& file, const std::string& text = "x") {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    fs::path Root;
};

} // namespace

TEST(UsbDriverPackages, TheRegionChoosesTheBucket) {
    const auto storage = velquist::utils::StorageSettings::From(velquist::services::DeploymentSettings());
    struct Case {
        NetworkEnum Region;
        std::string HostStart; // "" for no URL
    };
    const Case cases[] = {
        {NetworkEnum::China, storage.CdnBaseUrl + "/Driver/"},
        {NetworkEnum::USEast, "https://rezudeziradoz.s3.us-east-1."},
        {NetworkEnum::SouthEast, "https://zadoziruvorid2.s3.ap-southeast-1."},
        {static_cast<NetworkEnum>(5), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Region));
        const std::string url = UsbDriverPackages::PackageUrl(storage, c.Region, Win10Realtek);
        if (c.HostStart.empty()) {
            EXPECT_EQ(url, "");
            continue;
        }
        EXPECT_EQ(url.rfind(c.HostStart, 0), 0u) << url;
        EXPECT_NE(url.find("/Driver/" + Win10Realtek), std::string::npos) << url;
    }
    EXPECT_EQ(UsbDriverPackages::BucketFor(NetworkEnum::SouthEast), "zadoziruvorid2");
    EXPECT_EQ(UsbDriverPackages::BucketFor(NetworkEnum::USEast), "rezudeziradoz");
    EXPECT_EQ(UsbDriverPackages::BucketFor(NetworkEnum::China), "rezudeziradoz");
}

TEST(UsbDriverPackages, EveryPackageKeyHasItsFile) {
    // Every key the page can form names a package.
    for (const bool win11 : {false, true}) {
        for (const std::string vendor : {"asix", "realtek"}) {
            const auto found = UsbDriverPackages::FileNameMap().find(UsbDriverPackages::PackageKey(win11, vendor));
            ASSERT_NE(found, UsbDriverPackages::FileNameMap().end());
        }
    }
    EXPECT_EQ(UsbDriverPackages::FileNameMap().size(), 4u);
    EXPECT_EQ(UsbDriverPackages::PackageKey(true, "asix"), "win11-asix");
    EXPECT_EQ(UsbDriverPackages::FileNameMap().at("win11-asix"), Win11Asix);
    EXPECT_EQ(UsbDriverPackages::FileNameMap().at("win11-realtek"), Win11Realtek);
    EXPECT_EQ(UsbDriverPackages::FileNameMap().at("win10-asix"), Win10Asix);
    EXPECT_EQ(UsbDriverPackages::FileNameMap().at("win10-realtek"), Win10Realtek);
}

TEST_F(UsbDriverPackagesTest, TheSetupProgramIsTheFirstTopLevelExeByName) {
    struct Case {
        std::string Name;
        std::vector<std::string> Files; // a name ending in "/" is a folder
        std::string Setup;              // "" for none
    };
    const Case cases[] = {
        {"one at the top", {"Setup.exe", "drivers/rtk.inf", "readme.txt"}, "Setup.exe"},
        {"only in a sub-folder", {"Install/Setup.exe", "notes.txt"}, ""},
        {"the first by name, any letter case", {"b_setup.exe", "A_Setup.EXE", "c.exe"}, "A_Setup.EXE"},
        {"names equal but for case: the ordinal order decides", {"setup.exe", "Setup.exe"}, "Setup.exe"},
        {"a folder named like a program is no program", {"a.exe/", "b.exe"}, "b.exe"},
        {"nothing that ends in .exe", {"setup.exe.txt", "setup.msi", "exe"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path folder = Root / "package";
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& name : c.Files) {
            if (name.back() == '/') {
                fs::create_directories(folder / name);
            } else {
                Touch(folder / name);
            }
        }
        const fs::path found = UsbDriverPackages::FindSetupProgram(folder);
        EXPECT_EQ(found, c.Setup.empty() ? fs::path() : folder / c.Setup);
    }
    EXPECT_EQ(UsbDriverPackages::FindSetupProgram(Root / "missing"), fs::path());
}

TEST_F(UsbDriverPackagesTest, AFetchDownloadsIntoItsFolderThenExtractsAndFindsTheSetup) {
    const fs::path save = Root / "Downloads";
    const fs::path folder = save / fs::path(Win10Realtek).stem();
    Touch(folder / "left-over.txt", "from before");
    auto logger = velquist::logging::GetLogger("UsbDriverPackagesTest");
    bool downloaded = false;
    const auto fetched = UsbDriverPackages::Fetch(
        save, Win10Realtek,
        [&] {
            downloaded = true;
            velquist::testsupport::WriteZip(save / Win10Realtek, {{"Setup.exe", "setup"},
                                                                  {"drivers/", ""},
                                                                  {"drivers/rtk.inf", "inf"},
                                                                  {"drivers/Install.exe", "nested"}});
            return true;
        },
        *logger);
    EXPECT_TRUE(downloaded);
    EXPECT_TRUE(fetched.Downloaded);
    EXPECT_TRUE(fetched.Extracted);
    EXPECT_EQ(fetched.Folder, folder);
    EXPECT_EQ(fetched.SetupProgram, folder / "Setup.exe");
    EXPECT_EQ(velquist::testing::ReadBytes(folder / "drivers" / "rtk.inf"), "inf");
    EXPECT_EQ(velquist::testing::ReadBytes(folder / "left-over.txt"), "from before");
}

TEST_F(UsbDriverPackagesTest, AFetchStopsAtTheFirstStepThatFails) {
    auto logger = velquist::logging::GetLogger("UsbDriverPackagesTest");
    const fs::path save = Root / "new" / "Downloads";
    const fs::path folder = save / fs::path(Win11Asix).stem();

    // A failed transfer: the folder is there for the engine, nothing is extracted.
    bool folderReady = false;
    auto fetched = UsbDriverPackages::Fetch(
        save, Win11Asix,
        [&] {
            folderReady = fs::is_directory(save);
            return false;
        },
        *logger);
    EXPECT_TRUE(folderReady);
    EXPECT_FALSE(fetched.Downloaded);
    EXPECT_FALSE(fetched.Extracted);
    EXPECT_TRUE(fetched.SetupProgram.empty());
    EXPECT_FALSE(fs::exists(folder));

    // A file that is no archive: the extraction failure is logged.
    const auto logged = velquist::testing::LoggedLinesWith("libzip 解压异常").size();
    fetched = UsbDriverPackages::Fetch(
        save, Win11Asix,
        [&] {
            Touch(save / Win11Asix, "<html>maintenance</html>");
            return true;
        },
        *logger);
    EXPECT_TRUE(fetched.Downloaded);
    EXPECT_FALSE(fetched.Extracted);
    EXPECT_TRUE(fetched.SetupProgram.empty());
    EXPECT_EQ(velquist::testing::LoggedLinesWith("libzip 解压异常").size(), logged + 1);

    // What the download throws goes to the caller.
    EXPECT_THROW(UsbDriverPackages::Fetch(
                     save, Win11Asix, []() -> bool { throw std::runtime_error("no engine"); }, *logger),
                 std::runtime_error);
}

// A package larger than the free space fails its extraction before anything
// of it is written; nothing is run.
TEST_F(UsbDriverPackagesTest, APackageLargerThanTheFreeSpaceIsAFailedExtraction) {
    vqtest::StandInScope standIn;
    vqtest::WriteText(standIn.Path() / "drives.json",
                      R"([{"Name":"/","Type":"Fixed","TotalFreeSpace":4095,"IsReady":true}])");
    auto logger = velquist::logging::GetLogger("UsbDriverPackagesTest");
    const fs::path save = Root / "Downloads";
    const fs::path folder = save / fs::path(Win10Realtek).stem();
    const auto logged = velquist::testing::LoggedLinesWith("bytes free").size();
    const auto fetched = UsbDriverPackages::Fetch(
        save, Win10Realtek,
        [&] {
            velquist::testsupport::WriteZip(save / Win10Realtek, {{"Setup.exe", std::string(4096, 's')}});
            return true;
        },
        *logger);
    EXPECT_TRUE(fetched.Downloaded);
    EXPECT_FALSE(fetched.Extracted);
    EXPECT_TRUE(fetched.SetupProgram.empty());
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(velquist::testing::LoggedLinesWith("bytes free").size(), logged + 1);
}
