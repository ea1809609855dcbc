// The About window's update flow with the real update service: a feed signed
// in the test, a local HTTP server, the real aria2c for the download.
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

#include "AppTestSupport.h"
#include "PackageServer.h"
#include "LoopbackPort.h"
#include "Events/Messenger.h"
#include "MessageBox/MessageBoxModels.h"
#include "MessageBox/MessageBoxService.h"
#include "velquist/core/Services/HttpClient.h"
#include "Services/UpdateService.h"
#include "UpdateTestSupport.h"
#include "ViewModels/AboutWindowViewModel.h"
#include "ViewModels/MainViewModel.h"
#include "Views/AboutWindow.h"
#include "Views/MainView.h"
#include "Views/MainWindow.h"

using namespace std::chrono_literals;
using velquist::models::NetworkEnum;
using velquist::services::AppCastItem;
using velquist::services::InstallOutcome;
using velquist::services::UpdateService;
using velquist::services::UpdateServiceOptions;
using velquist::testsupport::WaitUntil;
using velquist::viewmodels::AboutWindowViewModel;
using velquist::views::AboutWindow;
using velquist::views::MainWindow;
namespace fs = std::filesystem;

namespace {

using velquist::testsupport::ReadText;

// Feeds, signatures and installers on 127.0.0.1.
using UpdateServer = velquist::testsupport::PackageServer;

QQuickWindow* OpenBox() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() == QStringLiteral("MessageBoxWindow") && window->isVisible()) {
            return qobject_cast<QQuickWindow*>(window);
        }
    }
    return nullptr;
}

QString BoxMessage(QQuickWindow* box) {
    auto* viewModel = box->property("viewModel").value<velquist::messagebox::MessageBoxViewModel*>();
    return viewModel ? viewModel->Message() : QStringLiteral("<no view model>");
}

