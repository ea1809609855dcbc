#include "ScopedTestState.h"

#include "velquist/platform/Drives.h"
#include "velquist/platform/Errors.h"

#ifdef _WIN32
#include "../../src/platform/win32/DriveLetter.h"
#else
#include "../../src/platform/posix/Mounts.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <optional>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/statvfs.h>
#endif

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

TEST(DrivesTest, SpaceOfAPathIsThatOfItsDrive) {
    const fs::path temp = fs::temp_directory_path();
    const auto space = GetVolumeSpaceOf(temp / "not" / "made" / "file.txt");
    ASSERT_TRUE(space);
    std::string root = vqtest::Utf8(temp.root_name()) + "\\";
    root[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])));
    const auto drive = GetDriveSpace(root);
    ASSERT_TRUE(drive) << root;
    EXPECT_EQ(space->TotalSize, drive->TotalSize);
    EXPECT_GT(space->TotalSize, 0u);
    EXPECT_LE(space->TotalFreeSpace, space->TotalSize);

    // The letter in either case; a path on no drive letter (a share) has none.
    root[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(root[0])));
    const auto lower = GetVolumeSpaceOf(root + "x");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->TotalSize, drive->TotalSize);
    EXPECT_FALSE(GetVolumeSpaceOf("\\\\server\\share\\x"));
    EXPECT_FALSE(GetVolumeSpaceOf("//server/share/x"));
    // The same drive through its device path; a share through one has none.
    const auto device = GetVolumeSpaceOf("\\\\?\\" + root + "x");
    ASSERT_TRUE(device);
    EXPECT_EQ(device->TotalSize, drive->TotalSize);
    EXPECT_FALSE(GetVolumeSpaceOf("\\\\?\\UNC\\server\\share\\x"));
}

