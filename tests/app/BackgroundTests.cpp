#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AppTestSupport.h"

#include <QCoreApplication>
#include <QFutureInterface>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QTest>

#include "Threading/Background.h"
#include "Threading/JobQueue.h"
#include "velquist/core/Services/Logging.h"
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

TEST(BackgroundTest, ExceptionsBecomeTextAndLogLinesWhateverTheirType) {
    const auto typed = std::make_exception_ptr(velquist::platform::TimeoutError("engine silent"));
    const auto untyped = std::make_exception_ptr(42);
    EXPECT_EQ(ExceptionText(typed), "engine silent");
    EXPECT_EQ(ExceptionText(untyped), "unknown error");
    EXPECT_EQ(ExceptionText(untyped, "Unknown error."), "Unknown error.");

    auto logger = velquist::logging::GetLogger("BackgroundTest");
    const auto mark = velquist::testsupport::MarkLog();
    LogException(*logger, typed, "typed failure of {Name}", std::string("first"));
    LogException(*logger, untyped, "untyped failure of {Name}", std::string("second"));
    LogException(*logger, nullptr, "failure without an exception");
    const std::string log = mark.Text();
    EXPECT_EQ(velquist::testsupport::Count(log, "typed failure of first"), 1u);
    EXPECT_NE(log.find("engine silent"), std::string::npos);
    EXPECT_EQ(velquist::testsupport::Count(log, "untyped failure of second"), 1u);
    EXPECT_EQ(velquist::testsupport::Count(log, "failure without an exception"), 1u);
}

TEST(BackgroundTest, ProgressPostsArriveInOrderAndStopOnceTheContextIsGone) {
    auto context = std::make_unique<QObject>();
    std::vector<int> applied;
    std::vector<QThread*> appliedOn;
    ProgressSink<int> progress = UiProgress<int>(context.get(), [&](int value) {
        applied.push_back(value);
        appliedOn.push_back(QThread::currentThread());
    });
    RunAsync([progress] {
        for (int i = 1; i <= 5; ++i) progress(i);
    }).waitForFinished(); // the worker never waited for the UI thread
    EXPECT_TRUE(applied.empty());
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return applied.size() == 5; }));
    EXPECT_EQ(applied, (std::vector<int>{1, 2, 3, 4, 5}));
    for (QThread* thread : appliedOn) EXPECT_EQ(thread, QThread::currentThread());

    RunAsync([progress] { progress(6); }).waitForFinished();
    context.reset();
    QTest::qWait(50);
    EXPECT_EQ(applied.size(), 5u);
}

TEST(BackgroundTest, AFailingProgressStepStaysOutOfTheEventLoopAndIsLogged) {
    QObject context;
    bool later = false;
    const auto mark = velquist::testsupport::MarkLog();
    PostToUi(&context, [] { throw std::runtime_error("the page's setter failed"); });
    PostToUi(&context, [&] { later = true; });
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return later; }));
    EXPECT_EQ(mark.ErrorLines("the page's setter failed"), 1u);
}

TEST(BackgroundTest, AProgramWidePostRunsOnTheUiThreadInOrderAndAFailingStepStaysOutOfTheEventLoop) {
    std::vector<int> applied;
    std::vector<QThread*> appliedOn;
    const auto mark = velquist::testsupport::MarkLog();
    RunAsync([&] {
        PostToUi([&] { applied.push_back(1); });
        PostToUi([]() -> void { throw std::runtime_error("applying the program's state failed"); });
        for (int i = 2; i <= 4; ++i) {
            PostToUi([&, i] {
                applied.push_back(i);
                appliedOn.push_back(QThread::currentThread());
            });
        }
    }).waitForFinished(); // the worker never waited for the UI thread
    EXPECT_TRUE(applied.empty());
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return applied.size() == 4; }));
    EXPECT_EQ(applied, (std::vector<int>{1, 2, 3, 4}));
    for (QThread* thread : appliedOn) EXPECT_EQ(thread, QThread::currentThread());
    EXPECT_EQ(mark.ErrorLines("applying the program's state failed"), 1u);
}

