// The Linux stand-ins' own files (drive list, registry hives, power state,
// file version table, Windows settings) and the kernel's files read the same
// way: only regular files within a bound are read.
#ifndef _WIN32
#include "InChild.h"
#include "ScopedTestState.h"

#include "velquist/platform/Drives.h"
#include "velquist/platform/Errors.h"
#include "velquist/platform/FileVersion.h"
#include "velquist/platform/Power.h"
#include "velquist/platform/Registry.h"
#include "velquist/platform/WindowsPath.h"

#include "../../src/platform/posix/StandIn.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace velquist::platform;

constexpr const char* kBalanced = "381b4222-f694-41f0-9685-ff5bb260df2e";

// What reading one kind of file came to: 0 and no message when it was read.
struct Outcome {
    int Code = 0;
    std::string Message;
};

template <class F>
Outcome Catching(F&& read) {
    try {
        read();
        return {};
    } catch (const NativeError& e) {
        return {static_cast<int>(e.NativeErrorCode()), e.what()};
    }
}

struct Kind {
    const char* File; // under the stand-in folder
    std::size_t Limit;
    const char* Valid; // a small content that reads without error
    int Missing;       // the code when there is no file
    bool CodeOnly;     // the power functions give codes, no message
    std::function<Outcome()> Read;
};

const Kind kKinds[] = {
    {"drives.json", standin::kDriveListSizeLimit, "[]", 0, false, [] { return Catching([] { GetDrives(); }); }},
    {"registry/HKLM.json", standin::kRegistryHiveSizeLimit, "{}", 0, false,
     [] { return Catching([] { RegistryKey::Open(RegistryHive::LocalMachine, RegistryView::Default, "X", false); }); }},
    {"power.json", standin::kPowerFileSizeLimit, R"({"ActiveScheme": "381b4222-f694-41f0-9685-ff5bb260df2e"})", ENOENT,
     true,
     [] {
         Guid active = *Guid::TryParse(kBalanced);
         return Outcome{static_cast<int>(PowerGetActiveScheme(active)), ""};
     }},
    {"file-versions.json", standin::kFileVersionTableSizeLimit, "{}", 0, false,
     [] {
         const fs::path file = FromWindowsPath("C:\\Tools\\x.dll");
         vqtest::WriteText(file, "MZ");
         return Catching([&] { FileVersionText(file); });
     }},
    {"windows.json", standin::kWindowsSettingsSizeLimit, "{}", 0, false,
     [] { return Catching([] { WindowsSystemDirectoryText(); }); }},
};

// Bytes this process has read so far (/proc/self/io's "rchar").
std::uint64_t BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string name;
    std::uint64_t value = 0;
    while (io >> name >> value)
        if (name == "rchar:") return value;
    return 0;
}

// Leaves the process about 512 MiB more address space than it has, so a read
// without end fails soon instead of filling the machine's memory.
void BoundMemoryGrowth() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    if (!(statm >> pages)) return;
    const rlim_t limit = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{512} << 20);
    const rlimit bound{limit, limit};
    ::setrlimit(RLIMIT_AS, &bound);
}

class StandInFileTest : public ::testing::Test {
protected:
    vqtest::StandInScope _standIn;

    fs::path PathOf(const Kind& kind) const { return _standIn.Path() / kind.File; }

    // Runs the read in a child, which an alarm ends should it block; gives
    // "<code> <bytes read> <message>".
    static std::string ReadInChild(const Kind& kind) {
        return vqtest::InChildSaying([&] {
            BoundMemoryGrowth();
            const std::uint64_t before = BytesRead();
            const Outcome outcome = kind.Read();
            const std::uint64_t read = BytesRead() - before;
            return std::to_string(outcome.Code) + " " + std::to_string(read) + " " + outcome.Message;
        });
    }
};