TEST(DriveLetterTest, APathIsOnTheDriveItsTextNames) {
    struct Case {
        const wchar_t* Path;
        const wchar_t* CurrentFolder;
        std::optional<wchar_t> Letter;
    };
    const Case cases[] = {
        {L"C:\\x", L"D:\\work", L'C'},
        {L"c:/x", L"D:\\work", L'C'},
        {L"d:x", L"C:\\", L'D'}, // relative to that drive's own folder, still on it
        {L"E:", L"C:\\", L'E'},
        {L"\\\\?\\C:\\x", L"D:\\", L'C'},
        {L"\\\\?\\e:\\x\\y", L"D:\\", L'E'},
        {L"\\\\?\\C:", L"D:\\", L'C'},
        {L"\\\\.\\C:\\x", L"D:\\", L'C'},
        {L"x\\y", L"D:\\work", L'D'},
        {L"\\x", L"e:\\work", L'E'},
        {L"..\\x", L"\\\\?\\F:\\work", L'F'},
        {L"x", L"\\\\server\\share\\work", std::nullopt},
        {L"x", L"", std::nullopt},
        {L"\\\\server\\share\\x", L"C:\\", std::nullopt},
        {L"//server/share/x", L"C:\\", std::nullopt},
        {L"\\\\?\\UNC\\server\\share\\x", L"C:\\", std::nullopt},
        {L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\x", L"C:\\", std::nullopt},
        {L"\\\\?\\", L"C:\\", std::nullopt},
        {L"1:\\x", L"C:\\", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(win32::DriveLetterOf(c.Path, c.CurrentFolder), c.Letter)
            << vqtest::Utf8(c.Path) << " in " << vqtest::Utf8(c.CurrentFolder);
}

TEST(DrivesTest, ListHasTheDrivesNamesAndTypesInOrder) {
    const auto listed = ListDrives();
    const auto described = GetDrives();
    ASSERT_EQ(listed.size(), described.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].Name, described[i].Name);
        EXPECT_EQ(listed[i].Type, described[i].Type) << listed[i].Name;
    }
    const auto system =
        std::find_if(listed.begin(), listed.end(), [](const DriveEntry& d) { return d.Name == "C:\\"; });
    ASSERT_NE(system, listed.end());
    EXPECT_EQ(system->Type, DriveType::Fixed);
}

TEST(DrivesTest, SpaceOfOneDriveByItsExactName) {
    const auto space = GetDriveSpace("C:\\");
    ASSERT_TRUE(space);
    EXPECT_GT(space->TotalSize, 0u);
    EXPECT_LE(space->TotalFreeSpace, space->TotalSize);
    EXPECT_LE(space->AvailableFreeSpace, space->TotalFreeSpace);
    const auto described = GetVolumeSpaceOf("C:\\");
    ASSERT_TRUE(described);
    EXPECT_EQ(described->TotalSize, space->TotalSize);

    // Names are compared as written: no lower case, no missing separator.
    EXPECT_FALSE(GetDriveSpace("c:\\"));
    EXPECT_FALSE(GetDriveSpace("C:"));
    EXPECT_FALSE(GetDriveSpace(""));
    const DWORD mask = GetLogicalDrives();
    for (char letter = 'Z'; letter > 'C'; --letter) {
        if (mask & (1u << (letter - 'A'))) continue;
        EXPECT_FALSE(GetDriveSpace(std::string(1, letter) + ":\\")) << letter;
        break;
    }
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
    EXPECT_EQ(drives[1].AvailableFreeSpace, 32u); // defaults to the free space
    EXPECT_EQ(drives[2].Type, DriveType::Network);
    EXPECT_FALSE(drives[2].IsReady);
}

TEST_F(SeededDrivesTest, ListAndOneDrivesSpaceFromTheSeededFile) {
    Seed(R"([
  {"Name": "/", "Type": "Fixed", "TotalSize": 1000, "TotalFreeSpace": 600, "AvailableFreeSpace": 500},
  {"Name": "/mnt/card", "Type": "Removable", "IsReady": false, "TotalSize": 64, "TotalFreeSpace": 32},
  {"Name": "/mnt/share", "Type": "Network", "TotalSize": 900, "TotalFreeSpace": 800, "FreeSpaceReadable": false}
])");
    const auto listed = ListDrives();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].Name, "/");
    EXPECT_EQ(listed[0].Type, DriveType::Fixed);
    EXPECT_EQ(listed[1].Type, DriveType::Removable);
    EXPECT_EQ(listed[2].Name, "/mnt/share");
    EXPECT_EQ(listed[2].Type, DriveType::Network);

    const auto root = GetDriveSpace("/");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->TotalSize, 1000u);
    EXPECT_EQ(root->TotalFreeSpace, 600u);
    EXPECT_EQ(root->AvailableFreeSpace, 500u);
    EXPECT_FALSE(GetDriveSpace("/mnt/card")); // not ready
    EXPECT_FALSE(GetDriveSpace("/mnt"));      // no such drive
    try {
        GetDriveSpace("/mnt/share");
        ADD_FAILURE() << "read an unreadable drive";
    } catch (const NativeError& e) {
        EXPECT_EQ(e.NativeErrorCode(), EIO);
        EXPECT_NE(std::string(e.what()).find("/mnt/share"), std::string::npos);
    }
    // The whole list reads every drive's space, the unreadable one's too.
    EXPECT_THROW(GetDrives(), NativeError);
    // The space of a path reads its own drive only.
    const auto home = GetVolumeSpaceOf("/home");
    ASSERT_TRUE(home);
    EXPECT_EQ(home->AvailableFreeSpace, 500u);
    EXPECT_FALSE(GetVolumeSpaceOf("/mnt/card/photos"));
    try {
        GetVolumeSpaceOf("/mnt/share/folder");
        ADD_FAILURE() << "read an unreadable drive";
    } catch (const NativeError& e) {
        EXPECT_EQ(e.NativeErrorCode(), EIO);
        EXPECT_NE(std::string(e.what()).find("/mnt/share"), std::string::npos);
    }
}

TEST_F(SeededDrivesTest, WithoutTheSeededFileTheMountedRootIsListedAndRead) {
    const auto listed = ListDrives();
    const auto root = std::find_if(listed.begin(), listed.end(), [](const DriveEntry& d) { return d.Name == "/"; });
    ASSERT_NE(root, listed.end());
    const auto space = GetDriveSpace("/");
    ASSERT_TRUE(space);
    EXPECT_GT(space->TotalSize, 0u);
    EXPECT_LE(space->TotalFreeSpace, space->TotalSize);
    EXPECT_FALSE(GetDriveSpace("/no/such/mount/point"));
}

