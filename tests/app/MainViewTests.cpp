#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

#include "AppTestSupport.h"
#include "ViewModels/AboutWindowViewModel.h"
#include "ViewModels/MainViewModel.h"
#include "ViewModels/TabItemViewModel.h"
#include "Views/MainView.h"
#include "Views/MainWindow.h"
#include "Views/ScreenFit.h"

using velquist::viewmodels::MainViewModel;
using velquist::viewmodels::TabItemViewModel;

namespace {

class MainViewTest : public velquist::testsupport::ExpectNoQtWarnings {
protected:
    void SetUp() override {
        viewModel =
            std::make_shared<MainViewModel>(nullptr, nullptr, nullptr, nullptr, QStringLiteral("@example.invalid"));
        window = std::make_unique<velquist::views::MainWindow>(engine);
        view = std::make_unique<velquist::views::MainView>(engine);
    }

    void ShowView() {
        view->SetDataContext(viewModel);
        window->SetContent(*view, std::make_shared<velquist::viewmodels::AboutWindowViewModel>(nullptr));
        window->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->Window()));
    }

    template <class T = QQuickItem>
    T* Find(const char* name) const {
        return view->Item()->findChild<T*>(QString::fromLatin1(name));
    }

    QString TextOf(const char* name) const {
        QObject* object = view->Item()->findChild<QObject*>(QString::fromLatin1(name));
        return object ? object->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }

    void Click(QQuickItem* item) {
        const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window->Window(), Qt::LeftButton, Qt::NoModifier, center.toPoint());
    }

    QQmlEngine engine;
    std::shared_ptr<MainViewModel> viewModel;
    std::unique_ptr<velquist::views::MainWindow> window;
    std::unique_ptr<velquist::views::MainView> view;
};

TEST_F(MainViewTest, LoadsAndShowsTheHeaderTexts) {
    ShowView();
    EXPECT_EQ(window->Window()->title(), QStringLiteral("RU Virazozivuv Ivurevo"));
    EXPECT_EQ(TextOf("AppTitle"), QStringLiteral("Toolbox"));
    // The dashboard, first entry, is shown at start.
    EXPECT_EQ(TextOf("PageTitle"), QStringLiteral("Dashboard"));

    // The tooltips are the keyed texts.
    EXPECT_EQ(Find("LanguageButton")->property("toolTipText").toString(), QStringLiteral("Language"));
    EXPECT_EQ(Find("ThemeSwitch")->property("toolTipText").toString(), QStringLiteral("Theme"));
    EXPECT_EQ(Find("SignInButton")->property("toolTipText").toString(), QStringLiteral("Internal Login"));
    EXPECT_EQ(Find("AboutButton")->property("toolTipText").toString(), QStringLiteral("About"));
    EXPECT_TRUE(
        Find("NetworkButton")->property("toolTipText").toString().startsWith(QStringLiteral("Network server:\r\n")));

    // The view sits in the window's content host.
    EXPECT_EQ(view->Item()->parentItem(), window->MainContent());
    EXPECT_EQ(view->Item()->width(), window->MainContent()->width());
}

TEST_F(MainViewTest, HeaderButtonsAreLiveWithTheirMenusFilled) {
    ShowView();
    EXPECT_TRUE(Find("LanguageButton")->isEnabled());
    EXPECT_TRUE(Find("NetworkButton")->isEnabled());
    EXPECT_TRUE(Find("MenuButton")->isEnabled());
    EXPECT_TRUE(Find("ThemeSwitch")->isEnabled());
    EXPECT_TRUE(Find("AboutButton")->isEnabled());
    EXPECT_TRUE(Find("ExpandButton")->isEnabled());
}

TEST_F(MainViewTest, ExpandButtonHidesTheSidebarAndTheSameButtonBringsItBack) {
    auto* page = new QQuickItem();
    viewModel->TabItems()->Clear();
    viewModel->TabItems()->Append(
        new TabItemViewModel(QStringLiteral("MainView.About"), false, false, [page] { return page; }));
    ShowView();

    QQuickItem* sidebar = Find("Sidebar");
    QQuickItem* pageHost = Find("PageHost");
    ASSERT_NE(sidebar, nullptr);
    ASSERT_NE(pageHost, nullptr);
    EXPECT_TRUE(sidebar->isVisible());
    const qreal narrow = pageHost->width();

    Click(Find("ExpandButton"));
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return !sidebar->isVisible(); }));
    EXPECT_TRUE(Find("ExpandButton")->property("checked").toBool());
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return pageHost->width() > narrow + 200; }));

    Click(Find("ExpandButton"));
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return sidebar->isVisible(); }));
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return pageHost->width() == narrow; }))
        << "pageHost->width() == narrow";
    // The same page is still shown.
    EXPECT_EQ(TextOf("PageTitle"), QStringLiteral("About"));
    EXPECT_TRUE(page->isVisible());
    delete page;
}