TEST(BackgroundTest, ThenRunsStagesOnTheUiThreadAndFinishesAfterTheLastOne) {
    QObject context;
    std::vector<std::string> stages;
    QPromise<int> question; // a stage on the UI side, like a message box
    question.start();
    QFuture<void> flow = Then(
        RunAsync([] { return 2; }), &context,
        [&](int value) {
            stages.push_back("planned " + std::to_string(value));
            return Then(
                question.future(), &context,
                [&](int answer) { stages.push_back("answered " + std::to_string(answer)); }, [](std::exception_ptr) {});
        },
        [&](std::exception_ptr) { stages.push_back("error"); });
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return stages.size() == 1; }));
    EXPECT_FALSE(flow.isFinished());
    question.addResult(7);
    question.finish();
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return flow.isFinished(); }));
    EXPECT_FALSE(flow.isCanceled());
    EXPECT_EQ(stages, (std::vector<std::string>{"planned 2", "answered 7"}));
}

TEST(BackgroundTest, ThenHandsTheErrorOnAndFinishesAfterIt) {
    QObject context;
    std::string error;
    QFuture<void> flow = Then(
        RunAsync([]() -> int { throw velquist::platform::TimeoutError("late"); }), &context,
        [](int) { FAIL() << "no result expected"; }, [&](std::exception_ptr e) { error = ExceptionText(e); });
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return flow.isFinished(); }));
    EXPECT_EQ(error, "late");
}

TEST(BackgroundTest, ThenFollowsTheStageItsErrorHandlerStarts) {
    QObject context;
    std::string error;
    QPromise<int> box; // the box that reports the failure
    box.start();
    QFuture<void> flow = Then(
        RunAsync([]() -> int { throw velquist::platform::TimeoutError("late"); }), &context,
        [](int) -> QFuture<void> {
            ADD_FAILURE() << "no result expected";
            return Finished();
        },
        [&](std::exception_ptr e) {
            error = ExceptionText(e);
            return Then(
                box.future(), &context, [](int) {}, [](std::exception_ptr) {});
        });
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return !error.empty(); }));
    EXPECT_EQ(error, "late");
    QTest::qWait(20);
    EXPECT_FALSE(flow.isFinished()) << "the flow ends with the box it opened";
    box.addResult(1);
    box.finish();
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return flow.isFinished(); }));
    EXPECT_FALSE(flow.isCanceled());
}

TEST(BackgroundTest, AFlowWhoseContextIsGoneFinishesCancelled) {
    auto context = std::make_unique<QObject>();
    QPromise<int> work;
    work.start();
    bool called = false;
    QFuture<void> flow = Then(
        work.future(), context.get(), [&](int) { called = true; }, [&](std::exception_ptr) { called = true; });
    context.reset();
    ASSERT_TRUE(flow.isFinished());
    EXPECT_TRUE(flow.isCanceled());
    work.addResult(1);
    work.finish();
    QTest::qWait(20);
    EXPECT_FALSE(called);
}

TEST(BackgroundTest, AFlowWhoseContextGoesWhileItsNextStageRunsFinishesCancelled) {
    auto context = std::make_unique<QObject>();
    QPromise<void> box; // the next stage, still open
    box.start();
    bool opened = false;
    QFuture<void> flow = Then(RunAsync([] { return 1; }), context.get(), [&](int) {
        opened = true;
        return box.future();
    });
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return opened; }));
    EXPECT_FALSE(flow.isFinished());
    context.reset();
    ASSERT_TRUE(flow.isFinished());
    EXPECT_TRUE(flow.isCanceled());
    box.finish();
}

TEST(BackgroundTest, ANextStageThatEndsCancelledEndsItsStageNotTheFlow) {
    QObject context;
    QPromise<void> box;
    box.start();
    bool nextRan = false;
    QFuture<void> stage = Then(RunAsync([] { return 1; }), &context, [&](int) { return box.future(); });
    Then(stage, &context, [&] { nextRan = true; });
    box.future().cancel();
    box.finish();
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return nextRan; }));
    EXPECT_TRUE(stage.isFinished());
    EXPECT_FALSE(stage.isCanceled());
}

// The power page's apply queue: one job after the other, and one that throws
// leaves a line and holds up nothing.
TEST(JobQueueTest, AJobThatThrowsIsLoggedAndTheNextJobStillRuns) {
    QObject context;
    JobQueue queue(&context);
    const auto mark = velquist::testsupport::MarkLog();
    QPromise<void> firstWork; // the first job's work, still running
    firstWork.start();
    std::vector<std::string> ran;
    const QFuture<void> first = queue.Add([&] {
        ran.push_back("first");
        return firstWork.future();
    });
    const QFuture<void> second = queue.Add([&]() -> QFuture<void> {
        ran.push_back("second");
        throw std::runtime_error("the second job could not start");
    });
    const QFuture<void> third = queue.Add([&] {
        ran.push_back("third");
        return Finished();
    });
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return !ran.empty(); }));
    QTest::qWait(20);
    EXPECT_EQ(ran, std::vector<std::string>{"first"}) << "the next job waits for the end of the one before";
    EXPECT_FALSE(first.isFinished());

    firstWork.finish();
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return third.isFinished(); }));
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_TRUE(second.isFinished());
    EXPECT_FALSE(second.isCanceled());
    EXPECT_EQ(mark.ErrorLines("the second job could not start"), 1u);
}