class AboutUpdateFlowTest : public velquist::testsupport::ExpectNoQtWarnings {
protected:
    void SetUp() override {
        Program = velquist::testsupport::TestProgramFolder() / ("update-program-" + std::to_string(++s_counter));
        fs::remove_all(Program);
        fs::create_directories(Program / "EXE");
        fs::create_symlink(VELQUIST_SYSTEM_ARIA2C, Program / "EXE" / "aria2c");

        UpdateServiceOptions options;
        options.AppCastUrlCN = Server.Url("/Velquist/appcast.xml");
        options.AppCastUrlUS = Server.Url("/us/Velquist/appcast.xml");
        options.AppCastUrlSouthEast = Server.Url("/api/Upload/appcast.xml");
        options.PublicKey = Keys.PublicBase64();
        options.AllowedDownloadHosts = {"127.0.0.1"};
        options.Http = std::make_shared<velquist::services::HttpClient>();
        options.InstalledVersion = "1.4.17.0";
        options.ProgramFolder = Program;
        options.Executable = Program / "Velquist";
        options.ProcessId = 4321;
        options.StartScript = [this](const velquist::platform::DetachedStartInfo& info) {
            Started.push_back(info);
            return 999;
        };
        options.CloseApplication = [this] { ++ShutdownRequests; };
        UpdateService::Reset();
        UpdateService::Configure(std::move(options));

        velquist::viewmodels::AboutUpdateOptions flow;
        flow.RpcPort = velquist::testing::FreeLoopbackPort();
        flow.Downloads.ProgramFolder = Program;
        flow.Downloads.AllowedHosts = {"127.0.0.1"};
        flow.Downloads.PollInterval = 200ms;
        flow.Region = [this] { return Region; };
        aboutViewModel = std::make_shared<AboutWindowViewModel>(nullptr, flow);

        mainViewModel =
            std::make_shared<velquist::viewmodels::MainViewModel>(nullptr, nullptr, nullptr, nullptr, QString());
        window = std::make_unique<MainWindow>(engine);
        view = std::make_unique<velquist::views::MainView>(engine);
        view->SetDataContext(mainViewModel);
        window->SetContent(*view, aboutViewModel);
        window->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->Window()));
        aboutViewModel->SetFallbackMessageBox(
            std::make_shared<velquist::messagebox::MessageBoxService>(window->Window()));
    }

    void TearDown() override {
        while (QQuickWindow* box = OpenBox()) {
            box->close();
            QCoreApplication::processEvents();
        }
        for (AboutWindow* about : window->findChildren<AboutWindow*>()) {
            QPointer<AboutWindow> watched(about);
            about->Window()->close();
            WaitUntil([&] { return watched.isNull(); });
        }
        UpdateService::Reset();
        UpdateService::Configure({});
        QCoreApplication::processEvents();
        // A box whose text wraps to more lines grows after it is shown; the
        // offscreen platform cannot pass the new size limits on and says so.
        // Any other warning fails the test.
        for (const auto& warning : velquist::testsupport::TakeQtWarnings()) {
            if (warning.find("does not support propagateSizeHints()") == std::string::npos) {
                ADD_FAILURE() << "Qt warning: " << warning;
            }
        }
        ExpectNoQtWarnings::TearDown();
    }

    AboutWindow* OpenAbout() {
        QSignalSpy opened(window.get(), &MainWindow::aboutWindowOpened);
        velquist::events::Messenger::Default().Send(QString(), QStringLiteral("AboutWindow"));
        EXPECT_EQ(opened.count(), 1);
        auto* about = opened.at(0).at(0).value<AboutWindow*>();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(about->Window()));
        return about;
    }

    static QQuickItem* Find(AboutWindow* about, const char* name) {
        const auto found = velquist::testsupport::FindItems(about->Window()->contentItem(), QString::fromLatin1(name));
        return found.isEmpty() ? nullptr : found.front();
    }

    void Publish(const std::vector<updatetest::FeedItem>& items, const std::string& path = "/Velquist/appcast.xml") {
        const std::string feed = updatetest::Feed(items);
        Server.Put(path, feed);
        Server.Put(path + ".signature", Keys.Sign(feed));
    }
    updatetest::FeedItem Item(const std::string& version, const std::string& installerPath,
                              const std::string& signedContent) {
        updatetest::FeedItem item;
        item.Version = version;
        item.Url = installerPath.empty() ? std::string() : Server.Url(installerPath);
        item.Signature = Keys.Sign(signedContent);
        return item;
    }

    // Runs one flow from the About window's button; gives the text of the box
    // it ended with ("" for none) once the flow is over.
    QString RunFlow(AboutWindow* about) {
        QQuickItem* button = Find(about, "CheckUpdateButton");
        EXPECT_NE(button, nullptr);
        if (!button) return "<no button>";
        EXPECT_TRUE(button->isEnabled());
        QMetaObject::invokeMethod(button, "clicked");
        EXPECT_TRUE(aboutViewModel->IsUpdating());
        QString message;
        EXPECT_TRUE(WaitUntil([&] { return OpenBox() != nullptr || !aboutViewModel->IsUpdating(); }, 60s));
        if (QQuickWindow* box = OpenBox()) {
            message = BoxMessage(box);
            BoxOwners.push_back(box->transientParent());
            EXPECT_TRUE(aboutViewModel->IsUpdating()) << "the flow runs until its box is closed";
            EXPECT_FALSE(button->isEnabled());
            box->close();
        }
        EXPECT_TRUE(WaitUntil([&] { return !aboutViewModel->IsUpdating(); }, 60s));
        EXPECT_FALSE(aboutViewModel->IsBusy());
        EXPECT_TRUE(button->isEnabled());
        return message;
    }

    static int s_counter;
    QQmlEngine engine;
    updatetest::KeyPair Keys;
    UpdateServer Server;
    fs::path Program;
    NetworkEnum Region = NetworkEnum::China;
    std::vector<velquist::platform::DetachedStartInfo> Started;
    int ShutdownRequests = 0;
    std::vector<QWindow*> BoxOwners;
    std::shared_ptr<AboutWindowViewModel> aboutViewModel;
    std::shared_ptr<velquist::viewmodels::MainViewModel> mainViewModel;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<velquist::views::MainView> view;
};

int AboutUpdateFlowTest::s_counter = 0;

} // namespace

