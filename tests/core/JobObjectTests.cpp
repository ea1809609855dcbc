#include "velquist/core/Utils/JobObject.h"

#include <velquist/platform/Errors.h>
#include <velquist/platform/Process.h>

#include <gtest/gtest.h>

#include <future>
#include <mutex>

using namespace std::chrono_literals;
using velquist::platform::NativeError;
using velquist::platform::ObjectDisposedError;
using velquist::platform::Process;
using velquist::platform::ProcessStartInfo;
using velquist::utils::JobObject;

namespace {

std::unique_ptr<Process> StartSleep(velquist::platform::KillOnCloseJob* job) {
    ProcessStartInfo info;
    info.FileName = "sleep";
    info.Arguments = {"60"};
    info.Job = job;
    return Process::Start(info);
}

void ExpectKilled(Process& process) {
    ASSERT_TRUE(process.WaitForExit(20s));
    EXPECT_EQ(process.ExitCode(), 128 + 9);
}

} // namespace

TEST(JobObjectTest, DisposeEndsAProcessStartedInsideTheJob) {
    JobObject job;
    auto child = StartSleep(&job.PlatformJob());
    EXPECT_FALSE(child->WaitForExit(200ms));

    job.Dispose();

    ExpectKilled(*child);
}

TEST(JobObjectTest, DisposeEndsAProcessAddedByItsHandle) {
    JobObject job;
    auto child = StartSleep(nullptr);
    job.AddProcess(child->Handle());
    EXPECT_FALSE(child->WaitForExit(200ms));

    job.Dispose();

    ExpectKilled(*child);
}

TEST(JobObjectTest, DisposeEndsTheChildrenOfAProcessInTheJob) {
    JobObject job;
    ProcessStartInfo info;
    info.FileName = "sh";
    // The background sleep keeps the output pipe open while it lives.
    info.Arguments = {"-c", "sleep 60 & echo started; wait"};
    info.Job = &job.PlatformJob();
    std::promise<void> started;
    std::once_flag once;
    info.OutputLine = [&](std::string_view line) {
        if (line == "started") std::call_once(once, [&] { started.set_value(); });
    };
    auto shell = Process::Start(info);
    ASSERT_EQ(started.get_future().wait_for(20s), std::future_status::ready);

    job.Dispose();

    // True only once the pipe has closed, that is once the sleep has ended too.
    EXPECT_TRUE(shell->WaitForExit(20s));
    EXPECT_EQ(shell->ExitCode(), 128 + 9);
}

TEST(JobObjectTest, TheDestructorDisposes) {
    std::unique_ptr<Process> child;
    {
        JobObject job;
        child = StartSleep(&job.PlatformJob());
    }
    ExpectKilled(*child);
}

TEST(JobObjectTest, AfterDisposeEveryUseIsAnObjectDisposedErrorNamingJobObject) {
    JobObject job;
    job.Dispose();
    EXPECT_NO_THROW(job.Dispose());

    auto child = StartSleep(nullptr);
    try {
        job.AddProcess(child->Handle());
        ADD_FAILURE() << "no error";
    } catch (const ObjectDisposedError& error) {
        EXPECT_NE(std::string(error.what()).find("JobObject"), std::string::npos) << error.what();
    }
    EXPECT_THROW(job.PlatformJob(), ObjectDisposedError);

    // The refused process is not in any job: it runs on.
    EXPECT_FALSE(child->WaitForExit(200ms));
    child->Kill();
    EXPECT_TRUE(child->WaitForExit(20s));
}

TEST(JobObjectTest, AProcessThatIsGoneCannotBeAdded) {
    JobObject job;
    auto child = StartSleep(nullptr);
    const auto handle = child->Handle();
    child->Kill();
    ASSERT_TRUE(child->WaitForExit(20s)); // reaped: the id names no process now
    try {
        job.AddProcess(handle);
        ADD_FAILURE() << "no error";
    } catch (const NativeError& error) {
        EXPECT_STREQ(error.what(), "AssignProcessToJobObject failed.");
        EXPECT_NE(error.NativeErrorCode(), 0);
    }
}
