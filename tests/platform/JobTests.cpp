#include <velquist/platform/Errors.h>
#include <velquist/platform/Job.h>
#include <velquist/platform/Process.h>

#include "ReadyChild.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using velquist::platform::KillOnCloseJob;
using velquist::platform::NativeError;
using velquist::platform::Process;
using velquist::platform::ProcessStartInfo;
using velquist::tests::ChildProgram;
using velquist::tests::StartReadySleeper;
using velquist::tests::StartWithGrandchild;
using velquist::tests::WaitUntilGone;

namespace {

// A child that runs (see ReadyChild.h), in the job when one is given.
std::unique_ptr<Process> StartSleeper(KillOnCloseJob* job) {
    ProcessStartInfo info;
    info.FileName = ChildProgram();
    info.Job = job;
    return StartReadySleeper(info, 60000);
}

// The children sleep for a minute: ending within the wait means they were ended.
void ExpectKilled(Process& process) {
    ASSERT_TRUE(process.WaitForExit(20s));
    ASSERT_TRUE(process.ExitCode().has_value());
#ifndef _WIN32
    EXPECT_EQ(*process.ExitCode(), 128 + 9);
#endif
    // Windows gives no fixed exit code to the processes a closing job ends.
}

} // namespace

TEST(KillOnCloseJobTest, ClosingEndsEveryChildStartedInIt) {
    KillOnCloseJob job;
    auto first = StartSleeper(&job);
    auto second = StartSleeper(&job);
    EXPECT_FALSE(first->WaitForExit(200ms));

    job.Close();

    ExpectKilled(*first);
    ExpectKilled(*second);
    EXPECT_TRUE(job.IsClosed());
}

TEST(KillOnCloseJobTest, ClosingEndsAGrandchildToo) {
    KillOnCloseJob job;
    ProcessStartInfo info;
    info.FileName = ChildProgram();
    info.Job = &job;
    auto started = StartWithGrandchild(info, 60000);
    EXPECT_FALSE(WaitUntilGone(started.GrandchildId, 100ms));

    job.Close();

    ExpectKilled(*started.Child);
    EXPECT_TRUE(WaitUntilGone(started.GrandchildId, 10s));
}

TEST(KillOnCloseJobTest, AProcessAddedAfterItsStartEndsWithTheJob) {
    KillOnCloseJob job;
    auto child = StartSleeper(nullptr);
    job.Add(child->Handle());
    EXPECT_FALSE(child->WaitForExit(200ms));

    job.Close();

    ExpectKilled(*child);
}

TEST(KillOnCloseJobTest, TheDestructorClosesTheJob) {
    std::unique_ptr<Process> child;
    {
        KillOnCloseJob job;
        child = StartSleeper(&job);
        EXPECT_FALSE(child->WaitForExit(100ms));
    }
    ExpectKilled(*child);
}

TEST(KillOnCloseJobTest, ChildrenOutsideTheJobSurviveItsClose) {
    KillOnCloseJob job;
    auto inside = StartSleeper(&job);
    auto outside = StartSleeper(nullptr);

    job.Close();

    ExpectKilled(*inside);
    EXPECT_FALSE(outside->WaitForExit(300ms));
    outside->Kill();
    EXPECT_TRUE(outside->WaitForExit(20s));
}

TEST(KillOnCloseJobTest, CloseTwiceIsHarmlessAndAddAfterCloseFails) {
    KillOnCloseJob job;
    job.Close();
    EXPECT_NO_THROW(job.Close());
    EXPECT_TRUE(job.IsClosed());

    auto child = StartSleeper(nullptr);
    try {
        job.Add(child->Handle());
        ADD_FAILURE() << "no error";
    } catch (const NativeError& error) {
        EXPECT_STREQ(error.what(), "AssignProcessToJobObject failed.");
        EXPECT_NE(error.NativeErrorCode(), 0);
    }
    child->Kill();
    EXPECT_TRUE(child->WaitForExit(20s));
}

TEST(KillOnCloseJobTest, StartingIntoAClosedJobFailsAndLeavesNoChildRunning) {
    KillOnCloseJob job;
    job.Close();
    ProcessStartInfo info;
    info.FileName = ChildProgram();
    info.Arguments = {"sleep", "60000"};
    info.Job = &job;
    const int before = velquist::tests::RunningChildPrograms();
    ASSERT_GE(before, 0);
    EXPECT_THROW(Process::Start(info), NativeError);
    EXPECT_EQ(velquist::tests::RunningChildPrograms(), before);
}

TEST(KillOnCloseJobTest, AddingAnInvalidProcessFails) {
    KillOnCloseJob job;
    try {
        job.Add(0);
        ADD_FAILURE() << "no error";
    } catch (const NativeError& error) {
        EXPECT_STREQ(error.what(), "AssignProcessToJobObject failed.");
        EXPECT_NE(error.NativeErrorCode(), 0);
    }
}

TEST(KillOnCloseJobTest, MovingHandsTheProcessesToTheNewOwner) {
    KillOnCloseJob original;
    auto child = StartSleeper(&original);
    KillOnCloseJob moved(std::move(original));
    EXPECT_TRUE(original.IsClosed());
    EXPECT_THROW(original.Add(child->Handle()), NativeError);
    original.Close(); // nothing to end
    EXPECT_FALSE(child->WaitForExit(200ms));
    EXPECT_FALSE(moved.IsClosed());

    KillOnCloseJob assigned;
    assigned = std::move(moved);
    EXPECT_FALSE(child->WaitForExit(100ms));

    assigned.Close();
    ExpectKilled(*child);
}
