// The command form of a page's flow: one run at a time, and every way the
// action's future can end ends the run.
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include <QFuture>
#include <QObject>
#include <QPromise>

#include "AppTestSupport.h"
#include "Threading/Background.h"
#include "ViewModels/AsyncRelayCommand.h"
#include "velquist/core/Services/Logging.h"

using velquist::testsupport::ErrorLines;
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
    auto page = std::make_unique<QObject>();
    QPromise<int> work;
    work.start();
    int runs = 0;
    AsyncRelayCommand command(velquist::logging::GetLogger("AsyncRelayCommandTest"), QString::fromStdString(name),
                              [&](const QVariant&) -> QFuture<void> {
                                  ++runs;
                                  if (c.ending == Ending::PageGone) {
                                      return velquist::threading::Then(work.future(), page.get(), [](int) {});
                                  }
                                  return QFuture<void>(work.future());
                              });

    QFuture<void> run = command.ExecuteAsync();
    EXPECT_TRUE(command.IsRunning());
    EXPECT_FALSE(command.CanExecute());
    command.Execute(); // refused while the first run goes on
    EXPECT_EQ(runs, 1);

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
        page.reset();
        break;
    }

    ASSERT_TRUE(WaitUntil([&] { return run.isFinished(); }));
    EXPECT_FALSE(run.isCanceled());
    EXPECT_FALSE(command.IsRunning());
    EXPECT_TRUE(command.CanExecute());
    EXPECT_EQ(ErrorLines(name + " failed"), c.loggedAsFailure ? 1u : 0u);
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