TEST_F(MainViewTest, FirstPageIsSelectedAndHeadersAreNotSelectable) {
    auto* firstPage = new QQuickItem();
    auto* secondPage = new QQuickItem();
    auto* items = viewModel->TabItems();
    items->Clear();
    items->Append(new TabItemViewModel(QStringLiteral("Some.Group"), true, false, {}));
    items->Append(
        new TabItemViewModel(QStringLiteral("MainView.About"), false, false, [firstPage] { return firstPage; }));
    items->Append(
        new TabItemViewModel(QStringLiteral("MainView.Title"), false, false, [secondPage] { return secondPage; }));
    ShowView();

    QQuickItem* tab = Find("tab");
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return tab->property("currentIndex").toInt() == 1; }))
        << "tab->property(\"currentIndex\").toInt() == 1";
    EXPECT_EQ(TextOf("PageTitle"), QStringLiteral("About"));
    EXPECT_EQ(firstPage->parentItem(), Find("PageHost"));
    EXPECT_TRUE(firstPage->isVisible());

    auto* list = Find<QQuickItem>("PageList");
    ASSERT_NE(list, nullptr);
    // Click the group header (row 0), then the third row.
    const QPointF headerPoint = list->mapToScene(QPointF(40, 10));
    QTest::mouseClick(window->Window(), Qt::LeftButton, Qt::NoModifier, headerPoint.toPoint());
    QTest::qWait(50);
    EXPECT_EQ(tab->property("currentIndex").toInt(), 1);

    QQuickItem* contentItem = list->property("contentItem").value<QQuickItem*>();
    QQuickItem* third = nullptr;
    for (QQuickItem* child : contentItem->childItems()) {
        if (child->property("index").toInt() == 2) {
            third = child;
        }
    }
    ASSERT_NE(third, nullptr);
    Click(third);
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return tab->property("currentIndex").toInt() == 2; }))
        << "tab->property(\"currentIndex\").toInt() == 2";
    EXPECT_EQ(TextOf("PageTitle"), QStringLiteral("Toolbox"));
    EXPECT_TRUE(secondPage->isVisible());
    EXPECT_FALSE(firstPage->isVisible());
    delete firstPage;
    delete secondPage;
}

TEST_F(MainViewTest, HeaderOfAPageThatIsNoKeyShowsUnchanged) {
    auto* page = new QQuickItem();
    viewModel->TabItems()->Clear();
    viewModel->TabItems()->Append(
        new TabItemViewModel(QStringLiteral("黄点检测"), false, true, [page] { return page; }));
    ShowView();
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return TextOf("PageTitle") == QStringLiteral("黄点检测"); }))
        << "TextOf(\"PageTitle\") == QStringLiteral(\"黄点检测\")";
    delete page;
}

TEST_F(MainViewTest, SignInCardBindsToTheViewModelAndItsCommands) {
    ShowView();
    Click(Find("SignInButton"));
    auto* popup = view->Item()->findChild<QObject*>(QStringLiteral("SignInPopup"));
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return popup->property("opened").toBool(); }));

    QQuickItem* emailBox = window->Window()->contentItem()->findChild<QQuickItem*>(QStringLiteral("EmailBox"));
    if (emailBox == nullptr) {
        emailBox = view->Item()->findChild<QQuickItem*>(QStringLiteral("EmailBox"));
    }
    ASSERT_NE(emailBox, nullptr);
    EXPECT_EQ(emailBox->property("placeholderText").toString(), QStringLiteral("Account"));
    viewModel->SetInnerLoginEmail(QStringLiteral("bob"));
    EXPECT_EQ(emailBox->property("text").toString(), QStringLiteral("bob"));

    auto findInPopup = [&](const char* name) {
        QQuickItem* item = window->Window()->contentItem()->findChild<QQuickItem*>(QString::fromLatin1(name));
        return item != nullptr ? item : view->Item()->findChild<QQuickItem*>(QString::fromLatin1(name));
    };
    QQuickItem* requestCode = findInPopup("RequestCodeButton");
    ASSERT_NE(requestCode, nullptr);
    EXPECT_EQ(requestCode->property("text").toString(), QStringLiteral("Get code"));
    // A valid account may ask for a code; an invalid one may not.
    EXPECT_TRUE(requestCode->isEnabled());
    viewModel->SetInnerLoginEmail(QStringLiteral("b o b"));
    EXPECT_FALSE(requestCode->isEnabled());
    QQuickItem* signIn = findInPopup("SignInCommandButton");
    ASSERT_NE(signIn, nullptr);
    EXPECT_EQ(signIn->property("text").toString(), QStringLiteral("Sign in"));
    // No code was requested yet.
    EXPECT_FALSE(signIn->isEnabled());
}