// What the input, the result handler and the error handler do to the future
// Then gives: it always finishes without an error, not cancelled, so the
// stage chained after it runs.
enum class Input { Value, Failure, Cancelled };
enum class ErrorHandler { None, Records, Throws };

struct ThenCase {
    const char* name;
    Input input;
    bool resultHandlerThrows;
    ErrorHandler errorHandler;
    bool resultHandlerRuns;
    const char* errorHandlerGets; // empty: it does not run
    const char* logged;           // the Error line's text; empty: none
};

class ThenContractTest : public ::testing::TestWithParam<ThenCase> {};

TEST_P(ThenContractTest, TheFutureFinishesWithoutAnErrorAndTheNextStageRuns) {
    const ThenCase& c = GetParam();
    // Every text thrown carries the case's name, so its log line is its own.
    const std::string tag = std::string(c.name) + ": ";
    const auto mark = velquist::testsupport::MarkLog();
    QObject context;
    QPromise<int> input;
    input.start();
    bool resultRan = false;
    std::string handled;
    auto onResult = [&resultRan, tag, throws = c.resultHandlerThrows](int) {
        resultRan = true;
        if (throws) throw std::runtime_error(tag + "result handler failed");
    };
    QFuture<void> flow;
    switch (c.errorHandler) {
    case ErrorHandler::None:
        flow = Then(input.future(), &context, onResult);
        break;
    case ErrorHandler::Records:
        flow = Then(input.future(), &context, onResult, [&](std::exception_ptr e) { handled = ExceptionText(e); });
        break;
    case ErrorHandler::Throws:
        flow = Then(input.future(), &context, onResult, [&, tag](std::exception_ptr e) {
            handled = ExceptionText(e);
            throw std::runtime_error(tag + "error handler failed");
        });
        break;
    }
    bool nextRan = false;
    Then(flow, &context, [&] { nextRan = true; });

    switch (c.input) {
    case Input::Value:
        input.addResult(1);
        break;
    case Input::Failure:
        input.setException(std::make_exception_ptr(std::runtime_error(tag + "input failed")));
        break;
    case Input::Cancelled:
        input.future().cancel();
        break;
    }
    input.finish();

    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return nextRan; }));
    EXPECT_TRUE(flow.isFinished());
    EXPECT_FALSE(flow.isCanceled());
    EXPECT_NO_THROW(flow.waitForFinished());
    EXPECT_EQ(resultRan, c.resultHandlerRuns);
    EXPECT_EQ(handled, *c.errorHandlerGets == '\0' ? std::string() : tag + c.errorHandlerGets);
    if (*c.logged == '\0') {
        EXPECT_EQ(mark.ErrorLines(tag), 0u);
    } else {
        EXPECT_EQ(mark.ErrorLines(tag + c.logged), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThenContractTest,
    ::testing::Values(
        ThenCase{"AValueGoesToTheResultHandler", Input::Value, false, ErrorHandler::Records, true, "", ""},
        ThenCase{"AFailedInputGoesToTheErrorHandler", Input::Failure, false, ErrorHandler::Records, false,
                 "input failed", ""},
        ThenCase{"AThrowingResultHandlerHandsItsErrorToTheErrorHandler", Input::Value, true, ErrorHandler::Records,
                 true, "result handler failed", ""},
        ThenCase{"AThrowingErrorHandlerIsLogged", Input::Failure, false, ErrorHandler::Throws, false, "input failed",
                 "error handler failed"},
        ThenCase{"WithoutAnErrorHandlerAThrowingResultHandlerIsLogged", Input::Value, true, ErrorHandler::None, true,
                 "", "result handler failed"},
        ThenCase{"WithoutAnErrorHandlerAFailedInputIsLogged", Input::Failure, false, ErrorHandler::None, false, "",
                 "input failed"},
        ThenCase{"ACancelledInputCallsNoHandler", Input::Cancelled, false, ErrorHandler::Records, false, "", ""},
        ThenCase{"ACancelledInputCallsNoHandlerAlsoWithoutAnErrorHandler", Input::Cancelled, false, ErrorHandler::None,
                 false, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