TEST_F(AboutUpdateFlowTest, EachOutcomeEndsInItsOneBox) {
    const std::string installer = "the new installer";
    struct Case {
        std::string Name;
        std::function<void()> Arrange;
        QString Box;
    };
    const Case cases[] = {
        {"no update", [&] { Publish({Item("1.4.16", "/Velquist/old.exe", installer)}); },
         QStringLiteral("This is already the latest version.")},
        {"check failed (no signature file)",
         [&] {
             Server.Put("/Velquist/appcast.xml", updatetest::Feed({Item("1.5.0", "/Velquist/new.exe", installer)}));
             Server.Remove("/Velquist/appcast.xml.signature");
         },
         QStringLiteral("Update check failed.：\nthe update feed has no signature file")},
        {"check failed (signature of other bytes)",
         [&] {
             Server.Put("/Velquist/appcast.xml", updatetest::Feed({Item("1.5.0", "/Velquist/new.exe", installer)}));
             Server.Put("/Velquist/appcast.xml.signature", Keys.Sign("other bytes"));
         },
         QStringLiteral("Update check failed.：\nthe update feed's signature is not valid")},
        {"feed not reachable (not XML)",
         [&] {
             Server.Put("/Velquist/appcast.xml", "<html>maintenance");
             Server.Put("/Velquist/appcast.xml.signature", Keys.Sign("<html>maintenance"));
         },
         QStringLiteral("Update check failed.：\nthe update feed is not valid XML (Start-end tags mismatch)")},
        {"region that names no server", [&] { Region = static_cast<NetworkEnum>(7); },
         QStringLiteral("Update check failed.：\nUpdater not initialized.")},
        {"download 404", [&] { Publish({Item("1.5.0", "/Velquist/missing.exe", installer)}); },
         QStringLiteral("Download file failed.")},
        {"signature refused",
         [&] {
             Server.Put("/Velquist/tampered.exe", "not the signed installer");
             Publish({Item("1.5.0", "/Velquist/tampered.exe", installer)});
         },
         QStringLiteral("Update file failed.")},
        {"blank link", [&] { Publish({Item("1.5.0", "", installer)}); }, QString()},
    };
    AboutWindow* about = OpenAbout();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Region = NetworkEnum::China;
        c.Arrange();
        EXPECT_EQ(RunFlow(about).toStdString(), c.Box.toStdString());
    }
    // Every box sat over the About window, and nothing was handed off.
    for (QWindow* owner : BoxOwners) EXPECT_EQ(owner, about->Window());
    EXPECT_TRUE(Started.empty());
    EXPECT_EQ(ShutdownRequests, 0);
    // The failed download was logged with its line.
    std::string log;
    for (const auto& entry : fs::directory_iterator(velquist::testsupport::TestProgramFolder() / "logs")) {
        log += ReadText(entry.path());
    }
    EXPECT_NE(log.find("下载更新包异常"), std::string::npos);
}

TEST_F(AboutUpdateFlowTest, AVerifiedInstallerIsHandedOffAndTheProgramAskedToClose) {
    const std::string installer = std::string(3 * 1024 * 1024, 'x') + "installer";
    Server.Put("/Velquist/Velquist-1.6.0.exe", installer);
    Server.Put("/Velquist/Velquist-1.5.0.exe", "older");
    Publish({Item("1.5.0", "/Velquist/Velquist-1.5.0.exe", "older"),
             Item("1.6.0", "/Velquist/Velquist-1.6.0.exe", installer)});
    // A file of the same name from an earlier attempt is replaced; installers
    // of earlier updates and their partial downloads are removed first.
    const fs::path updates = Program / "Updates";
    fs::create_directories(updates);
    std::ofstream(updates / "1.6.0.exe") << "stale";
    std::ofstream(updates / "1.5.0.exe") << "an earlier update";
    std::ofstream(updates / "1.5.5.exe.downloading") << "an earlier partial";
    std::ofstream(updates / "1.5.5.exe.downloading.aria2") << "its control file";
    std::ofstream(updates / "notes.txt") << "not an installer";

    AboutWindow* about = OpenAbout();
    std::vector<bool> busy;
    QObject::connect(aboutViewModel.get(), &AboutWindowViewModel::IsBusyChanged, about,
                     [&] { busy.push_back(aboutViewModel->IsBusy()); });
    EXPECT_EQ(RunFlow(about), QString());

    EXPECT_EQ(ShutdownRequests, 1);
    ASSERT_EQ(Started.size(), 1u);
    EXPECT_EQ(Started[0].WorkingDirectory, updates);
    EXPECT_EQ(ReadText(updates / "1.6.0.exe"), installer);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(updates)) left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"1.6.0.exe", "notes.txt", "velquist-update.sh"}));
    EXPECT_NE(ReadText(updates / "velquist-update.sh").find("'" + (updates / "1.6.0.exe").string() + "'"),
              std::string::npos);
    EXPECT_DOUBLE_EQ(aboutViewModel->Progress(), 100.0);
    // Busy during the download and again during the hand-off.
    EXPECT_EQ(busy, (std::vector<bool>{true, false, true, false}));
}