// A pipe (which blocked the open for ever), a device that never ends and an
// empty one are refused at once, naming the file, before a byte is read.
TEST_F(StandInFileTest, AFileThatIsNoRegularFileIsRefusedWithoutBlockingOrReading) {
    const std::pair<const char*, std::function<void(const fs::path&)>> cases[] = {
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p; }},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"a link to /dev/null", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }},
    };
    for (const Kind& kind : kKinds) {
        for (const auto& [name, make] : cases) {
            SCOPED_TRACE(std::string(kind.File) + " as " + name);
            const fs::path file = PathOf(kind);
            fs::create_directories(file.parent_path());
            make(file);
            std::istringstream said(ReadInChild(kind));
            int code = -1;
            std::uint64_t read = 0;
            std::string message;
            said >> code >> read;
            std::getline(said, message);
            fs::remove(file);
            if (said.fail()) {
                ADD_FAILURE() << said.str();
                continue;
            }
            EXPECT_EQ(code, EINVAL) << said.str();
            // The stand-in read nothing (what the count's own reading takes aside).
            EXPECT_LT(read, 64u << 10) << said.str();
            if (!kind.CodeOnly) {
                EXPECT_NE(message.find(file.string()), std::string::npos) << message;
                EXPECT_NE(message.find("not a regular file"), std::string::npos) << message;
            }
        }
    }
}

// Each kind of file is read up to its bound; one byte more is refused, naming
// the file, and the file stays as it was.
TEST_F(StandInFileTest, AFilePastItsKindsBoundIsRefused) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.File);
        const fs::path file = PathOf(kind);
        const std::string valid = kind.Valid;
        ASSERT_LT(valid.size(), kind.Limit);
        vqtest::WriteText(file, valid + std::string(kind.Limit - valid.size(), ' '));
        ASSERT_EQ(fs::file_size(file), kind.Limit);
        EXPECT_EQ(kind.Read().Code, 0);

        vqtest::WriteText(file, valid + std::string(kind.Limit + 1 - valid.size(), ' '));
        const Outcome outcome = kind.Read();
        EXPECT_EQ(outcome.Code, EFBIG);
        if (!kind.CodeOnly) {
            EXPECT_NE(outcome.Message.find(file.string()), std::string::npos) << outcome.Message;
            EXPECT_NE(outcome.Message.find(std::to_string(kind.Limit)), std::string::npos) << outcome.Message;
        }
        EXPECT_EQ(fs::file_size(file), kind.Limit + 1);
        fs::remove(file);
        EXPECT_EQ(kind.Read().Code, kind.Missing);
    }
}

std::string ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// procfs tells a size of 0 and sysfs a page, whatever the file holds: they
// are read as they are, and only the bytes read count against the bound.
TEST(KernelFileTest, TheKernelsOwnFilesStayReadable) {
    std::string mounts;
    ASSERT_TRUE(standin::ReadFileIfExists("/proc/mounts", mounts, standin::kMountTableSizeLimit));
    bool root = false;
    std::istringstream lines(mounts);
    for (std::string source, point, rest; lines >> source >> point && std::getline(lines, rest);)
        root = root || point == "/";
    EXPECT_TRUE(root) << mounts;

    try {
        std::string part;
        standin::ReadFileIfExists("/proc/self/mounts", part, 8);
        ADD_FAILURE() << "read past the bound: " << part;
    } catch (const NativeError& e) {
        EXPECT_EQ(e.NativeErrorCode(), EFBIG);
        EXPECT_NE(std::string(e.what()).find("/proc/self/mounts"), std::string::npos) << e.what();
    }

    int flags = 0;
    std::error_code ec;
    for (fs::directory_iterator it("/sys/class/block", ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path file = it->path() / "removable";
        if (!fs::exists(file)) continue;
        std::string flag;
        ASSERT_TRUE(standin::ReadFileIfExists(file, flag, standin::kSysfsAttributeSizeLimit)) << file;
        EXPECT_EQ(flag, ReadWhole(file)) << file;
        EXPECT_TRUE(flag == "0\n" || flag == "1\n") << file << ": " << flag;
        ++flags;
    }
    if (flags == 0) GTEST_SKIP() << "no block device with a removable flag here";
}

} // namespace
#endif