TEST_F(SeededDrivesTest, SpaceOfAPathIsThatOfTheLongestWholeMountPoint) {
    // Each drive's size tells which one was read.
    Seed(R"([{"Name": "/", "TotalSize": 1}, {"Name": "/mnt/usb", "TotalSize": 2},
             {"Name": "/mnt/usb/inner", "TotalSize": 3}])");
    const std::pair<std::string, std::uint64_t> cases[] = {
        {"/mnt/usb/photos/a.jpg", 2}, {"/mnt/usb", 2}, {"/mnt/usbstick/file", 1}, {"/mnt/usb/inner/x", 3},
        {"/mnt/usb/inner/../x", 2},   {"/", 1},
    };
    for (const auto& [path, size] : cases) {
        const auto space = GetVolumeSpaceOf(path);
        ASSERT_TRUE(space) << path;
        EXPECT_EQ(space->TotalSize, size) << path;
    }
    Seed(R"([{"Name": "/data"}])");
    EXPECT_FALSE(GetVolumeSpaceOf("/home/x"));

    // A trailing "/" adds no component: "/mnt/" is shorter than "/mnt/a",
    // whichever of the two is listed first.
    const std::pair<std::string, std::uint64_t> trailing[] = {
        {"/mnt/a/x", 2}, {"/mnt/a", 2}, {"/mnt/a/", 2}, {"/mnt/ab", 1}, {"/mnt/b/x", 1}, {"/mnt", 1},
    };
    for (const char* list : {R"([{"Name": "/mnt/", "TotalSize": 1}, {"Name": "/mnt/a", "TotalSize": 2}])",
                             R"([{"Name": "/mnt/a", "TotalSize": 2}, {"Name": "/mnt/", "TotalSize": 1}])",
                             R"([{"Name": "/mnt", "TotalSize": 1}, {"Name": "/mnt/a/", "TotalSize": 2}])",
                             R"([{"Name": "/mnt/a//", "TotalSize": 2}, {"Name": "/mnt//", "TotalSize": 1}])"}) {
        Seed(list);
        for (const auto& [path, size] : trailing) {
            const auto space = GetVolumeSpaceOf(path);
            ASSERT_TRUE(space) << list << " " << path;
            EXPECT_EQ(space->TotalSize, size) << list << " " << path;
        }
    }
}

// Where a path runs through a link, the kernel follows the link before it
// takes "..": "link/.." is the folder above the link's target, not base. The
// space measured is that of the place the kernel reaches, with the seeded
// drives and without them.
TEST_F(SeededDrivesTest, SpaceOfAPathThroughALinkIsWhereTheKernelTakesIt) {
    vqtest::TempDir base;
    vqtest::TempDir elsewhere;
    const fs::path home = fs::canonical(base.Path());
    const fs::path away = fs::canonical(elsewhere.Path());
    fs::create_directories(away / "inner");
    fs::create_directory_symlink(away / "inner", home / "link");
    const auto entry = [](const fs::path& name, int size) {
        return R"({"Name": ")" + name.string() + R"(", "TotalSize": )" + std::to_string(size) + "}";
    };
    Seed("[" + entry("/", 1) + ", " + entry(home, 2) + ", " + entry(away, 3) + "]");
    const std::pair<fs::path, std::uint64_t> seeded[] = {
        {home / "link" / ".." / "DX", 3},
        {home / "link" / "x" / ".." / ".." / "DX", 3},
        {home / "new" / ".." / "link" / "DX", 3}, // once "new" is made, it leads through the link
        {home / "new" / ".." / "DX", 2},
    };
    for (const auto& [path, size] : seeded) {
        const auto space = GetVolumeSpaceOf(path);
        ASSERT_TRUE(space) << path;
        EXPECT_EQ(space->TotalSize, size) << path;
    }

    // The real file systems: a link into /dev/shm (tmpfs here), whose ".." is
    // the folder above /dev/shm, and a base on another file system.
    std::error_code ec;
    const fs::path shm = fs::canonical("/dev/shm", ec);
    if (ec) GTEST_SKIP() << "no /dev/shm";
    fs::create_directory_symlink(shm, home / "shm");
    const auto total = [](const fs::path& folder) {
        struct statvfs st {};
        EXPECT_EQ(::statvfs(folder.c_str(), &st), 0) << folder;
        return static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize;
    };
    const std::pair<fs::path, fs::path> real[] = {
        {home / "shm" / ".." / "DX", shm.parent_path()},
        {home / "shm" / ".." / shm.filename() / "DX" / "file", shm},
        {home / "shm" / "DX" / ".." / ".." / "DX", shm.parent_path()},
    };
    fs::remove(_standIn.Path() / "drives.json");
    int told = 0;
    for (const auto& [path, reached] : real) {
        // Only a place whose size differs from base's tells the two apart.
        if (total(reached) == total(home)) continue;
        ++told;
        const auto space = GetVolumeSpaceOf(path);
        ASSERT_TRUE(space) << path;
        EXPECT_EQ(space->TotalSize, total(reached)) << path;
    }
    if (told == 0) GTEST_SKIP() << "/dev/shm and its folder are the size of " << home;
}

