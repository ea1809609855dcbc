// The command form of a page's flow: one run at a time, and every way the
// action's future can end ends the run.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QFuture>
#include <QObject>
#include <QPromise>

#include "AppTestSupport.h"
#include "Threading/Background.h"
#include "ViewModels/AsyncRelayCommand.h"
#include "velquist/core/Services/Logging.h"

using velquist::testsupport::MarkLog;
using velquist::testsupport::WaitUntil;
using velquist::viewmodels::AsyncRelayCommand;

namespace {

enum class Ending {
    Finished,  // the flow ran to its end
    Failed,    // its future holds an exception
    Cancelled, // its future was cancelled
    PageGone,  // the page the flow ran on went away meanwhile
};

struct EndingCase {
    const char* name;
    Ending ending;
    bool loggedAsFailure;
};

class AsyncRelayCommandEndingTest : public ::testing::TestWithParam<EndingCase> {};

TEST_P(AsyncRelayCommandEndingTest, TheRunEndsAndTheCommandCanExecuteAgain) {
    const EndingCase& c = GetParam();
    // The command's name is the case's, so its log lines are its own.
    const std::string name = std::string("The command that ends as ") + c.name;
    const auto mark = MarkLog();
    auto page = std::make_unique<QObject>();
    // Each run's work, in the order of the runs.
    std::vector<std::unique_ptr<QPromise<int>>> works;
    AsyncRelayCommand command(velquist::logging::GetLogger("AsyncRelayCommandTest"), QString::fromStdString(name),
                              [&](const QVariant&) -> QFuture<void> {
                                  auto& work = works.emplace_back(std::make_unique<QPromise<int>>());
                                  work->start();
                                  if (c.ending == Ending::PageGone) {
                                      return velquist::threading::Then(work->future(), page.get(), [](int) {});
                                  }
                                  return QFuture<void>(work->future());
                              });

    QFuture<void> run = command.ExecuteAsync();
    EXPECT_TRUE(command.IsRunning());
    EXPECT_FALSE(command.CanExecute());
    command.Execute(); // refused while the first run goes on
    ASSERT_EQ(works.size(), 1u);
    QPromise<int>& work = *works.front();

    switch (c.ending) {
    case Ending::Finished:
        work.addResult(1);
        work.finish();
        break;
    case Ending::Failed:
        work.setException(std::make_exception_ptr(std::runtime_error("the action broke")));
        work.finish();
        break;
    case Ending::Cancelled:
        work.future().cancel();
        work.finish();
        break;
    case Ending::PageGone:
        page = std::make_unique<QObject>(); // the old page goes; the next run runs on a new one
        work.finish();
        break;
    }

    ASSERT_TRUE(WaitUntil([&] { return run.isFinished(); }));
    EXPECT_FALSE(run.isCanceled());
    EXPECT_FALSE(command.IsRunning());
    EXPECT_TRUE(command.CanExecute());
    EXPECT_EQ(mark.ErrorLines(name + " failed"), c.loggedAsFailure ? 1u : 0u);

    // The command runs again, and holds off a further start while it does.
    QFuture<void> again = command.ExecuteAsync();
    ASSERT_EQ(works.size(), 2u);
    EXPECT_TRUE(command.IsRunning());
    EXPECT_FALSE(command.CanExecute());
    EXPECT_FALSE(again.isFinished());
    command.Execute();
    EXPECT_EQ(works.size(), 2u);
    works.back()->addResult(2);
    works.back()->finish();
    ASSERT_TRUE(WaitUntil([&] { return again.isFinished(); }));
    EXPECT_FALSE(again.isCanceled());
    EXPECT_FALSE(command.IsRunning());
    EXPECT_TRUE(command.CanExecute());
    EXPECT_EQ(mark.ErrorLines(name + " failed"), c.loggedAsFailure ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Endings, AsyncRelayCommandEndingTest,
                         ::testing::Values(EndingCase{"Finished", Ending::Finished, false},
                                           EndingCase{"Failed", Ending::Failed, true},
                                           EndingCase{"Cancelled", Ending::Cancelled, false},
                                           EndingCase{"PageGone", Ending::PageGone, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AsyncRelayCommandTest, ARunWhoseCommandIsGoneEndsCancelled) {
    QPromise<void> work;
    work.start();
    auto command = std::make_unique<AsyncRelayCommand>(velquist::logging::GetLogger("AsyncRelayCommandTest"),
                                                       QStringLiteral("The command that goes away"),
                                                       [&](const QVariant&) { return work.future(); });
    QFuture<void> run = command->ExecuteAsync();
    command.reset();
    ASSERT_TRUE(run.isFinished());
    EXPECT_TRUE(run.isCanceled());
    work.finish();
}

} // namespace
