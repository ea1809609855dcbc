#include <velquist/platform/Errors.h>
#include <velquist/platform/Job.h>
#include <velquist/platform/Process.h>

#include "ReadyChild.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using velquist::platform::FileNotFoundError;
using velquist::platform::KillOnCloseJob;
using velquist::platform::NativeError;
using velquist::platform::Process;
using velquist::platform::ProcessStartInfo;
using velquist::platform::ShellExecute;
using velquist::platform::ShellExecuteInfo;
using velquist::tests::ChildProgram;
using velquist::tests::DecodeArguments;
using velquist::tests::ScopedEnvironmentVariable;
using velquist::tests::StartReadySleeper;
using velquist::tests::TemporaryFolder;
using velquist::tests::Utf8;
using velquist::tests::WaitUntilGone;

namespace {

ProcessStartInfo Child(std::vector<std::string> arguments) {
    ProcessStartInfo info;
    info.FileName = ChildProgram();
    info.Arguments = std::move(arguments);
    return info;
}

// Collects callback lines from a drain thread.
struct LineSink {
    std::mutex Mutex;
    std::vector<std::string> Lines;

    std::function<void(std::string_view)> Callback() {
        return [this](std::string_view line) {
            std::lock_guard lock(Mutex);
            Lines.emplace_back(line);
        };
    }
};

velquist::tests::ChildWithGrandchild StartWithGrandchild(KillOnCloseJob* job) {
    ProcessStartInfo info = Child({});
    info.Job = job;
    return velquist::tests::StartWithGrandchild(std::move(info), 60000);
}

} // namespace

class ExitCodeTest : public testing::TestWithParam<int> {};

TEST_P(ExitCodeTest, IsTheCodeTheChildExitedWith) {
    auto process = Process::Start(Child({"exit", std::to_string(GetParam())}));
    EXPECT_EQ(process->WaitForExit(), GetParam());
    EXPECT_TRUE(process->HasExited());
    EXPECT_EQ(process->ExitCode(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Codes, ExitCodeTest, testing::Values(0, 1, 3, 42, 255));

TEST(ProcessTest, DrainsOutputAndErrorWhileTheChildWritesSeveralMegabytes) {
    // Far more than a pipe holds: without concurrent drains the child would block.
    constexpr long long lines = 6 * 1024 * 1024 / 9;
    std::atomic<long long> outputLines = 0;
    std::atomic<bool> outputInOrder = true;
    ProcessStartInfo info = Child({"spew", std::to_string(lines * 9)});
    info.OutputLine = [&](std::string_view line) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "o%07lld", outputLines.load());
        if (line != expected) outputInOrder = false;
        ++outputLines;
    };
    auto process = Process::Start(info);

    ASSERT_TRUE(process->WaitForExit(120s));
    EXPECT_EQ(process->ExitCode(), 0);
    EXPECT_EQ(outputLines, lines);
    EXPECT_TRUE(outputInOrder);
    const std::string output = process->StandardOutput();
    const std::string error = process->StandardError();
    ASSERT_EQ(output.size(), static_cast<std::size_t>(lines * 9));
    ASSERT_EQ(error.size(), static_cast<std::size_t>(lines * 9));
    EXPECT_EQ(output.substr(0, 9), "o0000000\n");
    char lastError[32];
    std::snprintf(lastError, sizeof lastError, "e%07lld\n", lines - 1);
    EXPECT_EQ(error.substr(error.size() - 9), lastError);
}

TEST(ProcessTest, DeliversLinesToTheCallbacksInOrder) {
    LineSink output, error;
    ProcessStartInfo info = Child({"lines", "300"});
    info.OutputLine = output.Callback();
    info.ErrorLine = error.Callback();
    auto process = Process::Start(info);
    ASSERT_EQ(process->WaitForExit(), 0);

    std::vector<std::string> expectedOutput, expectedError;
    std::string expectedText;
    for (int i = 1; i <= 300; ++i) {
        expectedOutput.push_back("line " + std::to_string(i));
        expectedError.push_back("err " + std::to_string(i));
        expectedText += "line " + std::to_string(i) + "\n";
    }
    EXPECT_EQ(output.Lines, expectedOutput);
    EXPECT_EQ(error.Lines, expectedError);
    EXPECT_EQ(process->StandardOutput(), expectedText);
}

