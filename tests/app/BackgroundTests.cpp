#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "AppTestSupport.h"

#include <QCoreApplication>
#include <QFutureInterface>
#include <QFutureWatcher>
#include <QPointer>
#include <QThread>
#include <QTest>

#include "Threading/Background.h"
#include "velquist/platform/Errors.h"

using namespace velquist::threading;

namespace {

TEST(BackgroundTest, OwnPoolNotQtsGlobalOneAndNotSizedByTheCores) {
    EXPECT_NE(&WorkerPool(), QThreadPool::globalInstance());
    EXPECT_EQ(WorkerPool().maxThreadCount(), WorkerPoolMaxThreads);
}

TEST(BackgroundTest, WorkRunsOnAWorkerAndTheResultComesBackOnTheUiThread) {
    QThread* uiThread = QThread::currentThread();
    std::atomic<QThread*> workerThread{nullptr};
    QObject context;
    int result = 0;
    QThread* deliveredOn = nullptr;

    ContinueOn(
        RunAsync([&] {
            workerThread = QThread::currentThread();
            return 42;
        }),
        &context,
        [&](int value) {
            result = value;
            deliveredOn = QThread::currentThread();
        },
        [](std::exception_ptr) { FAIL() << "unexpected error"; });

    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return result == 42; })) << "result == 42";
    EXPECT_NE(workerThread.load(), uiThread);
    EXPECT_EQ(deliveredOn, uiThread);
}

TEST(BackgroundTest, TheTasksExceptionReachesTheErrorHandlerWithItsOwnType) {
    QObject context;
    std::string caught;
    bool done = false;
    ContinueOn(
        RunAsync([]() -> int { throw velquist::platform::TimeoutError("took too long"); }), &context,
        [](int) { FAIL() << "no result expected"; },
        [&](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const velquist::platform::TimeoutError& e) {
                caught = e.what();
            } catch (...) {
                caught = "wrong type";
            }
            done = true;
        });
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return done; }));
    EXPECT_EQ(caught, "took too long");
}

TEST(BackgroundTest, FailingResultHandlerIsReportedNotThrownIntoTheEventLoop) {
    QObject context;
    std::string text;
    ContinueOn(
        RunAsync([] {}), &context, [] { throw std::runtime_error("handler failed"); },
        [&](std::exception_ptr error) { text = ExceptionText(error); });
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return text == std::string("handler failed"); }))
        << "text == std::string(\"handler failed\")";
}

TEST(BackgroundTest, NothingIsDeliveredOnceTheContextIsGone) {
    auto context = std::make_unique<QObject>();
    std::atomic<bool> release{false};
    bool called = false;
    auto future = RunAsync([&] {
        while (!release) {
            QThread::msleep(1);
        }
        return 1;
    });
    ContinueOn(
        future, context.get(), [&](int) { called = true; }, [&](std::exception_ptr) { called = true; });
    context.reset();
    release = true;
    future.waitForFinished();
    QTest::qWait(50);
    EXPECT_FALSE(called);
}

TEST(BackgroundTest, WorkCancelledWithoutAnErrorDeliversNothing) {
    QObject context;
    QFutureInterface<int> work;
    work.reportStarted();
    bool called = false;
    ContinueOn(
        work.future(), &context, [&](int) { called = true; }, [&](std::exception_ptr) { called = true; });
    // The notice is carried by a watcher of the context's own, gone once handled.
    QPointer<QFutureWatcherBase> watcher = context.findChild<QFutureWatcherBase*>();
    ASSERT_NE(watcher, nullptr);
    work.cancel();
    work.reportFinished();
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return watcher.isNull(); }));
    EXPECT_FALSE(called);
}

} // namespace
