#include "ScopedTestState.h"

#include "velquist/platform/Drives.h"
#include "velquist/platform/Errors.h"

#ifndef _WIN32
#include "../../src/platform/posix/Mounts.h"
#endif

#include <gtest/gtest.h>

#include <cerrno>

using namespace velquist::platform;
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
TEST(DrivesTest, DrivesAreTheLettersInOrderWithTheSystemDrive) {
    const auto drives = GetDrives();
    ASSERT_FALSE(drives.empty());
    std::string previous;
    bool sawSystem = false;
    for (const auto& d : drives) {
        ASSERT_EQ(d.Name.size(), 3u) << d.Name;
        EXPECT_EQ(d.Name.substr(1), ":\\");
        EXPECT_LT(previous, d.Name);
        previous = d.Name;
        sawSystem |= d.Name[0] == 'C';
    }
    EXPECT_TRUE(sawSystem);
}

TEST(DrivesTest, DriveOfTheTempFolderIsReadyWithItsSpace) {
    const fs::path temp = fs::temp_directory_path();
    const auto drive = GetDriveOf(temp / "some" / "file.txt");
    ASSERT_TRUE(drive);
    const std::wstring root = temp.root_name().wstring() + L"\\";
    EXPECT_EQ(vqtest::Wide(drive->Name), root);
    EXPECT_TRUE(drive->IsReady);
    EXPECT_GT(drive->TotalSize, 0u);
    EXPECT_LE(drive->TotalFreeSpace, drive->TotalSize);
    EXPECT_LE(drive->AvailableFreeSpace, drive->TotalFreeSpace);
    EXPECT_FALSE(drive->FileSystem.empty());
}
#else
class SeededDrivesTest : public ::testing::Test {
protected:
    vqtest::StandInScope _standIn;
    void Seed(const std::string& json) { vqtest::WriteText(_standIn.Path() / "drives.json", json); }
};

TEST_F(SeededDrivesTest, DriveListComesFromTheSeededFile) {
    Seed(R"([
  {"Name": "/", "Type": "Fixed", "IsReady": true, "TotalSize": 1000, "TotalFreeSpace": 600,
   "AvailableFreeSpace": 500, "VolumeLabel": "system", "FileSystem": "ext4"},
  {"Name": "/mnt/usb", "Type": "Removable", "TotalSize": 64, "TotalFreeSpace": 32, "FileSystem": "vfat"},
  {"Name": "/mnt/share", "Type": "Network", "IsReady": false}
])");
    const auto drives = GetDrives();
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[0].Name, "/");
    EXPECT_EQ(drives[0].Type, DriveType::Fixed);
    EXPECT_EQ(drives[0].TotalFreeSpace, 600u);
    EXPECT_EQ(drives[0].AvailableFreeSpace, 500u);
    EXPECT_EQ(drives[0].VolumeLabel, "system");
    EXPECT_EQ(drives[1].Type, DriveType::Removable);
    EXPECT_TRUE(drives[1].IsReady);
    EXPECT_EQ(drives[1].AvailableFreeSpace, 32u);  // defaults to the free space
    EXPECT_EQ(drives[2].Type, DriveType::Network);
    EXPECT_FALSE(drives[2].IsReady);
}

TEST_F(SeededDrivesTest, DriveOfAPathIsTheLongestWholeMountPoint) {
    Seed(R"([{"Name": "/"}, {"Name": "/mnt/usb"}, {"Name": "/mnt/usb/inner"}])");
    const std::pair<std::string, std::string> cases[] = {
        {"/mnt/usb/photos/a.jpg", "/mnt/usb"},
        {"/mnt/usb", "/mnt/usb"},
        {"/mnt/usbstick/file", "/"},
        {"/mnt/usb/inner/x", "/mnt/usb/inner"},
        {"/mnt/usb/inner/../x", "/mnt/usb"},
        {"/", "/"},
    };
    for (const auto& [path, expected] : cases) {
        const auto drive = GetDriveOf(path);
        ASSERT_TRUE(drive) << path;
        EXPECT_EQ(drive->Name, expected) << path;
    }
    Seed(R"([{"Name": "/data"}])");
    EXPECT_FALSE(GetDriveOf("/home/x"));
}

