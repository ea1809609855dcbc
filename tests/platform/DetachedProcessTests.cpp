// The detached start of the update hand-off and the private Updates folder.
#include <velquist/platform/DetachedProcess.h>
#include <velquist/platform/Errors.h>
#include <velquist/platform/PrivateFolder.h>
#include <velquist/platform/Process.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace std::chrono_literals;
using velquist::platform::CreatePrivateFolder;
using velquist::platform::CurrentExecutablePath;
using velquist::platform::CurrentProcessId;
using velquist::platform::DetachedStartInfo;
using velquist::platform::FileNotFoundError;
using velquist::platform::StartDetached;
using velquist::tests::ChildProgram;
using velquist::tests::DecodeArguments;
using velquist::tests::TemporaryFolder;
using velquist::tests::WaitUntilGone;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether text is the child's whole "argsfile" record: the count line and as
// many argument lines after it, each with its line end.
bool IsWholeArgumentsRecord(const std::string& text) {
    if (text.rfind("count ", 0) != 0 || text.back() != '\n') return false;
    const auto count = std::strtoul(text.c_str() + 6, nullptr, 10);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) == count + 1;
}

// Waits for the child's whole record, not just for its file: the file is there
// (and may have a size) before the child has written all of it.
bool WaitForArguments(const fs::path& path, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (IsWholeArgumentsRecord(ReadAll(path))) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

[[maybe_unused]] void KillProcess(int pid) {
#ifdef _WIN32
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid))) {
        TerminateProcess(process, 1);
        CloseHandle(process);
    }
#else
    ::kill(pid, SIGKILL);
#endif
}

} // namespace

TEST(DetachedProcessTests, PassesTheArgumentsAndTheWorkingFolder) {
    TemporaryFolder folder;
    const fs::path work = folder.Path() / "a b & 100%";
    fs::create_directories(work);
    DetachedStartInfo info;
    info.FileName = ChildProgram();
    info.Arguments = {"argsfile", "out.txt", "plain", "with blank", "quote\"inside", "trailing\\", ""};
    info.WorkingDirectory = work;
    const int pid = StartDetached(info);
    EXPECT_GT(pid, 0);
    EXPECT_NE(pid, CurrentProcessId());
    ASSERT_TRUE(WaitForArguments(work / "out.txt", 20s));
    EXPECT_EQ(DecodeArguments(ReadAll(work / "out.txt")),
              (std::vector<std::string>{"plain", "with blank", "quote\"inside", "trailing\\", ""}));
    EXPECT_TRUE(WaitUntilGone(pid, 20s));
}

TEST(DetachedProcessTests, AMissingProgramIsFileNotFound) {
    TemporaryFolder folder;
    DetachedStartInfo info;
    info.FileName = folder.Path() / "no-such-program";
    EXPECT_THROW(StartDetached(info), FileNotFoundError);
}

TEST(DetachedProcessTests, KnowsItsOwnProcess) {
    const fs::path exe = CurrentExecutablePath();
    EXPECT_TRUE(exe.is_absolute());
    EXPECT_EQ(exe.stem().string().rfind("platform_tests", 0), 0u) << exe.string();
#ifdef _WIN32
    EXPECT_EQ(CurrentProcessId(), static_cast<int>(GetCurrentProcessId()));
#else
    EXPECT_EQ(CurrentProcessId(), static_cast<int>(::getpid()));
#endif
}

#ifndef _WIN32
TEST(DetachedProcessTests, RunsInASessionOfItsOwnWithNullStreamsAndNoInheritedDescriptors) {
    // A descriptor of ours without close-on-exec must not reach the program.
    TemporaryFolder folder;
    const int leaked = ::open((folder.Path() / "held").c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(leaked, 0);
    DetachedStartInfo info;
    info.FileName = ChildProgram();
    info.Arguments = {"sleep", "30000"};
    const int pid = StartDetached(info);
    ::close(leaked);

    const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    char state = 0;
    int parent = 0, group = 0, session = 0;
    fields >> state >> parent >> group >> session;
    EXPECT_NE(parent, ::getpid()) << "not our child";
    // A new session (led by the intermediate process, so the program can
    // never take a terminal), not ours and not our process group.
    EXPECT_NE(session, ::getsid(0));
    EXPECT_NE(group, ::getpgrp());
    EXPECT_EQ(group, session);
    // Descriptors above 2 may only be the program's own (its loader opening
    // libraries): none of ours, no pipe or socket.
    int standard = 0;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        std::error_code ec;
        const fs::path target = fs::read_symlink(entry.path(), ec);
        if (ec) continue; // closed meanwhile
        if (fd <= 2) {
            ++standard;
            EXPECT_EQ(target, fs::path("/dev/null")) << fd;
            continue;
        }
        EXPECT_NE(target, folder.Path() / "held") << fd;
        EXPECT_NE(target.string().rfind("pipe:", 0), 0u) << fd << " " << target.string();
        EXPECT_NE(target.string().rfind("socket:", 0), 0u) << fd << " " << target.string();
    }
    EXPECT_EQ(standard, 3);
    KillProcess(pid);
    EXPECT_TRUE(WaitUntilGone(pid, 20s));
}