TEST(ProcessTest, SplitsLinesAtEveryLineEndAndKeepsTheRawText) {
    LineSink output;
    ProcessStartInfo info = Child({"crlf"});
    info.OutputLine = output.Callback();
    auto process = Process::Start(info);
    ASSERT_EQ(process->WaitForExit(), 0);
    EXPECT_EQ(output.Lines, (std::vector<std::string>{"a", "b", "c", "", "d"}));
    EXPECT_EQ(process->StandardOutput(), "a\r\nb\rc\n\nd");
    EXPECT_EQ(process->StandardError(), "");
}

TEST(ProcessTest, ACallbackThatThrowsDoesNotStopTheDrain) {
    std::atomic<int> calls = 0;
    ProcessStartInfo info = Child({"lines", "50"});
    info.OutputLine = [&](std::string_view) {
        ++calls;
        throw std::runtime_error("callback failure");
    };
    auto process = Process::Start(info);
    ASSERT_TRUE(process->WaitForExit(30s));
    EXPECT_EQ(calls, 50);
    const std::string output = process->StandardOutput();
    EXPECT_EQ(output.substr(output.size() - 8), "line 50\n");
}

TEST(ProcessTest, TimedWaitIsFalseOnASleepingChildUntilItIsKilled) {
    auto process = StartReadySleeper(Child({}), 60000);
    EXPECT_FALSE(process->WaitForExit(300ms));
    EXPECT_FALSE(process->HasExited());
    EXPECT_FALSE(process->ExitCode().has_value());

    process->Kill();
    ASSERT_TRUE(process->WaitForExit(10s));
    EXPECT_TRUE(process->HasExited());
    ASSERT_TRUE(process->ExitCode().has_value());
#ifdef _WIN32
    EXPECT_NE(*process->ExitCode(), 0);
#else
    EXPECT_EQ(*process->ExitCode(), 128 + 9);
#endif
    // Killing an ended child is harmless.
    EXPECT_NO_THROW(process->Kill());
}

TEST(ProcessTest, KillingTheTreeEndsTheGrandchild) {
    // Wine 8's server crashes now and then when a test kills a console program's
    // whole tree (its console host included), and the run hangs; the tree kill is
    // checked on Linux here and needs a Windows PC for its Win32 side.
    if (velquist::tests::RunningUnderWine()) GTEST_SKIP() << "tree kill is not run under Wine";
    auto started = StartWithGrandchild(nullptr);
    EXPECT_FALSE(WaitUntilGone(started.GrandchildId, 100ms));

    started.Child->Kill(true);

    // The grandchild shares the output pipes: the drains end only once it is gone.
    EXPECT_TRUE(started.Child->WaitForExit(20s));
    EXPECT_TRUE(WaitUntilGone(started.GrandchildId, 10s));
}

TEST(ProcessTest, KillingOnlyTheChildLeavesTheGrandchildToItsJob) {
    KillOnCloseJob job;
    auto started = StartWithGrandchild(&job);

    started.Child->Kill(false);

    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!started.Child->HasExited() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(started.Child->HasExited());
    // The grandchild still holds the output pipes.
    EXPECT_FALSE(started.Child->WaitForExit(300ms));
    EXPECT_FALSE(WaitUntilGone(started.GrandchildId, 100ms));

    job.Close();
    EXPECT_TRUE(started.Child->WaitForExit(20s));
    EXPECT_TRUE(WaitUntilGone(started.GrandchildId, 10s));
}