// Without the seeded file the space is the file system's that a write below
// the path would meet: that of its nearest existing folder.
TEST_F(SeededDrivesTest, SpaceOfAPathNotMadeYetIsThatOfItsNearestFolder) {
    vqtest::TempDir dir;
    vqtest::WriteText(dir.Path() / "file", "a file on the way");
    struct statvfs st {};
    ASSERT_EQ(::statvfs(dir.Path().c_str(), &st), 0);
    const std::uint64_t total = static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize;
    for (const fs::path& path : {dir.Path(), dir.Path() / "a" / "b" / "c", dir.Path() / "file" / "x",
                                 dir.Path() / "a" / ".." / "b" / "", fs::relative(dir.Path() / "a")}) {
        const auto space = GetVolumeSpaceOf(path);
        ASSERT_TRUE(space) << path;
        EXPECT_EQ(space->TotalSize, total) << path;
        EXPECT_LE(space->AvailableFreeSpace, space->TotalSize) << path;
    }
}

// A file system that the drive list leaves out is measured as itself, not as
// the listed drive whose mount point contains it. /dev/shm is such a file
// system wherever it exists (RAM under /dev is no drive); so is any overlay
// or FUSE mount.
TEST_F(SeededDrivesTest, AFileSystemTheDriveListLeavesOutIsMeasuredAsItself) {
    std::optional<fs::path> unlisted;
    for (const fs::path candidate : {"/dev/shm", "/run/shm", "/dev"}) {
        struct stat folder {};
        if (::stat(candidate.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) continue;
        // The listed drive that would hold it, and whether it is another file system.
        std::string holder;
        for (const auto& drive : ListDrives()) {
            const std::string& name = drive.Name;
            const bool contains =
                name == "/" || candidate.string() == name || candidate.string().starts_with(name + "/");
            if (contains && name.size() >= holder.size()) holder = name;
        }
        struct stat mountPoint {};
        if (holder.empty() || holder == candidate.string() || ::stat(holder.c_str(), &mountPoint) != 0 ||
            mountPoint.st_dev == folder.st_dev) {
            continue;
        }
        unlisted = candidate;
        break;
    }
    if (!unlisted) GTEST_SKIP() << "no file system outside the drive list here";
    SCOPED_TRACE(unlisted->string());

    struct statvfs st {};
    ASSERT_EQ(::statvfs(unlisted->c_str(), &st), 0);
    const std::uint64_t total = static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize;
    const auto space = GetVolumeSpaceOf(*unlisted / "velquist-not-made" / "DX");
    ASSERT_TRUE(space);
    EXPECT_EQ(space->TotalSize, total);
    const auto root = GetDriveSpace("/");
    ASSERT_TRUE(root);
    EXPECT_NE(space->TotalSize, root->TotalSize) << "cannot tell the two apart";
}

TEST_F(SeededDrivesTest, MalformedDriveListIsAnError) {
    for (const char* bad : {"[{\"Name\": ", "{\"Name\": \"/\"}", "[{\"Type\": \"Fixed\"}]",
                            "[{\"Name\": \"/\", \"Type\": \"Floppy\"}]", "[{\"Name\": \"/\", \"TotalSize\": -1}]",
                            // An empty mount point would hold every path.
                            "[{\"Name\": \"/\"}, {\"Name\": \"\", \"TotalSize\": 5}]"}) {
        Seed(bad);
        try {
            GetDrives();
            ADD_FAILURE() << "accepted " << bad;
        } catch (const NativeError& e) {
            EXPECT_EQ(e.NativeErrorCode(), EBADMSG) << bad;
            EXPECT_NE(std::string(e.what()).find("drives.json"), std::string::npos);
        }
        try {
            GetVolumeSpaceOf("/home/x");
            ADD_FAILURE() << "measured a path with " << bad;
        } catch (const NativeError& e) {
            EXPECT_EQ(e.NativeErrorCode(), EBADMSG) << bad;
        }
    }
}

TEST(MountTableTest, DrivesAreTheDeviceNetworkRamAndRootMounts) {
    const auto entries = mounts::ParseMounts("overlay / overlay rw,relatime 0 0\n"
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
    EXPECT_EQ(points, (std::vector<std::string>{"/", "/media/My Stick", "/mnt/nfs", "/mnt/smb", "/run/media/me/STICK",
                                                "/scratch", "/media/cd", "/boot"}));
    EXPECT_EQ(entries.back().Source, "/dev/sda2"); // the later mount over /boot wins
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