TEST_F(SeededDrivesTest, MalformedDriveListIsAnError) {
    for (const char* bad : {"[{\"Name\": ", "{\"Name\": \"/\"}", "[{\"Type\": \"Fixed\"}]",
                            "[{\"Name\": \"/\", \"Type\": \"Floppy\"}]", "[{\"Name\": \"/\", \"TotalSize\": -1}]"}) {
        Seed(bad);
        try {
            GetDrives();
            ADD_FAILURE() << "accepted " << bad;
        } catch (const NativeError& e) {
            EXPECT_EQ(e.NativeErrorCode(), EBADMSG) << bad;
            EXPECT_NE(std::string(e.what()).find("drives.json"), std::string::npos);
        }
    }
}

TEST(MountTableTest, DrivesAreTheDeviceNetworkRamAndRootMounts) {
    const auto entries = mounts::ParseMounts(
        "overlay / overlay rw,relatime 0 0\n"
        "proc /proc proc rw 0 0\n"
        "sysfs /sys sysfs rw 0 0\n"
        "/dev/sda1 /boot ext4 rw 0 0\n"
        "/dev/sdb1 /media/My\\040Stick vfat rw 0 0\n"
        "server:/export /mnt/nfs nfs4 rw 0 0\n"
        "//host/share /mnt/smb cifs rw 0 0\n"
        "tmpfs /run tmpfs rw 0 0\n"
        "tmpfs /run/user/1000 tmpfs rw 0 0\n"
        "/dev/sdc1 /run/media/me/STICK vfat rw 0 0\n"
        "tmpfs /dev/shm tmpfs rw 0 0\n"
        "tmpfs /sys/fs/cgroup tmpfs ro 0 0\n"
        "tmpfs /scratch tmpfs rw 0 0\n"
        "/dev/sr0 /media/cd iso9660 ro 0 0\n"
        "/dev/sda2 /boot ext4 rw 0 0\n"
        "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
        "broken line\n");
    std::vector<std::string> points;
    for (const auto& e : entries) points.push_back(e.MountPoint);
    EXPECT_EQ(points, (std::vector<std::string>{"/", "/media/My Stick", "/mnt/nfs", "/mnt/smb",
                                                "/run/media/me/STICK", "/scratch", "/media/cd", "/boot"}));
    EXPECT_EQ(entries.back().Source, "/dev/sda2");  // the later mount over /boot wins
}

TEST(MountTableTest, TypeComesFromTheFileSystemAndTheRemovableFlag) {
    vqtest::TempDir sys;
    // A removable disk with a partition, and a fixed disk.
    vqtest::WriteText(sys.Path() / "devices" / "sdz" / "removable", "1\n");
    vqtest::WriteText(sys.Path() / "devices" / "sdz" / "sdz1" / "partition", "1\n");
    vqtest::WriteText(sys.Path() / "devices" / "vdz" / "removable", "0\n");
    fs::create_directories(sys.Path() / "block");
    fs::create_directory_symlink(sys.Path() / "devices" / "sdz" / "sdz1", sys.Path() / "block" / "sdz1");
    fs::create_directory_symlink(sys.Path() / "devices" / "vdz", sys.Path() / "block" / "vdz");
    const fs::path block = sys.Path() / "block";
    using mounts::MountEntry;
    EXPECT_EQ(mounts::TypeOf(MountEntry{"/dev/sdz1", "/media/x", "vfat"}, block), DriveType::Removable);
    EXPECT_EQ(mounts::TypeOf(MountEntry{"/dev/vdz", "/data", "ext4"}, block), DriveType::Fixed);
    EXPECT_EQ(mounts::TypeOf(MountEntry{"server:/e", "/mnt/nfs", "nfs"}, block), DriveType::Network);
    EXPECT_EQ(mounts::TypeOf(MountEntry{"//h/s", "/mnt/smb", "cifs"}, block), DriveType::Network);
    EXPECT_EQ(mounts::TypeOf(MountEntry{"/dev/loop9", "/media/cd", "iso9660"}, block), DriveType::CDRom);
    EXPECT_EQ(mounts::TypeOf(MountEntry{"/dev/loop9", "/media/dvd", "udf"}, block), DriveType::CDRom);
    EXPECT_EQ(mounts::TypeOf(MountEntry{"tmpfs", "/run", "tmpfs"}, block), DriveType::Ram);
    EXPECT_EQ(mounts::TypeOf(MountEntry{"overlay", "/", "overlay"}, block), DriveType::Fixed);
}
#endif

} // namespace