// When the program ends, the children that end with it end with their
// descendants, while a program started through the shell or without
// EndsWithProgram goes on; such children are refused from then on. Runs in a
// child process: the end is for the rest of the process's life.
TEST(ProcessDeathTest, TheProgramsEndEndsTheChildrenThatEndWithIt) {
    if (velquist::tests::RunningUnderWine()) GTEST_SKIP() << "tree kill is not run under Wine";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto hidden = StartWithGrandchild(nullptr);
            ShellExecuteInfo shell;
            shell.File = ChildProgram();
            shell.Arguments = "sleep 60000";
            shell.Hidden = true;
            auto installer = ShellExecute(shell);
            ProcessStartInfo own = Child({"sleep", "60000"});
            own.EndsWithProgram = false;
            auto kept = Process::Start(own);

            velquist::platform::EndStartedProcesses();

            int code = 0;
            if (!hidden.Child->WaitForExit(20s))
                code = 2; // the grandchild holds the pipes too
            else if (!WaitUntilGone(hidden.GrandchildId, 10s))
                code = 3;
            else if (!installer || installer->HasExited() || kept->HasExited())
                code = 4;
            if (code == 0) {
                try {
                    Process::Start(Child({"exit", "0"}));
                    code = 5;
                } catch (const velquist::platform::OperationCanceledError&) {}
            }
            ProcessStartInfo later = Child({"exit", "7"});
            later.EndsWithProgram = false;
            if (code == 0 && Process::Start(later)->WaitForExit() != 7) code = 6;
            if (installer) installer->Kill(true);
            kept->Kill(true);
            std::exit(code);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ProcessTest, DestroyingTheProcessObjectDoesNotEndTheChild) {
    KillOnCloseJob job;
    ProcessStartInfo info = Child({});
    info.Job = &job;
    auto process = StartReadySleeper(info, 60000);
    const int id = process->Id();
    process.reset();

    EXPECT_FALSE(WaitUntilGone(id, 300ms));
    job.Close();
    EXPECT_TRUE(WaitUntilGone(id, 10s));
}

TEST(ProcessTest, AMissingProgramIsFileNotFound) {
    TemporaryFolder folder;
    const std::vector<std::string> names = {
        "velquist-no-such-program",
        Utf8(folder.Path() / "absent" / "program"),
        Utf8(folder.Path() / "program-not-there"),
    };
    for (const auto& name : names) {
        ProcessStartInfo info;
        info.FileName = name;
        EXPECT_THROW(Process::Start(info), FileNotFoundError) << name;
    }
}

TEST(ProcessTest, FindsAProgramByNameOnThePath) {
    TemporaryFolder folder;
#ifdef _WIN32
    const auto copy = folder.Path() / "velquist-fake-tool.exe";
    const char separator = ';';
#else
    const auto copy = folder.Path() / "velquist-fake-tool";
    const char separator = ':';
#endif
    std::filesystem::copy_file(ChildProgram(), copy);
    const char* oldPath = std::getenv("PATH");
    ScopedEnvironmentVariable path("PATH", Utf8(folder.Path()) + separator + (oldPath ? oldPath : ""));

    ProcessStartInfo info;
    info.FileName = "velquist-fake-tool";
    info.Arguments = {"exit", "7"};
    auto process = Process::Start(info);
    EXPECT_EQ(process->WaitForExit(), 7);
}

TEST(ProcessTest, PassesAddedAndReplacedEnvironmentVariables) {
    ScopedEnvironmentVariable inherited("VELQUIST_TEST_INHERITED", "from parent");
    ScopedEnvironmentVariable replaced("VELQUIST_TEST_REPLACED", "old");
    struct Case {
        std::string Name;
        std::string Expected;
    };
    const std::vector<Case> cases = {
        {"VELQUIST_TEST_ADDED", "added value"},
        {"VELQUIST_TEST_REPLACED", "new"},
        {"VELQUIST_TEST_INHERITED", "from parent"},
        {"VELQUIST_TEST_NEVER_SET", "<unset>"},
    };
    for (const auto& c : cases) {
        ProcessStartInfo info = Child({"env", c.Name});
        info.Environment = {{"VELQUIST_TEST_ADDED", "added value"}, {"VELQUIST_TEST_REPLACED", "new"}};
        auto process = Process::Start(info);
        ASSERT_EQ(process->WaitForExit(), 0);
        EXPECT_EQ(process->StandardOutput(), c.Expected + "\n") << c.Name;
    }
}

TEST(ProcessTest, RunsInTheGivenWorkingDirectory) {
    TemporaryFolder folder;
    ProcessStartInfo info = Child({"cwd"});
    info.WorkingDirectory = folder.Path();
    auto process = Process::Start(info);
    ASSERT_EQ(process->WaitForExit(), 0);
    std::string output = process->StandardOutput();
    ASSERT_FALSE(output.empty());
    output.pop_back();
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::u8path(output), folder.Path())) << output;
}

TEST(ProcessTest, AMissingWorkingDirectoryFailsTheStart) {
    TemporaryFolder folder;
    ProcessStartInfo info = Child({"exit", "0"});
    info.WorkingDirectory = folder.Path() / "missing";
    EXPECT_THROW(Process::Start(info), NativeError);
}