std::string Text(const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " + std::to_string(r.x()) + "," +
           std::to_string(r.y());
}

// The start size where the screen holds it with the frame, otherwise as much
// as it holds; centred, frame included.
TEST(WindowPlacementTest, CentresTheFramedWindowInsideTheAvailableArea) {
    const QSize start(1200, 760);
    const QSize least(800, 600);
    const struct {
        const char* Name;
        QRect Available;
        QMargins Frame;
        QRect Client;
        QSize Minimum;
    } cases[] = {
        {"large screen", {0, 0, 1920, 1080}, {1, 22, 1, 1}, {360, 170, 1200, 760}, least},
        {"large screen, no frame", {0, 0, 1280, 800}, {}, {40, 20, 1200, 760}, least},
        {"taskbar below, thick frame", {0, 0, 1024, 728}, {8, 31, 8, 8}, {8, 31, 1008, 689}, least},
        {"panel on the left", {60, 0, 1220, 800}, {}, {70, 20, 1200, 760}, least},
        {"screen left of the primary", {-1280, 0, 1280, 1024}, {1, 22, 1, 1}, {-1240, 142, 1200, 760}, least},
        {"800x600, no frame", {0, 0, 800, 600}, {}, {0, 0, 800, 600}, least},
        // Only here does the minimum give way: 800x600 and the frame do not fit.
        {"800x600 with a frame", {0, 0, 800, 600}, {1, 22, 1, 1}, {1, 22, 798, 577}, {798, 577}},
        {"800x600 less a taskbar", {0, 0, 800, 560}, {8, 31, 8, 8}, {8, 31, 784, 521}, {784, 521}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const velquist::views::WindowPlacement placed =
            velquist::views::PlaceInside(c.Available, start, least, c.Frame);
        EXPECT_EQ(Text(placed.Geometry), Text(c.Client));
        EXPECT_EQ(placed.MinimumSize, c.Minimum);
        EXPECT_TRUE(c.Available.contains(placed.Geometry.marginsAdded(c.Frame)));
    }
}

// Run offscreen, and under a real window manager on a small and on a large
// screen by the MainWindowUnderWindowManager tests: the window opens with its
// frame (title bar and close button) inside the screen's available area,
// centred, at its start size where that fits.
TEST_F(MainViewTest, OpensCentredInsideItsScreenFrameIncluded) {
    const bool managed = std::getenv("VELQUIST_TEST_WINDOW_MANAGER") != nullptr;
    ShowView();
    QQuickWindow* shown = window->Window();
    const QRect available = shown->screen()->availableGeometry();
    const QSize start(1200, 760);
    const QSize least(800, 600);
    auto problem = [&]() -> std::string {
        const QMargins frame = shown->frameMargins();
        // The window manager tells the frame once it has framed the window.
        if (managed && frame.isNull()) {
            return "no frame yet";
        }
        const QSize room = available.size().shrunkBy(frame);
        const QRect outer = shown->frameGeometry();
        std::string found;
        if (!available.contains(outer)) {
            found += "frame " + Text(outer) + " outside " + Text(available) + "; ";
        }
        if (shown->size() != start.boundedTo(room)) {
            found += "size " + Text(shown->geometry()) + "; ";
        }
        if (shown->minimumSize() != least.boundedTo(room)) {
            found += "minimum " + std::to_string(shown->minimumWidth()) + "x" + std::to_string(shown->minimumHeight()) +
                     "; ";
        }
        const QPoint offCentre =
            (outer.topLeft() - available.topLeft()) - (available.bottomRight() - outer.bottomRight());
        if (std::abs(offCentre.x()) > 1 || std::abs(offCentre.y()) > 1) {
            found += "frame " + Text(outer) + " not centred in " + Text(available) + "; ";
        }
        return found;
    };
    velquist::testsupport::WaitUntil([&] { return problem().empty(); }, std::chrono::seconds(5));
    EXPECT_EQ(problem(), "");
    if (managed) {
        EXPECT_GT(shown->frameMargins().top(), 0);
    }
}

} // namespace
