// The pages' shared tools: the message box helper and the download
// function.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <string>

#include <gtest/gtest.h>

#include <QFuture>
#include <QPromise>

#include "AppTestSupport.h"
#include "MessageBox/ShowMessage.h"
#include "RecordingMessageBox.h"
#include "Services/PageDownload.h"
#include "velquist/core/Services/Logging.h"
#include "velquist/platform/Errors.h"

namespace {

using velquist::messagebox::IMessageBoxService;
using velquist::messagebox::MessageBoxButtons;
using velquist::messagebox::MessageBoxIcon;
using velquist::messagebox::MessageBoxResult;
using velquist::messagebox::ShowMessageAsync;
using velquist::testsupport::Count;
using velquist::testsupport::WaitUntil;

// A service whose boxes fail: at the call, or through the future.
class FailingMessageBox final : public IMessageBoxService {
public:
    bool ThrowAtOnce = false;
    QFuture<MessageBoxResult> ShowAsync(const QString&, const QString&, MessageBoxButtons, MessageBoxIcon,
                                        std::stop_token) override {
        if (ThrowAtOnce) throw std::runtime_error("no owner window");
        QPromise<MessageBoxResult> promise;
        promise.start();
        promise.setException(std::make_exception_ptr(velquist::platform::OperationCanceledError()));
        promise.finish();
        return promise.future();
    }
};

TEST(ShowMessageTest, TheAnswerOfTheBoxComesThrough) {
    velquist::testsupport::RecordingMessageBox box;
    box.Answer = MessageBoxResult::Yes;
    auto logger = velquist::logging::GetLogger("ShowMessageTest");
    QFuture<MessageBoxResult> answer =
        ShowMessageAsync(&box, logger, "Title", "Go on?", MessageBoxButtons::YesNo, MessageBoxIcon::Question);
    ASSERT_TRUE(WaitUntil([&] { return answer.isFinished(); }));
    EXPECT_EQ(answer.result(), MessageBoxResult::Yes);
    ASSERT_EQ(box.boxes.size(), 1u);
    EXPECT_EQ(box.boxes[0].Message, "Go on?");
    EXPECT_EQ(box.boxes[0].Buttons, MessageBoxButtons::YesNo);
}

TEST(ShowMessageTest, AFailingOrMissingBoxIsLoggedAndAnswersNone) {
    auto logger = velquist::logging::GetLogger("ShowMessageTest");
    FailingMessageBox throwing;
    throwing.ThrowAtOnce = true;
    FailingMessageBox failing;
    struct Case {
        IMessageBoxService* Service;
        std::string Message;
    } cases[] = {{nullptr, "box without a window"}, {&throwing, "box that throws"}, {&failing, "box that fails"}};
    for (const Case& c : cases) {
        const auto mark = velquist::testsupport::MarkLog();
        QFuture<MessageBoxResult> answer;
        ASSERT_NO_THROW(answer = ShowMessageAsync(c.Service, logger, "Title", QString::fromStdString(c.Message)));
        ASSERT_TRUE(WaitUntil([&] { return answer.isFinished(); })) << c.Message;
        EXPECT_FALSE(answer.isCanceled()) << c.Message;
        EXPECT_EQ(answer.result(), MessageBoxResult::None) << c.Message;
        EXPECT_EQ(Count(mark.Text(), c.Message), 1u) << c.Message;
    }
}

TEST(ShowMessageTest, AskedToFailAFailingOrMissingBoxFailsWithItsErrorUnlogged) {
    auto logger = velquist::logging::GetLogger("ShowMessageTest");
    FailingMessageBox throwing;
    throwing.ThrowAtOnce = true;
    FailingMessageBox failing;
    struct Case {
        IMessageBoxService* Service;
        std::string Message;
        std::string Error;
    } cases[] = {{nullptr, "asked to fail, no window", "no window to show it over"},
                 {&throwing, "asked to fail, throwing", "no owner window"},
                 {&failing, "asked to fail, failing", ""}};
    for (const Case& c : cases) {
        const auto mark = velquist::testsupport::MarkLog();
        QFuture<MessageBoxResult> answer;
        ASSERT_NO_THROW(answer = ShowMessageAsync(c.Service, logger, "Title", QString::fromStdString(c.Message),
                                                  MessageBoxButtons::Ok, MessageBoxIcon::None,
                                                  velquist::messagebox::BoxFailure::Fail));
        ASSERT_TRUE(WaitUntil([&] { return answer.isFinished(); })) << c.Message;
        std::exception_ptr error;
        try {
            answer.waitForFinished();
        } catch (...) {
            error = velquist::threading::Unwrap(std::current_exception());
        }
        ASSERT_NE(error, nullptr) << c.Message;
        if (!c.Error.empty()) {
            EXPECT_EQ(velquist::threading::ExceptionText(error), c.Error) << c.Message;
        }
        EXPECT_EQ(Count(mark.Text(), c.Message), 0u) << c.Message;
    }
}

// Downloads allowed from one host only, with no engine in the program folder.
class PageDownloadTest : public testing::Test {
protected:
    PageDownloadTest() {
        settings.AllowedHosts = {"downloads.example.com"};
        settings.ProgramFolder = std::filesystem::temp_directory_path() / "velquist-no-engine-here";
        download.Folder = std::filesystem::temp_directory_path();
        download.FileName = "driver.zip";
    }

    velquist::services::DownloadSettings settings;
    velquist::services::PageDownload download;
    std::shared_ptr<velquist::logging::Logger> logger = velquist::logging::GetLogger("PageDownloadTest");
};

TEST_F(PageDownloadTest, ARefusedAddressIsAFailedTransferLoggedWithTheCallersText) {
    download.Url = "https://elsewhere.example.org/driver.zip";
    const auto mark = velquist::testsupport::MarkLog();
    int reports = 0;
    EXPECT_FALSE(velquist::services::RunPageDownload(
        settings, download, {}, [&](double) { ++reports; }, *logger, "page download refused here"));
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(Count(mark.Text(), "page download refused here"), 1u);
}

TEST_F(PageDownloadTest, AMissingEngineIsNotAFailedTransfer) {
    download.Url = "https://downloads.example.com/driver.zip";
    EXPECT_ANY_THROW(velquist::services::RunPageDownload(settings, download, {}, {}, *logger, "no engine"));
}

} // namespace