TEST(ProcessTest, WithoutRedirectionNothingIsCapturedAndWaitsStillWork) {
    ProcessStartInfo info = Child({"exit", "5"});
    info.RedirectOutput = false;
    auto process = Process::Start(info);
    EXPECT_TRUE(process->WaitForExit(30s));
    EXPECT_EQ(process->WaitForExit(), 5);
    EXPECT_EQ(process->StandardOutput(), "");
    EXPECT_EQ(process->StandardError(), "");
}

TEST(ProcessTest, IdAndHandleNameTheChild) {
    auto process = StartReadySleeper(Child({}), 60000);
    EXPECT_GT(process->Id(), 0);
    EXPECT_NE(process->Handle(), 0);
    EXPECT_FALSE(WaitUntilGone(process->Id(), 50ms));
    process->Kill();
    EXPECT_TRUE(process->WaitForExit(10s));
}

class ShellExecuteVerbTest : public testing::TestWithParam<std::string> {};

TEST_P(ShellExecuteVerbTest, StartsTheProgramAndReportsItsExitCode) {
    ShellExecuteInfo info;
    info.File = ChildProgram();
    info.Arguments = "exit 9";
    info.Verb = GetParam();
    info.Hidden = true;
    auto process = ShellExecute(info);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->WaitForExit(), 9);
}

INSTANTIATE_TEST_SUITE_P(Verbs, ShellExecuteVerbTest, testing::Values("", "runas"));

TEST(ShellExecuteTest, PassesTheCommandLineArgumentsByTheWindowsRules) {
    TemporaryFolder folder;
    const auto file = folder.Path() / "arguments.txt";
    ShellExecuteInfo info;
    info.File = ChildProgram();
    info.Arguments = "argsfile \"" + Utf8(file) + "\" -s \"C:\\Program Files\\\\\" \"say \\\"hi\\\"\" \"\" plain";
    info.WorkingDirectory = folder.Path();
    info.Hidden = true;
    auto process = ShellExecute(info);
    ASSERT_NE(process, nullptr);
    ASSERT_EQ(process->WaitForExit(), 0);

    std::ifstream stream(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    EXPECT_EQ(DecodeArguments(text),
              (std::vector<std::string>{"-s", "C:\\Program Files\\", "say \"hi\"", "", "plain"}));
}

TEST(ShellExecuteTest, AMissingFileIsFileNotFound) {
    TemporaryFolder folder;
    ShellExecuteInfo info;
    info.File = Utf8(folder.Path() / "not-there.exe");
    EXPECT_THROW(ShellExecute(info), FileNotFoundError);
}

#ifndef _WIN32
TEST(ProcessTest, RunsAScriptOnThePathAsWindowsToolsAreRunInTests) {
    TemporaryFolder folder;
    const auto script = folder.Path() / "netsh";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\necho \"args: $*\"\necho oops >&2\nexit 4\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    ScopedEnvironmentVariable path("PATH", folder.Path().string() + ":" + (oldPath ? oldPath : ""));

    ProcessStartInfo info;
    info.FileName = "netsh";
    info.Arguments = {"advfirewall", "show allprofiles"};
    auto process = Process::Start(info);
    EXPECT_EQ(process->WaitForExit(), 4);
    EXPECT_EQ(process->StandardOutput(), "args: advfirewall show allprofiles\n");
    EXPECT_EQ(process->StandardError(), "oops\n");
}

TEST(ProcessTest, ANonExecutableFileIsANativeError) {
    TemporaryFolder folder;
    const auto file = folder.Path() / "data.txt";
    std::ofstream(file) << "not a program\n";
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ProcessStartInfo info;
    info.FileName = file.string();
    EXPECT_THROW(Process::Start(info), NativeError);
}

TEST(ShellExecuteTest, AnUnknownVerbIsRefused) {
    ShellExecuteInfo info;
    info.File = ChildProgram();
    info.Arguments = "exit 0";
    info.Verb = "printto";
    try {
        ShellExecute(info);
        FAIL() << "no error";
    } catch (const NativeError& error) {
        EXPECT_EQ(error.NativeErrorCode(), 1155);
    }
}
#endif
