#include "ScopedTestState.h"

#include "velquist/platform/Errors.h"
#include "velquist/platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
extern char** environ;
#endif

using namespace velquist::platform;
namespace fs = std::filesystem;

namespace {

constexpr int kChildCreatedNew = 10;
constexpr int kChildFoundHolder = 20;

// A second copy of this test program running the disabled child case below.
class ChildProcess {
public:
    ChildProcess(const std::string& mutexName, const std::string& mode) {
        vqtest::ScopedEnv name("VELQUIST_MUTEX_CHILD_NAME", mutexName);
        vqtest::ScopedEnv how("VELQUIST_MUTEX_CHILD_MODE", mode);
        // A sharded run's settings would leave the child's one case to another shard.
        vqtest::ScopedEnv totalShards("GTEST_TOTAL_SHARDS", std::nullopt);
        vqtest::ScopedEnv shardIndex("GTEST_SHARD_INDEX", std::nullopt);
        const std::string filter = "--gtest_filter=SingleInstanceChild.DISABLED_Run";
        const std::string disabled = "--gtest_also_run_disabled_tests";
#ifdef _WIN32
        wchar_t exe[MAX_PATH];
        GetModuleFileNameW(nullptr, exe, MAX_PATH);
        std::wstring command =
            L"\"" + std::wstring(exe) + L"\" " + vqtest::Wide(filter) + L" " + vqtest::Wide(disabled);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(exe, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            throw std::runtime_error("CreateProcessW failed");
        CloseHandle(pi.hThread);
        _process = pi.hProcess;
#else
        const std::string exe = fs::read_symlink("/proc/self/exe").string();
        char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(filter.c_str()),
                        const_cast<char*>(disabled.c_str()), nullptr};
        if (posix_spawn(&_pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0)
            throw std::runtime_error("posix_spawn failed");
#endif
    }

    ~ChildProcess() {
        Kill();
#ifdef _WIN32
        if (_process) CloseHandle(_process);
#endif
    }

    int Wait() {
#ifdef _WIN32
        WaitForSingleObject(_process, 60000);
        DWORD code = 0;
        GetExitCodeProcess(_process, &code);
        _done = true;
        return static_cast<int>(code);
#else
        int status = 0;
        waitpid(_pid, &status, 0);
        _done = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    }

    void Kill() {
        if (_done) return;
#ifdef _WIN32
        TerminateProcess(_process, 99);
#else
        ::kill(_pid, SIGKILL);
#endif
        Wait();
    }

private:
    bool _done = false;
#ifdef _WIN32
    HANDLE _process = nullptr;
#else
    pid_t _pid = -1;
#endif
};

bool WaitForFile(const fs::path& file) {
    for (int i = 0; i < 600; ++i) {
        if (fs::exists(file)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Every test keeps its lock files in a folder of its own, removed after it
// (on Linux the program's lock folder is /tmp, where a test run's lock files
// would stay); the child processes inherit it.
class SingleInstanceTest : public ::testing::Test {
protected:
    std::string UniqueName(const std::string& tag) {
        _names.push_back("Velquist_Test_" + tag + "_" +
                         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        return "Global\\" + _names.back();
    }
    const fs::path& LockFolder() const { return _locks.Path(); }

#ifndef _WIN32
    void TearDown() override {
        for (const std::string& name : _names) {
            const std::string file = "Global_" + name + ".lock";
            EXPECT_TRUE(fs::exists(_locks.Path() / file)) << file;
            EXPECT_FALSE(fs::exists(fs::path("/tmp") / file)) << "left in /tmp: " << file;
        }
    }
#endif

private:
    vqtest::TempDir _locks;
    vqtest::ScopedEnv _lockDir{"VELQUIST_LOCK_DIR", vqtest::Utf8(_locks.Path())};
    std::vector<std::string> _names;
};

TEST_F(SingleInstanceTest, SecondCreateInTheSameProcessFindsTheHolder) {
    const std::string name = UniqueName("same");
    bool createdNew = false;
    auto first = NamedMutex::Create(name, createdNew);
    ASSERT_TRUE(first);
    EXPECT_TRUE(createdNew);
    EXPECT_TRUE(first->Owned());

    auto second = NamedMutex::Create(name, createdNew);
    ASSERT_TRUE(second);
    EXPECT_FALSE(createdNew);
    EXPECT_FALSE(second->Owned());
    EXPECT_TRUE(second->Problem().empty()) << second->Problem(); // another holder is no problem
    second.reset();

    first->Release();
    first->Release(); // a second release does nothing
    EXPECT_FALSE(first->Owned());
    first.reset();

    auto third = NamedMutex::Create(name, createdNew);
    EXPECT_TRUE(createdNew);
}

TEST_F(SingleInstanceTest, DestroyingTheHolderReleasesTheMutex) {
    const std::string name = UniqueName("scope");
    bool createdNew = false;
    { auto held = NamedMutex::Create(name, createdNew); }
    auto again = NamedMutex::Create(name, createdNew);
    EXPECT_TRUE(createdNew);
}

TEST_F(SingleInstanceTest, AnotherProcessSeesTheHolderUntilItReleases) {
    const std::string name = UniqueName("child");
    bool createdNew = false;
    auto held = NamedMutex::Create(name, createdNew);
    ASSERT_TRUE(createdNew);
    {
        ChildProcess child(name, "probe");
        EXPECT_EQ(child.Wait(), kChildFoundHolder);
    }
    held->Release();
    {
        ChildProcess child(name, "probe");
        EXPECT_EQ(child.Wait(), kChildCreatedNew);
    }
}

TEST_F(SingleInstanceTest, MutexOfAKilledHolderCanBeTakenAgain) {
    vqtest::TempDir dir;
    const std::string name = UniqueName("killed");
    const fs::path ready = dir.Path() / "ready";
    ChildProcess holder(name, "hold:" + vqtest::Utf8(ready));
    ASSERT_TRUE(WaitForFile(ready));

    bool createdNew = true;
    auto probe = NamedMutex::Create(name, createdNew);
    EXPECT_FALSE(createdNew);
    probe.reset();

    holder.Kill();
    auto after = NamedMutex::Create(name, createdNew);
    EXPECT_TRUE(createdNew);
}

#ifndef _WIN32
TEST_F(SingleInstanceTest, LockFileIsMachineWideInTmp) {
    const std::string tag = "tmp_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    const std::string name = "Global\\Velquist_{" + tag + "}";
    const fs::path lockFile = "/tmp/Global_Velquist__" + tag + "_.lock";
    vqtest::ScopedEnv unset("VELQUIST_LOCK_DIR", std::nullopt);
    {
        bool createdNew = false;
        auto held = NamedMutex::Create(name, createdNew);
        EXPECT_TRUE(createdNew);
        EXPECT_TRUE(held->Problem().empty());
        EXPECT_TRUE(fs::is_regular_file(lockFile));
    }
    fs::remove(lockFile);
}

// Whatever stands at the lock path and is no lockable file counts as another
// instance: nothing is thrown, nothing is followed or changed, and the reason
// is told.
TEST_F(SingleInstanceTest, UnusableLockPathCountsAsAnotherInstanceAndSaysWhy) {
    vqtest::TempDir dir;
    const fs::path locks = dir.Path() / "locks";
    fs::create_directories(locks);
    vqtest::ScopedEnv lockDir("VELQUIST_LOCK_DIR", vqtest::Utf8(locks));
    const std::string name = "Global\\Velquist_{planted}";
    const fs::path lockFile = locks / "Global_Velquist__planted_.lock";
    const fs::path target = dir.Path() / "target";
    vqtest::WriteText(target, "keep");

    struct Case {
        const char* What;
        std::function<void()> Plant;
        const char* Reason;
    };
    const Case cases[] = {
        {"link to a file", [&] { fs::create_symlink(target, lockFile); }, "symbolic link"},
        {"dangling link", [&] { fs::create_symlink(dir.Path() / "nowhere", lockFile); }, "symbolic link"},
        {"folder", [&] { fs::create_directory(lockFile); }, "folder"},
        {"named pipe", [&] { ASSERT_EQ(::mkfifo(lockFile.c_str(), 0666), 0); }, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        c.Plant();
        bool createdNew = true;
        std::unique_ptr<NamedMutex> mutex;
        ASSERT_NO_THROW(mutex = NamedMutex::Create(name, createdNew));
        ASSERT_TRUE(mutex);
        EXPECT_FALSE(createdNew);
        EXPECT_FALSE(mutex->Owned());
        EXPECT_NE(mutex->Problem().find(vqtest::Utf8(lockFile)), std::string::npos) << mutex->Problem();
        EXPECT_NE(mutex->Problem().find(c.Reason), std::string::npos) << mutex->Problem();
        EXPECT_EQ(mutex->Problem().find('\n'), std::string::npos);
        EXPECT_EQ(vqtest::ReadText(target), "keep");
        fs::remove(lockFile);
    }

    // A lock folder that is a file: the path cannot even be opened.
    vqtest::ScopedEnv underFile("VELQUIST_LOCK_DIR", vqtest::Utf8(target));
    bool createdNew = true;
    std::unique_ptr<NamedMutex> mutex;
    ASSERT_NO_THROW(mutex = NamedMutex::Create(name, createdNew));
    EXPECT_FALSE(createdNew);
    EXPECT_NE(mutex->Problem().find("Not a directory"), std::string::npos) << mutex->Problem();
    EXPECT_EQ(vqtest::ReadText(target), "keep");
}

TEST_F(SingleInstanceTest, LockFileGoesIntoTheFolderTestsName) {
    const std::string name = UniqueName("holder");
    bool createdNew = false;
    auto held = NamedMutex::Create(name, createdNew);
    ASSERT_TRUE(createdNew);
    auto second = NamedMutex::Create(name, createdNew);
    EXPECT_FALSE(createdNew);
    EXPECT_TRUE(second->Problem().empty()) << second->Problem();
    int lockFiles = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(LockFolder())) ++lockFiles;
    EXPECT_EQ(lockFiles, 1);
}
#endif

// Run by ChildProcess only: "probe" reports whether Create was first;
// "hold:<file>" takes the mutex, creates <file> and waits to be killed.
TEST(SingleInstanceChild, DISABLED_Run) {
    const auto name = vqtest::GetEnv("VELQUIST_MUTEX_CHILD_NAME");
    const auto mode = vqtest::GetEnv("VELQUIST_MUTEX_CHILD_MODE");
    if (!name || !mode) GTEST_SKIP() << "only run as a child process";
    bool createdNew = false;
    auto mutex = NamedMutex::Create(*name, createdNew);
    if (mode->rfind("hold:", 0) == 0) {
        if (!createdNew) std::_Exit(1);
        vqtest::WriteText(fs::path(std::u8string(mode->begin() + 5, mode->end())), "1");
        std::this_thread::sleep_for(std::chrono::seconds(60));
        std::_Exit(2);
    }
    std::_Exit(createdNew ? kChildCreatedNew : kChildFoundHolder);
}

} // namespace