TEST_F(AboutUpdateFlowTest, OneFlowAtATimeAcrossWindowsAndItsBoxOutlivesTheWindow) {
    Publish({Item("1.4.16", "/Velquist/old.exe", "x")});
    AboutWindow* first = OpenAbout();
    QQuickItem* firstButton = Find(first, "CheckUpdateButton");
    ASSERT_NE(firstButton, nullptr);
    QMetaObject::invokeMethod(firstButton, "clicked");
    ASSERT_TRUE(aboutViewModel->IsUpdating());
    // A second press starts nothing.
    const QFuture<void> second = aboutViewModel->CheckUpdateCommand()->ExecuteAsync();
    EXPECT_TRUE(second.isFinished());
    EXPECT_TRUE(aboutViewModel->IsUpdating());
    // The window closes before the answer: the box comes over the main window.
    QPointer<AboutWindow> watched(first);
    first->Window()->close();
    ASSERT_TRUE(WaitUntil([&] { return watched.isNull(); }));
    ASSERT_TRUE(WaitUntil([] { return OpenBox() != nullptr; }, 30s));
    EXPECT_EQ(OpenBox()->transientParent(), window->Window());
    EXPECT_EQ(BoxMessage(OpenBox()), QStringLiteral("This is already the latest version."));

    // A window opened meanwhile shows the shared state.
    OpenBox()->close();
    ASSERT_TRUE(WaitUntil([&] { return !aboutViewModel->IsUpdating(); }));
    AboutWindow* again = OpenAbout();
    QQuickItem* button = Find(again, "CheckUpdateButton");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(AboutUpdateFlowTest, ARunningFlowDisablesTheButtonOfEveryWindow) {
    Publish({Item("1.4.16", "/Velquist/old.exe", "x")});
    AboutWindow* first = OpenAbout();
    AboutWindow* second = OpenAbout();
    QQuickItem* firstButton = Find(first, "CheckUpdateButton");
    QQuickItem* secondButton = Find(second, "CheckUpdateButton");
    ASSERT_NE(firstButton, nullptr);
    ASSERT_NE(secondButton, nullptr);
    QMetaObject::invokeMethod(secondButton, "clicked");
    EXPECT_FALSE(firstButton->isEnabled());
    EXPECT_FALSE(secondButton->isEnabled());
    ASSERT_TRUE(WaitUntil([] { return OpenBox() != nullptr; }, 30s));
    // The box sits over the newest open About window.
    EXPECT_EQ(OpenBox()->transientParent(), second->Window());
    OpenBox()->close();
    ASSERT_TRUE(WaitUntil([&] { return !aboutViewModel->IsUpdating(); }));
    EXPECT_TRUE(firstButton->isEnabled());
    EXPECT_TRUE(secondButton->isEnabled());
}

TEST_F(AboutUpdateFlowTest, ARegionKeepsItsUpdaterAndTheLastCheckIsCurrent) {
    Publish({Item("1.4.16", "/old.exe", "x")});
    Publish({Item("1.4.16", "/old.exe", "x")}, "/us/Velquist/appcast.xml");
    EXPECT_EQ(UpdateService::Current(), nullptr);
    auto check = [](NetworkEnum region) {
        auto future = UpdateService::CheckForUpdatesAsync(region);
        EXPECT_TRUE(WaitUntil([&] { return future.isFinished(); }, 30s));
        return future.result();
    };
    check(NetworkEnum::China);
    const auto china = UpdateService::Slot(NetworkEnum::China);
    ASSERT_NE(china, nullptr);
    EXPECT_EQ(UpdateService::Current(), china);
    check(NetworkEnum::China);
    EXPECT_EQ(UpdateService::Slot(NetworkEnum::China), china);
    check(NetworkEnum::USEast);
    const auto us = UpdateService::Slot(NetworkEnum::USEast);
    ASSERT_NE(us, nullptr);
    EXPECT_NE(us, china);
    EXPECT_EQ(UpdateService::Current(), us);
    EXPECT_EQ(UpdateService::Slot(NetworkEnum::SouthEast), nullptr);
    EXPECT_EQ(us->Options().FeedUrl, Server.Url("/us/Velquist/appcast.xml"));
}

TEST_F(AboutUpdateFlowTest, InstallBeforeAnyCheckFails) {
    auto future = UpdateService::InstallAsync(AppCastItem{}, Program / "x.exe");
    ASSERT_TRUE(WaitUntil([&] { return future.isFinished(); }));
    EXPECT_THROW(future.result(), velquist::platform::InvalidOperationError);
}