// A program started with its standard streams closed gets the report pipe on
// descriptors 0 to 2; the start must still report the program's id.
TEST(DetachedProcessTests, ReportsTheStartWhenThisProgramsStandardStreamsAreClosed) {
    TemporaryFolder folder;
    DetachedStartInfo info;
    info.FileName = ChildProgram();
    info.Arguments = {"argsfile", "out.txt", "started"};
    info.WorkingDirectory = folder.Path();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(0);
        ::close(1);
        ::close(2);
        int code = 0;
        try {
            code = StartDetached(info) > 0 ? 0 : 3;
        } catch (...) {
            code = 2;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the start failed; 3: no process id";
    ASSERT_TRUE(WaitForArguments(folder.Path() / "out.txt", 20s));
    EXPECT_EQ(DecodeArguments(ReadAll(folder.Path() / "out.txt")), (std::vector<std::string>{"started"}));
}

TEST(PrivateFolderTests, OnlyTheUserMayEnter) {
    TemporaryFolder folder;
    const fs::path created = folder.Path() / "program" / "Updates";
    CreatePrivateFolder(created);
    struct stat info {};
    ASSERT_EQ(::stat(created.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    // An existing folder open to everyone is closed again.
    const fs::path open = folder.Path() / "open";
    fs::create_directories(open);
    fs::permissions(open, fs::perms::all);
    CreatePrivateFolder(open);
    ASSERT_EQ(::stat(open.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    // A link in its place, or a file, is refused.
    fs::create_directory_symlink(open, folder.Path() / "link");
    EXPECT_THROW(CreatePrivateFolder(folder.Path() / "link"), velquist::platform::InvalidOperationError);
    std::ofstream(folder.Path() / "file") << "x";
    EXPECT_THROW(CreatePrivateFolder(folder.Path() / "file"), velquist::platform::InvalidOperationError);
}
#else
namespace {

// The folder's access entries as "SID:mask", and whether the list is protected.
std::vector<std::string> AccessEntries(const fs::path& folder, bool& isProtected) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL dacl = nullptr;
    std::vector<std::string> entries;
    if (GetNamedSecurityInfoW(folder.wstring().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return {"<unreadable>"};
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    isProtected = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        wchar_t* sid = nullptr;
        ConvertSidToStringSidW(reinterpret_cast<PSID>(&allowed->SidStart), &sid);
        std::string text;
        for (const wchar_t* c = sid; c && *c; ++c) text.push_back(static_cast<char>(*c));
        LocalFree(sid);
        entries.push_back(std::to_string(allowed->Header.AceType) + ":" + text + ":" +
                          std::to_string(allowed->Mask == FILE_ALL_ACCESS));
    }
    LocalFree(descriptor);
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace

TEST(PrivateFolderTests, OnlyAdministratorsAndSystemMayEnter) {
    TemporaryFolder folder;
    const std::vector<std::string> expected{"0:S-1-5-18:1", "0:S-1-5-32-544:1"};
    for (const bool existing : {false, true}) {
        const fs::path target = folder.Path() / (existing ? "existing" : "new") / "Updates";
        if (existing) fs::create_directories(target);
        CreatePrivateFolder(target);
        EXPECT_TRUE(fs::is_directory(target));
        // Wine answers every file with a made-up list and keeps none it is
        // given; the list itself is checked on Windows only.
        if (velquist::tests::RunningUnderWine()) continue;
        bool isProtected = false;
        EXPECT_EQ(AccessEntries(target, isProtected), expected) << existing;
        EXPECT_TRUE(isProtected) << existing;
    }
    std::ofstream(folder.Path() / "file") << "x";
    EXPECT_THROW(CreatePrivateFolder(folder.Path() / "file"), velquist::platform::InvalidOperationError);
}
#endif
