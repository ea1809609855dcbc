#include <memory>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include "AppTestSupport.h"
#include "Events/Messenger.h"
#include "ViewModels/AboutWindowViewModel.h"
#include "ViewModels/MainViewModel.h"
#include "Views/AboutWindow.h"
#include "Views/MainView.h"
#include "Views/MainWindow.h"

using velquist::views::AboutWindow;
using velquist::views::MainWindow;

namespace {

class AboutWindowTest : public velquist::testsupport::ExpectNoQtWarnings {
protected:
    void SetUp() override {
        mainViewModel =
            std::make_shared<velquist::viewmodels::MainViewModel>(nullptr, nullptr, nullptr, nullptr, QString());
        aboutViewModel = std::make_shared<velquist::viewmodels::AboutWindowViewModel>(nullptr);
        window = std::make_unique<MainWindow>(engine);
        view = std::make_unique<velquist::views::MainView>(engine);
        view->SetDataContext(mainViewModel);
        window->SetContent(*view, aboutViewModel);
        window->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->Window()));
    }

    static void CloseAndDispose(AboutWindow* about) {
        QPointer<AboutWindow> watched(about);
        about->Window()->close();
        ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return watched.isNull(); }));
    }

    QQmlEngine engine;
    std::shared_ptr<velquist::viewmodels::MainViewModel> mainViewModel;
    std::shared_ptr<velquist::viewmodels::AboutWindowViewModel> aboutViewModel;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<velquist::views::MainView> view;
};

TEST_F(AboutWindowTest, EveryMessageOpensANewModalWindowOnTheSameViewModel) {
    QSignalSpy opened(window.get(), &MainWindow::aboutWindowOpened);
    velquist::events::Messenger::Default().Send(QString(), QStringLiteral("AboutWindow"));
    velquist::events::Messenger::Default().Send(QString(), QStringLiteral("AboutWindow"));
    ASSERT_EQ(opened.count(), 2);

    auto* first = opened.at(0).at(0).value<AboutWindow*>();
    auto* second = opened.at(1).at(0).value<AboutWindow*>();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(first->Window(), second->Window());
    for (AboutWindow* about : {first, second}) {
        EXPECT_EQ(about->ViewModel(), aboutViewModel.get());
        EXPECT_EQ(about->Window()->transientParent(), window->Window());
        EXPECT_EQ(about->Window()->modality(), Qt::ApplicationModal);
        EXPECT_TRUE(about->Window()->isVisible());
        EXPECT_EQ(about->MessageBox().Owner(), about->Window());
    }
    CloseAndDispose(second);
    CloseAndDispose(first);
}

TEST_F(AboutWindowTest, ShowsNameAndVersionAndBlocksTheMainWindowUntilClosed) {
    QSignalSpy opened(window.get(), &MainWindow::aboutWindowOpened);
    // Through the header bar's About button.
    QQuickItem* aboutButton = view->Item()->findChild<QQuickItem*>(QStringLiteral("AboutButton"));
    ASSERT_NE(aboutButton, nullptr);
    const QPointF center = aboutButton->mapToScene(QPointF(aboutButton->width() / 2, aboutButton->height() / 2));
    QTest::mouseClick(window->Window(), Qt::LeftButton, Qt::NoModifier, center.toPoint());
    ASSERT_EQ(opened.count(), 1);
    auto* about = opened.at(0).at(0).value<AboutWindow*>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about->Window()));

    EXPECT_EQ(about->Window()->title(), QStringLiteral("About"));
    auto* name = about->Window()->findChild<QObject*>(QStringLiteral("AboutAppName"));
    auto* version = about->Window()->findChild<QObject*>(QStringLiteral("AboutVersion"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("RU Virazozivuv Ivurevo"));
    EXPECT_EQ(version->property("text").toString(), QStringLiteral("Current version: 1.4.17.0"));

    EXPECT_EQ(QGuiApplication::modalWindow(), about->Window());
    // While it is open a click on the main window's About button opens nothing.
    QTest::mouseClick(window->Window(), Qt::LeftButton, Qt::NoModifier, center.toPoint());
    EXPECT_EQ(opened.count(), 1);

    CloseAndDispose(about);
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
}

TEST_F(AboutWindowTest, MessagesWithAnotherTokenOpenNothing) {
    QSignalSpy opened(window.get(), &MainWindow::aboutWindowOpened);
    velquist::events::Messenger::Default().Send(QString(), QStringLiteral("SomethingElse"));
    velquist::events::Messenger::Default().Send(QString());
    EXPECT_EQ(opened.count(), 0);
}

TEST_F(AboutWindowTest, DestroyedMainWindowNoLongerReceives) {
    window.reset();
    velquist::events::Messenger::Default().Send(QString(), QStringLiteral("AboutWindow"));
    QCoreApplication::processEvents();
    for (QWindow* topLevel : QGuiApplication::topLevelWindows()) {
        EXPECT_NE(topLevel->objectName(), QStringLiteral("AboutWindow"));
    }
}

} // namespace
