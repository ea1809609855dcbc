// The shell as the program builds it: the container's main window, main view
// and pages, loaded offscreen, driven through their menus and sidebar.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QPointer>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWheelEvent>

#include "App.h"
#include "AppTestSupport.h"
#include "StaffApi.h"
#include "Events/Messenger.h"
#include "Events/NetworkChangedEvent.h"
#include "MessageBox/IMessageBoxService.h"
#include "MessageBox/MessageBoxService.h"
#include "Notifications/NotificationManager.h"
#include "Models/ObjectListModel.h"
#include "velquist/core/Services/HttpClient.h"
#include "velquist/core/Services/Logging.h"
#include "velquist/core/Services/Preferences.h"
#include "Services/FilePicker.h"
#include "Services/NavigationService.h"
#include "Services/ServiceProvider.h"
#include "Themes/Theme.h"
#include "velquist/core/Utils/RegistryUtil.h"
#include "ViewModels/AboutWindowViewModel.h"
#include "ViewModels/MainViewModel.h"
#include "ViewModels/MenuItemViewModel.h"
#include "ViewModels/RuntimeLibraryViewModel.h"
#include "ViewModels/TabItemViewModel.h"
#include "Views/Pages.h"
#include "Views/MainView.h"
#include "Views/MainWindow.h"
#include "Themes/Theme.h"
#include "Views/QmlLoading.h"
#include "i18n/Localizer.h"
#include "velquist/core/i18n/TextLookup.h"
#include "velquist/platform/Registry.h"

using velquist::services::Preferences;
using velquist::services::ServiceCollection;
using velquist::services::ServiceProvider;
using velquist::testsupport::Backdrop;
using velquist::testsupport::Over;
using velquist::testsupport::WaitUntil;
using velquist::viewmodels::MainViewModel;
using velquist::viewmodels::MenuItemViewModel;
using velquist::viewmodels::TabItemViewModel;

namespace {

constexpr const char* PolicyKey = "SYSTEM\\CurrentControlSet\\Control\\CI\\Policy";
constexpr const char* PolicyValue = "VerifiedAndReputablePolicyState";

void SetSmartAppControlPolicy(bool present) {
    using velquist::platform::RegistryHive;
    using velquist::platform::RegistryView;
    if (present) {
        velquist::utils::RegistryUtil::SetDword(RegistryHive::LocalMachine, PolicyKey, PolicyValue, 1,
                                                RegistryView::Registry64);
    } else if (auto key = velquist::platform::RegistryKey::Open(RegistryHive::LocalMachine, RegistryView::Registry64,
                                                                PolicyKey, true)) {
        key->DeleteValue(PolicyValue);
    }
}

// The text of key in the current culture, as the views look it up.
QString Text(const char* key) { return QString::fromStdString(velquist::i18n::TextLookup::Default().Get(key, key)); }

// The text a bound qsTrId shows for key in the current culture.
QString Text(const QString& key) { return Text(key.toUtf8().constData()); }

using velquist::testsupport::StaffApi;

class ShellViewTest : public velquist::testsupport::ExpectNoQtWarnings {
protected:
    void SetUp() override {
        Preferences::Set("Language", "en-US");
        Preferences::SetNetwork(0);
        SetSmartAppControlPolicy(false);
        velquist::views::ConfigureEngine(engine);
        velquist::i18n::Localizer::Current()->AttachEngine(engine);
    }

    void TearDown() override {
        // Tests that choose a theme variant leave the theme following the system again.
        velquist::themes::Theme::Instance()->setFollowSystem(true);
        velquist::i18n::Localizer::Current()->SetCulture("en-US");
        Preferences::Set("Language", "en-US");
        SetSmartAppControlPolicy(false);
        provider.reset();
        ExpectNoQtWarnings::TearDown();
    }

    // Builds the container and shows the main window with its view, as start-up
    // does; given a web API's address, the staff sign-in goes there.
    void Start(const std::string& staffApi = {}) {
        ServiceCollection services;
        velquist::App::ConfigureServices(services, engine, velquist::testsupport::TestProgramFolder());
        provider = std::make_unique<ServiceProvider>(std::move(services));
        window = provider->GetRequiredService<velquist::views::MainWindow>();
        if (staffApi.empty()) {
            viewModel = provider->GetRequiredService<MainViewModel>();
        } else {
            velquist::viewmodels::InnerLoginOptions options;
            options.ApiServerChina = options.ApiServerUSEast = options.ApiServerSouthEast = staffApi;
            // The countdown after a code request stays at its start.
            options.CooldownStep = std::chrono::hours(1);
            viewModel = std::make_shared<MainViewModel>(
                velquist::logging::GetLogger("MainViewModel"),
                provider->GetRequiredService<velquist::services::NavigationService>(),
                provider->GetRequiredService<velquist::notifications::NotificationManager>(),
                provider->GetRequiredService<velquist::services::HttpClient>(), QStringLiteral("@example.invalid"),
                options);
        }
        view = provider->GetRequiredService<velquist::views::MainView>();
        view->SetDataContext(viewModel);
        window->SetContent(*view, provider->GetRequiredService<velquist::viewmodels::AboutWindowViewModel>());
        window->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->Window()));
    }

    QQuickItem* Find(const char* name) const { return view->Item()->findChild<QQuickItem*>(QString::fromLatin1(name)); }

    QString TextOf(const char* name) const {
        QObject* object = view->Item()->findChild<QObject*>(QString::fromLatin1(name));
        return object ? object->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }

    QString ToolTipOf(const char* name) const {
        QQuickItem* item = Find(name);
        return item ? item->property("toolTipText").toString() : QStringLiteral("<missing %1>").arg(name);
    }

    // The sidebar rows as shown, top to bottom.
    std::vector<QQuickItem*> SidebarRows() const {
        auto* list = Find("PageList");
        std::vector<QQuickItem*> rows(static_cast<std::size_t>(viewModel->TabItems()->rowCount()), nullptr);
        for (QQuickItem* child : list->property("contentItem").value<QQuickItem*>()->childItems()) {
            const QVariant index = child->property("index");
            if (index.isValid() && index.toInt() >= 0 && index.toInt() < static_cast<int>(rows.size())) {
                rows[static_cast<std::size_t>(index.toInt())] = child;
            }
        }
        return rows;
    }

    // The text a sidebar row shows: its visible text element.
    static QString RowText(QQuickItem* row) {
        for (QQuickItem* child : row->childItems()) {
            if (child->isVisible() && child->property("text").isValid()) {
                return child->property("text").toString();
            }
        }
        return QStringLiteral("<no text>");
    }

    void Click(QQuickItem* item) {
        const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window->Window(), Qt::LeftButton, Qt::NoModifier, center.toPoint());
    }

    // Runs the entry of a header-bar menu as a click on it does.
    void TriggerMenuEntry(const char* menuName, int index) {
        QObject* menu = view->Item()->findChild<QObject*>(QString::fromLatin1(menuName));
        ASSERT_NE(menu, nullptr) << menuName;
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, index));
        ASSERT_NE(entry, nullptr) << menuName << " " << index;
        QMetaObject::invokeMethod(entry, "toggle");
        QMetaObject::invokeMethod(entry, "toggled");
        QMetaObject::invokeMethod(entry, "triggered");
    }

    int IndexOfHeader(const QString& header) const {
        auto* items = viewModel->TabItems();
        for (int i = 0; i < items->rowCount(); ++i) {
            if (items->ItemAt<TabItemViewModel>(i)->Header() == header) {
                return i;
            }
        }
        return -1;
    }

    void SelectPage(const QString& header) {
        const int index = IndexOfHeader(header);
        ASSERT_GE(index, 0) << header.toStdString();
        const auto rows = SidebarRows();
        ASSERT_NE(rows[static_cast<std::size_t>(index)], nullptr) << header.toStdString();
        Click(rows[static_cast<std::size_t>(index)]);
        ASSERT_TRUE(WaitUntil([&] { return Find("tab")->property("currentIndex").toInt() == index; }))
            << header.toStdString();
    }

    static bool Managed() { return std::getenv("VELQUIST_TEST_WINDOW_MANAGER") != nullptr; }

    // Under a window manager: until the window is framed and placed inside
    // its screen, frame included, and its content laid out at that size.
    void AwaitFrame() {
        QQuickWindow* shell = window->Window();
        ASSERT_TRUE(WaitUntil([&] {
            return shell->frameMargins().top() > 0 &&
                   shell->screen()->availableGeometry().contains(shell->frameGeometry());
        }));
        ASSERT_TRUE(WaitUntil([&] { return view->Item()->width() == shell->width(); }));
        ASSERT_NO_FATAL_FAILURE(AwaitFrames());
    }

    // On an 800x600 screen the window's client area is the screen less the
    // window's frame: under a window manager the frame it really draws,
    // offscreen a title bar of 30 pixels. There the page list with the staff
    // pages does not fit.
    void StartOnASmallScreenWithTheStaffPages() {
        SetSmartAppControlPolicy(true);
        Start();
        QQuickWindow* shell = window->Window();
        if (Managed()) {
            ASSERT_EQ(shell->screen()->geometry().size(), QSize(800, 600));
            ASSERT_NO_FATAL_FAILURE(AwaitFrame());
        } else {
            const QSize client(800, 600 - 30);
            shell->setMinimumSize(client);
            shell->resize(client);
            ASSERT_TRUE(WaitUntil([&] { return shell->size() == client; }));
        }
        viewModel->AddInnerToolTabs();
    }

    static QRectF RectIn(QQuickItem* item, QQuickItem* in) {
        return item->mapRectToItem(in, QRectF(0, 0, item->width(), item->height()));
    }

    QQuickItem* FocusItem() const { return window->Window()->activeFocusItem(); }

    // What has the keyboard focus, for a failure message.
    std::string FocusName() const {
        QQuickItem* item = FocusItem();
        if (item == nullptr) {
            return "nothing";
        }
        std::string name = item->metaObject()->className();
        if (!item->objectName().isEmpty()) {
            name += " '" + item->objectName().toStdString() + "'";
        }
        return name;
    }

    // Presses Tab (Shift+Tab when back) until target has the keyboard focus,
    // at most limit times; with within, each press must leave the focus inside
    // it. Whether target got the focus.
    bool TabTo(QQuickItem* target, bool back = false, QQuickItem* within = nullptr, int limit = 60) {
        for (int i = 0; i < limit && FocusItem() != target; ++i) {
            QTest::keyClick(window->Window(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                            back ? Qt::ShiftModifier : Qt::NoModifier);
            if (within != nullptr && (FocusItem() == nullptr || !within->isAncestorOf(FocusItem()))) {
                ADD_FAILURE() << "the focus left " << within->objectName().toStdString() << " for " << FocusName();
                return false;
            }
        }
        return FocusItem() == target;
    }

    // Until the window has drawn two more frames: before each the items are
    // polished, and a pointer that stands still is looked at again, so the
    // hover follows what now lies under it.
    void AwaitFrames() { ASSERT_TRUE(velquist::testsupport::AwaitFrames(window->Window())) << "no frame drawn"; }

    QQmlEngine engine;
    std::unique_ptr<ServiceProvider> provider;
    std::shared_ptr<velquist::views::MainWindow> window;
    std::shared_ptr<MainViewModel> viewModel;
    std::shared_ptr<velquist::views::MainView> view;
};

TEST_F(ShellViewTest, PickingALanguageChangesEveryBoundTextAtOnceAndIsSaved) {
    Start();
    ASSERT_EQ(window->Window()->title(), QStringLiteral("RU Virazozivuv Ivurevo"));
    ASSERT_EQ(TextOf("AppTitle"), QStringLiteral("Toolbox"));

    // "zh-CN" is the 13th entry of the language menu.
    const auto& languages = MainViewModel::Languages();
    ASSERT_EQ(languages[12].first, QStringLiteral("zh-CN"));
    TriggerMenuEntry("LanguageMenu", 12);

    // No event loop turn in between: the bindings are evaluated again at once.
    EXPECT_EQ(window->Window()->title(), QStringLiteral("QV诊断工具集"));
    EXPECT_EQ(TextOf("AppTitle"), QStringLiteral("工具箱"));
    EXPECT_EQ(TextOf("PageTitle"), Text("MainView.Dashboard"));
    EXPECT_NE(TextOf("PageTitle"), QStringLiteral("Dashboard"));
    EXPECT_EQ(ToolTipOf("LanguageButton"), Text("MainView.Locale"));
    EXPECT_EQ(ToolTipOf("NetworkButton"), Text("MainView.NetworkServerTips"));
    EXPECT_EQ(ToolTipOf("ThemeSwitch"), Text("MainView.Theme"));
    EXPECT_EQ(ToolTipOf("SignInButton"), Text("InnerLogin.Title"));
    EXPECT_EQ(ToolTipOf("AboutButton"), Text("MainView.About"));
    EXPECT_NE(ToolTipOf("AboutButton"), QStringLiteral("About"));

    // The sidebar: every row in the new language, headers included.
    const auto rows = SidebarRows();
    ASSERT_EQ(rows.size(), 8u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_NE(rows[i], nullptr) << i;
        const QString header = viewModel->TabItems()->ItemAt<TabItemViewModel>(static_cast<int>(i))->Header();
        EXPECT_EQ(RowText(rows[i]), Text(header)) << header.toStdString();
    }
    EXPECT_EQ(RowText(rows[4]), QStringLiteral("Windows 设置"));

    // The page's own title.
    auto dashboard = provider->GetRequiredService<velquist::views::DashboardView>();
    auto* pageTitle = dashboard->Item()->findChild<QObject*>(QStringLiteral("PageViewTitle"));
    ASSERT_NE(pageTitle, nullptr);
    EXPECT_EQ(pageTitle->property("text").toString(), Text("Dashboard.Title"));

    // The sign-in card.
    Click(Find("SignInButton"));
    auto* popup = view->Item()->findChild<QObject*>(QStringLiteral("SignInPopup"));
    ASSERT_TRUE(WaitUntil([&] { return popup->property("opened").toBool(); }));
    auto findInCard = [&](const char* name) { return view->Item()->findChild<QQuickItem*>(QString::fromLatin1(name)); };
    ASSERT_NE(findInCard("EmailBox"), nullptr);
    EXPECT_EQ(findInCard("EmailBox")->property("placeholderText").toString(), Text("InnerLogin.Email"));
    EXPECT_EQ(findInCard("RequestCodeButton")->property("text").toString(), Text("InnerLogin.RequestCode"));
    EXPECT_EQ(findInCard("SignInCommandButton")->property("text").toString(), Text("InnerLogin.SignIn"));
    EXPECT_NE(findInCard("SignInCommandButton")->property("text").toString(), QStringLiteral("Sign in"));

    // The choice is remembered, and the language menu ticks it alone.
    EXPECT_EQ(Preferences::GetLanguage("en-US"), "zh-CN");
    for (int i = 0; i < viewModel->LangItems()->rowCount(); ++i) {
        EXPECT_EQ(viewModel->LangItems()->ItemAt<MenuItemViewModel>(i)->IsChecked(), i == 12) << i;
    }

    // And back to English, with the card still open.
    TriggerMenuEntry("LanguageMenu", 3);
    EXPECT_EQ(window->Window()->title(), QStringLiteral("RU Virazozivuv Ivurevo"));
    EXPECT_EQ(RowText(SidebarRows()[4]), QStringLiteral("Windows Settings"));
    EXPECT_EQ(findInCard("SignInCommandButton")->property("text").toString(), QStringLiteral("Sign in"));
    EXPECT_EQ(Preferences::GetLanguage("zh-CN"), "en-US");
}

// The header bar's menus in a dark theme chosen after the views were built,
// in the smallest window: drawn in the theme's colours and inside the window.
TEST_F(ShellViewTest, MenusFollowTheThemeAndStayInsideASmallWindow) {
    using velquist::themes::Theme;
    Start();
    QQuickWindow* shell = window->Window();
    shell->resize(800, 600);
    ASSERT_TRUE(WaitUntil([&] { return shell->height() == 600; }));
    Theme::Instance()->requestVariant(QStringLiteral("Dark"));
    const auto& dark = Theme::PaletteOf(QStringLiteral("Dark"));
    auto colorOf = [](QObject* object) { return object->property("color").value<QColor>(); };

    const std::pair<const char*, const char*> menus[] = {
        {"LanguageButton", "LanguageMenu"}, {"NetworkButton", "NetworkMenu"}, {"MenuButton", "MainMenu"}};
    for (const auto& [button, name] : menus) {
        SCOPED_TRACE(name);
        QObject* menu = view->Item()->findChild<QObject*>(QString::fromLatin1(name));
        ASSERT_NE(menu, nullptr);
        Click(Find(button));
        ASSERT_TRUE(WaitUntil([&] { return menu->property("opened").toBool(); }));
        auto* background = menu->property("background").value<QQuickItem*>();
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(colorOf(background), dark.Surface);
        EXPECT_EQ(colorOf(background->property("border").value<QObject*>()), dark.Border);
        const int count = menu->property("count").toInt();
        ASSERT_GT(count, 0);
        for (int i = 0; i < count; ++i) {
            QQuickItem* entry = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
            ASSERT_NE(entry, nullptr) << i;
            EXPECT_EQ(colorOf(entry->property("contentItem").value<QQuickItem*>()), dark.PrimaryText) << i;
            // A ticked entry shows its tick in the accent colour.
            if (entry->property("checked").toBool()) {
                auto* tick = entry->property("indicator").value<QQuickItem*>();
                ASSERT_NE(tick, nullptr) << i;
                EXPECT_TRUE(tick->isVisible()) << i;
                EXPECT_EQ(colorOf(tick), dark.Accent) << i;
            }
        }
        // Inside the window with room to spare, scrolling what does not fit.
        const QRectF shown(background->mapToScene(QPointF(0, 0)), background->size());
        EXPECT_GE(shown.top(), 0);
        EXPECT_LE(shown.bottom(), shell->height() - 4);
        auto* list = menu->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(list, nullptr);
        if (list->property("contentHeight").toReal() > list->height()) {
            EXPECT_TRUE(list->property("interactive").toBool());
        }
        QMetaObject::invokeMethod(menu, "close");
        ASSERT_TRUE(WaitUntil([&] { return !menu->property("visible").toBool(); }));
    }
}

// The row of a header menu under the arrow keys stands at least 3:1 on the
// menu, measured in the pixels drawn, in every theme variant; its text stands
// at least 4.5:1 on it, and the tick of a ticked row and the arrow of a row with
// a sub-menu at least 3:1. Checked in the language, network and main menus and
// the main menu's Theme sub-menu, each moved to with the arrow keys.
TEST_F(ShellViewTest, AMenusArrowKeysRowStandsOutInEveryTheme) {
    using velquist::testsupport::ContrastRatio;
    using velquist::themes::Theme;
    Start();
    QQuickWindow* shell = window->Window();
    shell->resize(800, 600);
    ASSERT_TRUE(WaitUntil([&] { return shell->height() == 600; }));
    auto colorOf = [](QObject* object) { return object->property("color").value<QColor>(); };
    auto entryAt = [](QObject* menu, int index) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, index));
        return entry;
    };
    // The colour drawn at a point of an item.
    auto pixel = [&](const QImage& image, QQuickItem* item, QPointF at) {
        const QPoint scene = (item->mapToScene(at) * shell->effectiveDevicePixelRatio()).toPoint();
        return image.pixelColor(scene);
    };
    // Moves the arrow keys' row to index (from none or another row).
    auto moveTo = [&](QObject* menu, int index) {
        for (int i = 0; i < 20 && menu->property("currentIndex").toInt() != index; ++i) {
            QTest::keyClick(shell, Qt::Key_Down);
        }
        return menu->property("currentIndex").toInt() == index;
    };
    // What is wrong with the open menu's row under the arrow keys.
    auto rowProblems = [&](QObject* menu) {
        std::vector<std::string> problems;
        QQuickItem* row = entryAt(menu, menu->property("currentIndex").toInt());
        auto* background = menu->property("background").value<QQuickItem*>();
        if (row == nullptr || background == nullptr) return std::vector<std::string>{"no row under the arrow keys"};
        if (!velquist::testsupport::AwaitFrames(shell)) return std::vector<std::string>{"no frame drawn"};
        const QImage image = shell->grabWindow();
        const QColor rowColour = pixel(image, row, QPointF(4, row->height() / 2));
        const QColor menuColour = pixel(image, background, QPointF(background->width() / 2, 2));
        const auto add = [&](const std::string& what, double ratio, double least) {
            if (ratio < least) {
                problems.push_back(what + " " + std::to_string(ratio).substr(0, 4) + ":1 (row " +
                                   rowColour.name().toStdString() + ", menu " + menuColour.name().toStdString() + ")");
            }
        };
        add("row on the menu", ContrastRatio(rowColour, menuColour), 3.0);
        add("text on the row", ContrastRatio(colorOf(row->property("contentItem").value<QQuickItem*>()), rowColour),
            4.5);
        auto* tick = row->property("indicator").value<QQuickItem*>();
        if (row->property("checked").toBool()) {
            if (tick == nullptr || !tick->isVisible())
                problems.push_back("the tick does not show");
            else
                add("tick on the row", ContrastRatio(colorOf(tick), rowColour), 3.0);
        }
        auto* arrow = row->property("arrow").value<QQuickItem*>();
        if (row->property("subMenu").value<QObject*>() != nullptr && arrow != nullptr) {
            add("arrow on the row", ContrastRatio(colorOf(arrow), rowColour), 3.0);
        }
        return problems;
    };

    for (const QString& variant : Theme::VariantKeys()) {
        SCOPED_TRACE(variant.toStdString());
        Theme::Instance()->requestVariant(variant);
        for (const auto& [button, name] :
             {std::pair("LanguageButton", "LanguageMenu"), std::pair("NetworkButton", "NetworkMenu")}) {
            SCOPED_TRACE(name);
            QObject* menu = view->Item()->findChild<QObject*>(QString::fromLatin1(name));
            ASSERT_NE(menu, nullptr);
            Click(Find(button));
            ASSERT_TRUE(WaitUntil([&] { return menu->property("opened").toBool(); }));
            // The ticked row (the language or region in use), under the arrow keys.
            int ticked = -1;
            for (int i = 0; i < menu->property("count").toInt() && ticked < 0; ++i) {
                if (entryAt(menu, i)->property("checked").toBool()) ticked = i;
            }
            ASSERT_GE(ticked, 0);
            ASSERT_TRUE(moveTo(menu, ticked));
            for (const std::string& problem : rowProblems(menu)) ADD_FAILURE() << problem;
            QTest::keyClick(shell, Qt::Key_Escape);
            ASSERT_TRUE(WaitUntil([&] { return !menu->property("visible").toBool(); }));
        }
        // The main menu's Theme row, which opens a sub-menu, and that sub-menu's first row.
        QObject* mainMenu = view->Item()->findChild<QObject*>(QStringLiteral("MainMenu"));
        ASSERT_NE(mainMenu, nullptr);
        Click(Find("MenuButton"));
        ASSERT_TRUE(WaitUntil([&] { return mainMenu->property("opened").toBool(); }));
        int themeRow = -1;
        for (int i = 0; i < mainMenu->property("count").toInt() && themeRow < 0; ++i) {
            if (entryAt(mainMenu, i)->property("subMenu").value<QObject*>() != nullptr) themeRow = i;
        }
        ASSERT_GE(themeRow, 0);
        ASSERT_TRUE(moveTo(mainMenu, themeRow));
        {
            SCOPED_TRACE("MainMenu");
            for (const std::string& problem : rowProblems(mainMenu)) ADD_FAILURE() << problem;
        }
        QObject* themeMenu = entryAt(mainMenu, themeRow)->property("subMenu").value<QObject*>();
        QTest::keyClick(shell, Qt::Key_Right);
        ASSERT_TRUE(WaitUntil([&] { return themeMenu->property("opened").toBool(); }));
        ASSERT_TRUE(WaitUntil([&] { return themeMenu->property("currentIndex").toInt() >= 0; }));
        {
            SCOPED_TRACE("Theme sub-menu");
            for (const std::string& problem : rowProblems(themeMenu)) ADD_FAILURE() << problem;
        }
        QMetaObject::invokeMethod(themeMenu, "close");
        QMetaObject::invokeMethod(mainMenu, "close");
        ASSERT_TRUE(WaitUntil([&] { return !mainMenu->property("visible").toBool(); }));
    }
}

// A table as it is built into the program, read apart from the look-up.
QString TableText(const QString& culture, const char* key) {
    QFile file(QStringLiteral(":/i18n/%1.json").arg(culture));
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("<no table %1>").arg(culture);
    }
    const QByteArray json = file.readAll();
    const auto table = velquist::i18n::ParseStringTable(std::string_view(json.constData(), json.size()));
    return QString::fromStdString(table.at(key));
}

TEST_F(ShellViewTest, SavedLanguageInAnyLetterCaseGivesThatLanguageAndTicksItsEntry) {
    struct Case {
        const char* Saved;
        const char* Table;
        int MenuIndex;
    };
    const Case cases[] = {{"PL", "pl", 8}, {"zh-cn", "zh-CN", 12}, {"DE-DE", "de-DE", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Saved);
        Preferences::Set("Language", c.Saved);
        // As start-up does: the saved name, then the tables in that culture.
        velquist::i18n::Localizer::Current()->SetCulture(velquist::App::StartupCulture());
        Start();
        ASSERT_EQ(MainViewModel::Languages()[static_cast<std::size_t>(c.MenuIndex)].first, QLatin1String(c.Table));
        EXPECT_EQ(TextOf("AppTitle"), TableText(QLatin1String(c.Table), "MainView.Title"));
        const QString group = TableText(QLatin1String(c.Table), "MainView.RuntimeEnvironmentAssistant");
        EXPECT_EQ(RowText(SidebarRows()[1]), group);
        EXPECT_NE(group, TableText(QStringLiteral("en-US"), "MainView.RuntimeEnvironmentAssistant"));
        for (int i = 0; i < viewModel->LangItems()->rowCount(); ++i) {
            EXPECT_EQ(viewModel->LangItems()->ItemAt<MenuItemViewModel>(i)->IsChecked(), i == c.MenuIndex) << i;
        }
        velquist::i18n::Localizer::Current()->SetCulture("en-US");
        window.reset();
        view.reset();
        viewModel.reset();
        provider.reset();
    }
}

// Counts the region announcements it receives.
class RegionListener : public QObject {
public:
    RegionListener() {
        velquist::events::Messenger::Default().Register<velquist::events::NetworkChangedEvent, RegionListener>(
            this, std::nullopt, [](RegionListener* self, const velquist::events::NetworkChangedEvent& message) {
                self->received.push_back(message.CurrentNetwork);
                // Saved before it is announced.
                self->savedWhenAnnounced.push_back(Preferences::GetNetwork());
            });
    }
    std::vector<velquist::models::NetworkEnum> received;
    std::vector<velquist::models::NetworkEnum> savedWhenAnnounced;
};

TEST_F(ShellViewTest, PickingARegionSavesItAndAnnouncesItOnce) {
    using velquist::models::NetworkEnum;
    Start();
    RegionListener listener;

    // Entries in ascending order: China, USEast, SouthEast.
    QObject* menu = view->Item()->findChild<QObject*>(QStringLiteral("NetworkMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->property("count").toInt(), 3);
    TriggerMenuEntry("NetworkMenu", 1);
    EXPECT_EQ(Preferences::GetNetwork(), NetworkEnum::USEast);
    ASSERT_EQ(listener.received, std::vector<NetworkEnum>{NetworkEnum::USEast});
    EXPECT_EQ(listener.savedWhenAnnounced, std::vector<NetworkEnum>{NetworkEnum::USEast});

    // The region already in force is announced again, once.
    TriggerMenuEntry("NetworkMenu", 1);
    EXPECT_EQ(listener.received, (std::vector<NetworkEnum>{NetworkEnum::USEast, NetworkEnum::USEast}));

    TriggerMenuEntry("NetworkMenu", 2);
    EXPECT_EQ(Preferences::GetNetwork(), NetworkEnum::SouthEast);
    EXPECT_EQ(listener.received.size(), 3u);
    EXPECT_EQ(listener.received.back(), NetworkEnum::SouthEast);
    EXPECT_TRUE(viewModel->NetworkItems()->ItemAt<MenuItemViewModel>(2)->IsChecked());
    EXPECT_FALSE(viewModel->NetworkItems()->ItemAt<MenuItemViewModel>(1)->IsChecked());

    // A parameter that is no region changes nothing and announces nothing.
    viewModel->SelectNetwork(QStringLiteral("USEast"));
    EXPECT_EQ(Preferences::GetNetwork(), NetworkEnum::SouthEast);
    EXPECT_EQ(listener.received.size(), 3u);
}

TEST_F(ShellViewTest, SmartAppControlEntryFollowsThePolicyValueAtStartUp) {
    const QStringList withoutPolicy{
        QStringLiteral("MainView.Dashboard"),
        QStringLiteral("MainView.RuntimeEnvironmentAssistant"),
        QStringLiteral("RuntimeEnvironmentAssistant.RuntimeLibrary"),
        QStringLiteral("RuntimeEnvironmentAssistant.GraphicsDriver"),
        QStringLiteral("MainView.WindowsSettings"),
        QStringLiteral("RuntimeEnvironmentAssistant.PowerPlan"),
        QStringLiteral("FireWall.Title"),
        QStringLiteral("Dashboard.Category.NetworkAdapter"),
    };
    QStringList withPolicy = withoutPolicy;
    withPolicy.insert(6, QStringLiteral("MainView.SmartAppControl"));

    auto headers = [](const MainViewModel& model) {
        QStringList list;
        for (int i = 0; i < model.TabItems()->rowCount(); ++i) {
            list << model.TabItems()->ItemAt<TabItemViewModel>(i)->Header();
        }
        return list;
    };

    SetSmartAppControlPolicy(true);
    Start();
    EXPECT_EQ(headers(*viewModel), withPolicy);
    // The sidebar shows the entry under the Windows settings.
    auto rows = SidebarRows();
    ASSERT_EQ(rows.size(), 9u);
    ASSERT_NE(rows[6], nullptr);
    EXPECT_EQ(RowText(rows[6]), QStringLiteral("Smart App Control"));
    SelectPage(QStringLiteral("MainView.SmartAppControl"));
    EXPECT_TRUE(provider->IsCreated<velquist::views::SmartAppControlView>());
    EXPECT_EQ(TextOf("PageTitle"), QStringLiteral("Smart App Control"));

    // The value is read once, at construction: removing it later changes nothing.
    SetSmartAppControlPolicy(false);
    EXPECT_EQ(headers(*viewModel), withPolicy);

    // A view model made while the value is absent has no entry, and adding the
    // value afterwards does not bring it.
    MainViewModel without(nullptr, nullptr, nullptr, nullptr, QStringLiteral("@example.invalid"));
    EXPECT_EQ(headers(without), withoutPolicy);
    SetSmartAppControlPolicy(true);
    EXPECT_EQ(headers(without), withoutPolicy);
}

TEST_F(ShellViewTest, EachPageIsCreatedOnceOnFirstDisplay) {
    Start();
    // The dashboard is shown at start; no other page exists yet.
    EXPECT_TRUE(provider->IsCreated<velquist::views::DashboardView>());
    EXPECT_FALSE(provider->IsCreated<velquist::views::RuntimeLibraryView>());
    EXPECT_FALSE(provider->IsCreated<velquist::views::VideoDriverView>());
    EXPECT_FALSE(provider->IsCreated<velquist::views::PowerView>());
    EXPECT_FALSE(provider->IsCreated<velquist::views::FireWallView>());
    EXPECT_FALSE(provider->IsCreated<velquist::views::NetworkAdapterView>());

    QQuickItem* pageHost = Find("PageHost");
    SelectPage(QStringLiteral("RuntimeEnvironmentAssistant.PowerPlan"));
    ASSERT_TRUE(provider->IsCreated<velquist::views::PowerView>());
    QQuickItem* power = provider->GetRequiredService<velquist::views::PowerView>()->Item();
    EXPECT_EQ(power->parentItem(), pageHost);
    EXPECT_TRUE(power->isVisible());
    EXPECT_EQ(power->width(), pageHost->width());
    EXPECT_FALSE(provider->GetRequiredService<velquist::views::DashboardView>()->Item()->isVisible());
    EXPECT_FALSE(provider->IsCreated<velquist::views::FireWallView>());

    // Back and forth: the same page instance is shown again.
    SelectPage(QStringLiteral("MainView.Dashboard"));
    EXPECT_FALSE(power->isVisible());
    SelectPage(QStringLiteral("RuntimeEnvironmentAssistant.PowerPlan"));
    EXPECT_EQ(provider->GetRequiredService<velquist::views::PowerView>()->Item(), power);
    EXPECT_TRUE(power->isVisible());
    const int index = IndexOfHeader(QStringLiteral("RuntimeEnvironmentAssistant.PowerPlan"));
    EXPECT_EQ(viewModel->TabItems()->ItemAt<TabItemViewModel>(index)->Content(), power);

    // Every page has its title in the header bar and on the page.
    const char* pages[] = {"RuntimeEnvironmentAssistant.RuntimeLibrary", "RuntimeEnvironmentAssistant.GraphicsDriver",
                           "FireWall.Title", "Dashboard.Category.NetworkAdapter"};
    for (const char* header : pages) {
        SelectPage(QString::fromLatin1(header));
        EXPECT_EQ(TextOf("PageTitle"), Text(header)) << header;
        QQuickItem* shown = nullptr;
        for (QQuickItem* child : pageHost->childItems()) {
            if (child->isVisible()) {
                EXPECT_EQ(shown, nullptr) << "two pages visible at " << header;
                shown = child;
            }
        }
        ASSERT_NE(shown, nullptr) << header;
        auto* title = shown->findChild<QObject*>(QStringLiteral("PageViewTitle"));
        ASSERT_NE(title, nullptr) << header;
        EXPECT_EQ(title->property("text").toString(), Text(header)) << header;
    }
    EXPECT_TRUE(provider->IsCreated<velquist::views::FireWallView>());
    EXPECT_EQ(pageHost->childItems().size(), 6);
}

TEST_F(ShellViewTest, APageHandsItsViewItsModelsAndItsItemGoesFirst) {
    Start();
    auto page = std::make_unique<velquist::views::RuntimeLibraryView>(
        engine, provider->GetRequiredService<velquist::viewmodels::RuntimeLibraryViewModel>());
    QQuickItem* item = page->Item();
    QPointer<velquist::models::RuntimeItemGridModel> grid = page->Grid();
    ASSERT_FALSE(grid.isNull());
    EXPECT_EQ(item->objectName(), QStringLiteral("RuntimeLibraryView"));
    EXPECT_EQ(item->property("titleKey").toString(), QStringLiteral("RuntimeEnvironmentAssistant.RuntimeLibrary"));
    EXPECT_EQ(item->property("viewModel").value<QObject*>(), page->ViewModel());
    EXPECT_EQ(item->property("gridModel").value<QObject*>(), grid.data());

    // The page goes before the grid its bindings read.
    bool gridLivedWhenThePageWent = false;
    QObject::connect(item, &QObject::destroyed, [&] { gridLivedWhenThePageWent = !grid.isNull(); });
    page.reset();
    EXPECT_TRUE(gridLivedWhenThePageWent);
    EXPECT_TRUE(grid.isNull());
}

TEST_F(ShellViewTest, ClickingAGroupHeaderSelectsNothing) {
    Start();
    SelectPage(QStringLiteral("RuntimeEnvironmentAssistant.RuntimeLibrary"));
    const int selected = Find("tab")->property("currentIndex").toInt();
    for (const char* header : {"MainView.RuntimeEnvironmentAssistant", "MainView.WindowsSettings"}) {
        const int index = IndexOfHeader(QString::fromLatin1(header));
        ASSERT_GE(index, 0);
        Click(SidebarRows()[static_cast<std::size_t>(index)]);
        QTest::qWait(30);
        EXPECT_EQ(Find("tab")->property("currentIndex").toInt(), selected) << header;
        EXPECT_EQ(TextOf("PageTitle"), QStringLiteral("Runtime Library")) << header;
    }
}

TEST_F(ShellViewTest, SidebarTextsStayInsideTheSidebarInEveryLanguage) {
    Start();
    auto* list = Find("PageList");
    for (const auto& [culture, name] : MainViewModel::Languages()) {
        velquist::i18n::Localizer::Current()->SetCulture(culture.toStdString());
        ASSERT_NO_FATAL_FAILURE(AwaitFrames()); // the rows laid out in the new language
        const auto rows = SidebarRows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ASSERT_NE(rows[i], nullptr) << i;
            QQuickItem* text = nullptr;
            for (QQuickItem* child : rows[i]->childItems()) {
                if (child->isVisible() && child->property("text").isValid()) {
                    text = child;
                }
            }
            ASSERT_NE(text, nullptr) << culture.toStdString() << " " << i;
            const auto* model = viewModel->TabItems()->ItemAt<TabItemViewModel>(static_cast<int>(i));
            // A page entry's text is its delegate's content item.
            if (!model->IsStatic()) {
                text = text->property("contentItem").value<QQuickItem*>();
                ASSERT_NE(text, nullptr);
            }
            const std::string where = culture.toStdString() + " " + model->Header().toStdString();
            // Group headers and page names are shown whole: inside the list's
            // width, not cut short, and the row is tall enough for all lines.
            EXPECT_LE(text->mapToItem(list, QPointF(text->width(), 0)).x(), list->width()) << where;
            EXPECT_LE(text->property("contentWidth").toReal(), text->width() + 0.5) << where;
            EXPECT_FALSE(text->property("truncated").toBool()) << where;
            EXPECT_EQ(text->property("elide").toInt(), static_cast<int>(Qt::ElideNone)) << where;
            EXPECT_LE(text->mapToItem(rows[i], QPointF(0, text->property("contentHeight").toReal())).y(),
                      rows[i]->height() + 0.5)
                << where;
            if (culture == QStringLiteral("es-ES") &&
                model->Header() == QStringLiteral("RuntimeEnvironmentAssistant.RuntimeLibrary")) {
                // "Biblioteca en tiempo de ejecución" is too long for one line.
                EXPECT_GE(text->property("lineCount").toInt(), 2) << where;
                EXPECT_EQ(text->property("text").toString(), QStringLiteral("Biblioteca en tiempo de ejecución"));
            }
        }
    }
}

TEST_F(ShellViewTest, AButtonsTooltipClosesWhenItsMenuOpens) {
    Start();
    for (const char* name : {"LanguageButton", "NetworkButton", "SignInButton"}) {
        SCOPED_TRACE(name);
        QQuickItem* button = Find(name);
        ASSERT_NE(button, nullptr);
        auto* menu = button->property("menu").value<QObject*>();
        ASSERT_NE(menu, nullptr);
        const QPoint center = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        QTest::mouseMove(window->Window(), center);
        auto* toolTip =
            QQmlProperty::read(button, QStringLiteral("ToolTip.toolTip"), qmlContext(button)).value<QObject*>();
        ASSERT_NE(toolTip, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return toolTip->property("opened").toBool(); }));
        QTest::mouseClick(window->Window(), Qt::LeftButton, Qt::NoModifier, center);
        ASSERT_TRUE(WaitUntil([&] { return menu->property("opened").toBool(); }));
        EXPECT_TRUE(WaitUntil([&] { return !toolTip->property("visible").toBool(); }));
        if (std::string_view(name) == "SignInButton") {
            // The sign-in flyout is modal: its clear layer takes the window's
            // hover as the next frames are drawn, the button's included.
            EXPECT_TRUE(WaitUntil([&] { return !button->property("hovered").toBool(); }));
        }
        ASSERT_NO_FATAL_FAILURE(AwaitFrames());
        EXPECT_EQ(button->property("hovered").toBool(), std::string_view(name) != "SignInButton");
        EXPECT_FALSE(toolTip->property("visible").toBool());
        QMetaObject::invokeMethod(menu, "close");
        ASSERT_TRUE(WaitUntil([&] { return !menu->property("visible").toBool(); }));
        QTest::mouseMove(window->Window(), QPoint(5, window->Window()->height() - 5));
        ASSERT_TRUE(WaitUntil([&] { return !toolTip->property("visible").toBool(); }));
    }
}

TEST_F(ShellViewTest, QuestionAnsweredInTheBoxReachesTheCallersContinuationOnTheUiThread) {
    Start();
    auto service = provider->GetRequiredService<velquist::messagebox::IMessageBoxService>();
    using velquist::messagebox::MessageBoxButtons;
    using velquist::messagebox::MessageBoxIcon;
    using velquist::messagebox::MessageBoxResult;

    QThread* continuationThread = nullptr;
    std::vector<MessageBoxResult> answers;
    QObject context;
    // Asked in the flow of a page: the continuation acts on the answer.
    service
        ->ShowAsync(Text("RuntimeLibrary.NetworkChangedTitle"), Text("RuntimeLibrary.NetworkChangedContent"),
                    MessageBoxButtons::YesNo, MessageBoxIcon::Question)
        .then(&context, [&](MessageBoxResult result) {
            continuationThread = QThread::currentThread();
            answers.push_back(result);
        });

    QQuickWindow* box = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (QWindow* candidate : QGuiApplication::topLevelWindows()) {
            if (candidate->objectName() == QStringLiteral("MessageBoxWindow") && candidate->isVisible()) {
                box = qobject_cast<QQuickWindow*>(candidate);
            }
        }
        return box != nullptr;
    }));
    QPointer<QQuickWindow> boxAlive(box);
    // Over the main window, which takes no input meanwhile.
    EXPECT_EQ(box->transientParent(), window->Window());
    EXPECT_EQ(box->modality(), Qt::WindowModal);
    EXPECT_TRUE(answers.empty());

    const auto buttons = velquist::testsupport::FindItems(box->contentItem(), QStringLiteral("MessageBoxButton"));
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[1]->property("text").toString(), QStringLiteral("Yes"));
    const QPointF center = buttons[1]->mapToScene(QPointF(buttons[1]->width() / 2, buttons[1]->height() / 2));
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, center.toPoint());

    ASSERT_TRUE(WaitUntil([&] { return continuationThread != nullptr; }));
    EXPECT_EQ(continuationThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(answers, std::vector<MessageBoxResult>{MessageBoxResult::Yes});
    // The box is discarded once it has closed.
    EXPECT_TRUE(WaitUntil([&] { return boxAlive.isNull() || !boxAlive->isVisible(); }));
}

// Where a page's controls can be reached: inside the page, or inside the
// content of a scrolling ancestor that shows its scroll bar while its content
// does not fit. Pixel positions are not fixed; only "can the user get at it".
class ReachabilityCheck {
public:
    ReachabilityCheck(QQuickItem* page, std::string where) : _page(page), _where(std::move(where)) {}

    std::vector<std::string> Problems() {
        Walk(_page);
        return _problems;
    }

private:
    static constexpr qreal Slack = 1.0;
    static constexpr int AlwaysOn = 2; // ScrollBar.AlwaysOn

    QQuickItem* ScrollingAncestor(QQuickItem* item) const {
        for (QQuickItem* parent = item->parentItem(); parent != nullptr && parent != _page;
             parent = parent->parentItem()) {
            if (parent->inherits("QQuickFlickable")) {
                return parent;
            }
        }
        return nullptr;
    }

    // The flickable's own scroll bar of that orientation, or its ScrollView's.
    static bool ShowsScrollBar(QQuickItem* flickable, Qt::Orientation orientation) {
        const QString name =
            orientation == Qt::Vertical ? QStringLiteral("ScrollBar.vertical") : QStringLiteral("ScrollBar.horizontal");
        for (QQuickItem* owner : {flickable, flickable->parentItem()}) {
            if (owner == nullptr || qmlContext(owner) == nullptr) {
                continue;
            }
            auto* bar = QQmlProperty::read(owner, name, qmlContext(owner)).value<QQuickItem*>();
            if (bar != nullptr && bar->isVisible() && bar->property("policy").toInt() == AlwaysOn && bar->width() > 0 &&
                bar->height() > 0) {
                return true;
            }
        }
        return false;
    }

    static std::string Describe(QQuickItem* item) {
        std::string text = item->metaObject()->className();
        if (!item->objectName().isEmpty()) {
            text += " '" + item->objectName().toStdString() + "'";
        }
        const QVariant label = item->property("text");
        if (label.isValid() && !label.toString().isEmpty()) {
            text += " \"" + label.toString().toStdString() + "\"";
        }
        return text;
    }

    void Fail(QQuickItem* item, const std::string& why) {
        _problems.push_back(_where + ": " + Describe(item) + " " + why);
    }

    void Check(QQuickItem* item) {
        const QRectF own(0, 0, item->width(), item->height());
        QQuickItem* flickable = ScrollingAncestor(item);
        if (flickable == nullptr) {
            const QRectF bounds = item->mapRectToItem(_page, own);
            if (bounds.left() < -Slack || bounds.top() < -Slack || bounds.right() > _page->width() + Slack ||
                bounds.bottom() > _page->height() + Slack) {
                Fail(item, "lies outside the page");
            }
        } else {
            auto* content = flickable->property("contentItem").value<QQuickItem*>();
            const QRectF bounds = item->mapRectToItem(content, own);
            const qreal contentWidth = std::max(flickable->property("contentWidth").toReal(), flickable->width());
            const qreal contentHeight = std::max(flickable->property("contentHeight").toReal(), flickable->height());
            if (bounds.left() < -Slack || bounds.top() < -Slack || bounds.right() > contentWidth + Slack ||
                bounds.bottom() > contentHeight + Slack) {
                Fail(item, "lies outside the content of its scrolling area");
            }
            if (contentWidth > flickable->width() + Slack && !ShowsScrollBar(flickable, Qt::Horizontal)) {
                Fail(item, "is in a scrolling area wider than its view without a visible scroll bar");
            }
            if (contentHeight > flickable->height() + Slack && !ShowsScrollBar(flickable, Qt::Vertical)) {
                Fail(item, "is in a scrolling area taller than its view without a visible scroll bar");
            }
        }
        // A button narrower than its one-line content cuts it; wrapping content may take lines.
        if (item->inherits("QQuickAbstractButton")) {
            auto* content = item->property("contentItem").value<QQuickItem*>();
            const bool wraps = content != nullptr && content->property("wrapMode").isValid() &&
                               content->property("wrapMode").toInt() != 0;
            if (!wraps && item->width() + Slack < item->implicitWidth()) {
                Fail(item, "is narrower than its content");
            }
            if (wraps && content->property("truncated").toBool()) {
                Fail(item, "cuts its text");
            }
        }
    }

    void Walk(QQuickItem* item) {
        for (QQuickItem* child : item->childItems()) {
            if (!child->isVisible() || child->opacity() <= 0 || child->inherits("QQuickScrollBar")) {
                continue;
            }
            if (child->inherits("QQuickControl") || child->inherits("QQuickFlickable")) {
                Check(child);
            }
            Walk(child);
        }
    }

    QQuickItem* _page;
    std::string _where;
    std::vector<std::string> _problems;
};

// At the smallest window size, in the languages with the shortest and the
// longest texts, every page shows each of its controls or scrolls to it with a
// visible scroll bar; the runtime page with a row downloading (its Cancel shown).
TEST_F(ShellViewTest, EveryPagesControlsCanBeReachedInASmallWindow) {
    SetSmartAppControlPolicy(true);
    Start();
    window->Window()->resize(800, 600);
    viewModel->AddInnerToolTabs();
    QQuickItem* pageHost = Find("PageHost");
    auto hostRect = [&] { return pageHost->mapRectToScene(QRectF(0, 0, pageHost->width(), pageHost->height())); };
    ASSERT_TRUE(WaitUntil([&] { return hostRect().right() <= 800 + 0.5 && hostRect().bottom() <= 600 + 0.5; }))
        << hostRect().right() << " x " << hostRect().bottom();

    auto* items = viewModel->TabItems();
    for (const char* culture : {"de-DE", "zh-CN", "en-US"}) {
        ASSERT_TRUE(velquist::i18n::Localizer::Current()->SetCulture(culture) || std::string(culture) == "en-US");
        for (int i = 0; i < items->rowCount(); ++i) {
            const auto* item = items->ItemAt<TabItemViewModel>(i);
            if (item->IsStatic()) {
                continue;
            }
            SelectPage(item->Header());
            if (item->Header() == QStringLiteral("RuntimeEnvironmentAssistant.RuntimeLibrary")) {
                auto runtime = provider->GetRequiredService<velquist::viewmodels::RuntimeLibraryViewModel>();
                ASSERT_TRUE(WaitUntil([&] { return !runtime->IsLoading() && runtime->ItemAt(0) != nullptr; }));
                auto* row = runtime->ItemAt(0);
                row->SetRequiredDownload(true);
                row->SetIsBusy(true);
                row->SetIsDownloading(true);
            }
            ASSERT_NO_FATAL_FAILURE(AwaitFrames()); // the layouts and the table laid out again
            const std::string where = std::string(culture) + " " + item->Header().toStdString();
            for (const std::string& problem : ReachabilityCheck(item->Content(), where).Problems()) {
                ADD_FAILURE() << problem;
            }
        }
    }
    auto runtime = provider->GetRequiredService<velquist::viewmodels::RuntimeLibraryViewModel>();
    runtime->ItemAt(0)->SetIsDownloading(false);
    runtime->ItemAt(0)->SetIsBusy(false);
}

// Every visible item below root that is (or derives from) that class.
void Collect(QQuickItem* root, const char* className, QList<QQuickItem*>& found) {
    for (QQuickItem* child : root->childItems()) {
        if (!child->isVisible()) {
            continue;
        }
        if (child->inherits(className)) {
            found << child;
        }
        Collect(child, className, found);
    }
}

// Every visible text (4.5:1) and icon (3:1) below root against what it is
// drawn on; a path-field selection too. Gives the problems and counts what
// it checked below `counted`.
std::vector<std::string> ReadabilityProblems(QQuickItem* root, QQuickItem* counted, int& texts, int& icons) {
    std::vector<std::string> problems;
    std::function<void(QQuickItem*, bool)> visit = [&](QQuickItem* item, bool inCounted) {
        inCounted = inCounted || item == counted;
        if (!item->isVisible() || item->width() <= 0 || item->height() <= 0) {
            return;
        }
        const QString name = QString::fromLatin1(item->metaObject()->className());
        auto check = [&](const QColor& ink, const QColor& ground, double least, const QString& what) {
            const double contrast = velquist::testsupport::ContrastRatio(ink, ground);
            if (contrast < least) {
                problems.push_back(
                    (what + QStringLiteral(": %1 on %2, %3:1").arg(ink.name(), ground.name()).arg(contrast, 0, 'f', 2))
                        .toStdString());
            }
        };
        const bool isText = item->inherits("QQuickText") || item->inherits("QQuickTextInput");
        const QString text = item->property("text").toString();
        if (isText && !text.isEmpty()) {
            const QColor ground = Backdrop(item);
            check(item->property("color").value<QColor>(), ground, 4.5, name + QStringLiteral(" \"%1\"").arg(text));
            if (!item->property("selectedText").toString().isEmpty()) {
                check(item->property("selectedTextColor").value<QColor>(),
                      Over(item->property("selectionColor").value<QColor>(), 1, ground), 4.5,
                      name + QStringLiteral(" \"%1\" selected").arg(text));
            }
            texts += inCounted ? 1 : 0;
        } else if ((item->inherits("QQuickIconImage") || item->inherits("QQuickColorImage")) &&
                   item->property("color").value<QColor>().alpha() != 0) {
            check(item->property("color").value<QColor>(), Backdrop(item), 3, name);
            icons += inCounted ? 1 : 0;
        }
        for (QQuickItem* child : item->childItems()) {
            visit(child, inCounted);
        }
    };
    visit(root, false);
    return problems;
}

// The file picker over the main window: Qt's own texts in it (its buttons)
// follow the language, and every part of it reads well in every theme
// variant: its title, its path bar (folder names, separators, up button, and
// the path field with its selection), the file rows (the chosen one too),
// the filter and the buttons.
TEST_F(ShellViewTest, TheFilePickerSpeaksTheLanguageAndEveryPartIsReadable) {
    Start();
    const auto folder = velquist::testsupport::TestProgramFolder() / "picker";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "scan.db") << "SQLite";
    std::ofstream(folder / "other.db") << "SQLite";
    struct Case {
        const char* culture;
        const char* theme;
        QStringList buttons; // Open, Cancel
    };
    const Case cases[] = {
        {"zh-CN", "Light", {QStringLiteral("打开"), QStringLiteral("取消")}},
        {"de-DE", "Dark", {QStringLiteral("Öffnen"), QStringLiteral("Abbrechen")}},
        {"en-US", "Aquatic", {QStringLiteral("Open"), QStringLiteral("Cancel")}},
        {"en-US", "Desert", {QStringLiteral("Open"), QStringLiteral("Cancel")}},
        {"en-US", "Dusk", {QStringLiteral("Open"), QStringLiteral("Cancel")}},
        {"en-US", "NightSky", {QStringLiteral("Open"), QStringLiteral("Cancel")}},
    };
    ASSERT_EQ(std::size(cases), static_cast<std::size_t>(velquist::themes::Theme::VariantKeys().size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.culture) + " " + c.theme);
        velquist::i18n::Localizer::Current()->SetCulture(c.culture);
        velquist::themes::Theme::Instance()->requestVariant(QString::fromLatin1(c.theme));
        velquist::services::FileDialogPicker picker(window->Window());
        QFuture<QList<QUrl>> picked = picker.OpenFilePickerAsync(
            {Text("ColorMenuRestore.SelectDatabase"), false, Text("ColorMenuRestore.DatabaseFile"), {"*.db"}});
        QObject* dialog = picker.OpenDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(QString::fromStdString(folder.string())));

        QStringList texts;
        ASSERT_TRUE(WaitUntil([&] {
            QList<QQuickItem*> buttons;
            Collect(window->Window()->contentItem(), "QQuickAbstractButton", buttons);
            texts.clear();
            for (QQuickItem* button : buttons) {
                texts << button->property("text").toString();
            }
            return texts.contains(c.buttons[0]) && texts.contains(c.buttons[1]);
        })) << texts.join(QLatin1Char('|')).toStdString();

        // Both files listed, "scan.db" chosen (drawn on its tinted background).
        QQuickItem* row = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
            QList<QQuickItem*> rows;
            Collect(window->Window()->contentItem(), "QQuickFileDialogDelegate", rows);
            for (QQuickItem* candidate : rows) {
                if (candidate->property("fileName").toString() == QStringLiteral("scan.db")) {
                    row = candidate;
                }
            }
            return row != nullptr && rows.size() == 2;
        }));
        row->setProperty("highlighted", true);
        auto* rowBackground = row->property("background").value<QQuickItem*>();
        ASSERT_NE(rowBackground, nullptr);
        ASSERT_TRUE(rowBackground->isVisible());

        QList<QQuickItem*> pathBars;
        Collect(window->Window()->contentItem(), "QQuickFolderBreadcrumbBar", pathBars);
        ASSERT_EQ(pathBars.size(), 1);
        QQuickItem* pathBar = pathBars.first();
        QQuickItem* popup = pathBar;
        while (popup != nullptr && !popup->inherits("QQuickPopupItem")) {
            popup = popup->parentItem();
        }
        ASSERT_NE(popup, nullptr);

        int barTexts = 0;
        int barIcons = 0;
        for (const std::string& problem : ReadabilityProblems(popup, pathBar, barTexts, barIcons)) {
            ADD_FAILURE() << problem;
        }
        // The folder names and their separators, and the up button's arrow.
        EXPECT_GE(barTexts, 3);
        EXPECT_GE(barIcons, 3);

        // The path field (Ctrl+L), its whole path chosen.
        auto* pathField = pathBar->property("textField").value<QQuickItem*>();
        ASSERT_NE(pathField, nullptr);
        QTest::keyClick(window->Window(), Qt::Key_L, Qt::ControlModifier);
        ASSERT_TRUE(WaitUntil(
            [&] { return pathField->isVisible() && !pathField->property("selectedText").toString().isEmpty(); }));
        int fieldTexts = 0;
        int fieldIcons = 0;
        for (const std::string& problem : ReadabilityProblems(popup, pathField, fieldTexts, fieldIcons)) {
            ADD_FAILURE() << "path field: " << problem;
        }
        EXPECT_EQ(fieldTexts, 1);

        QMetaObject::invokeMethod(dialog, "reject");
        ASSERT_TRUE(WaitUntil([&] { return picked.isFinished(); }));
    }
}

// The nearest named item at or above item, for a failure's message.
QString NameOf(QQuickItem* item) {
    for (QQuickItem* at = item; at != nullptr; at = at->parentItem()) {
        if (!at->objectName().isEmpty()) {
            return at->objectName();
        }
    }
    return QString::fromLatin1(item->metaObject()->className());
}

// Every text field and selectable text below root, shown or not: text boxes
// (TextField, the text of an editable drop-down), TextInput, TextEdit and
// TextArea. The shown text of a drop-down that cannot be edited takes no
// selection.
void CollectTextFields(QQuickItem* root, QList<QQuickItem*>& found) {
    for (QQuickItem* child : root->childItems()) {
        const bool dropDownText =
            root->inherits("QQuickComboBox") && child == root->property("contentItem").value<QQuickItem*>();
        if ((child->inherits("QQuickTextInput") || child->inherits("QQuickTextEdit")) &&
            !(dropDownText && !root->property("editable").toBool())) {
            found << child;
        }
        CollectTextFields(child, found);
    }
}

// Selected text, in every text field of every page (the staff pages too), of
// the header bar and of the open sign-in card, stands at least 4.5:1 on its
// selection in every theme variant, in the colours the fields really use.
TEST_F(ShellViewTest, SelectedTextIsReadableInEveryTextFieldInEveryTheme) {
    SetSmartAppControlPolicy(true);
    Start();
    viewModel->AddInnerToolTabs();
    Click(Find("SignInButton"));
    auto* popup = view->Item()->findChild<QObject*>(QStringLiteral("SignInPopup"));
    ASSERT_TRUE(WaitUntil([&] { return popup->property("opened").toBool(); }));
    auto* card = view->Item()->findChild<QQuickItem*>(QStringLiteral("SignInCard"));
    ASSERT_NE(card, nullptr);

    // The header bar and the card, then each page as it is shown.
    std::vector<std::pair<std::string, QQuickItem*>> places{{"header bar", Find("HeaderBar")}, {"sign-in card", card}};
    auto* items = viewModel->TabItems();
    for (int i = 0; i < items->rowCount(); ++i) {
        const auto* item = items->ItemAt<TabItemViewModel>(i);
        if (!item->IsStatic()) {
            places.emplace_back(item->Header().toStdString(), item->Content());
        }
    }
    QStringList checked;
    for (const auto& [where, place] : places) {
        if (place != card && place != Find("HeaderBar")) {
            SelectPage(QString::fromStdString(where));
        }
        QList<QQuickItem*> fields;
        CollectTextFields(place, fields);
        for (const QString& variant : velquist::themes::Theme::VariantKeys()) {
            velquist::themes::Theme::Instance()->requestVariant(variant);
            for (QQuickItem* field : fields) {
                const QColor selection = field->property("selectionColor").value<QColor>();
                const QColor ink = field->property("selectedTextColor").value<QColor>();
                const QColor ground = Over(selection, 1, Backdrop(field));
                const double contrast = velquist::testsupport::ContrastRatio(ink, ground);
                EXPECT_GE(contrast, 4.5) << where << ", " << variant.toStdString() << ": "
                                         << NameOf(field).toStdString() << " selects " << ink.name().toStdString()
                                         << " on " << ground.name().toStdString();
            }
        }
        for (QQuickItem* field : fields) {
            checked << NameOf(field);
        }
    }
    // The fields the pages are known to have are among those checked.
    for (const char* name :
         {"AppTitle", "PageTitle", "EmailBox", "CodeBox", "InitialSizeBox", "MaximumSizeBox", "DatabasePathBox"}) {
        EXPECT_TRUE(checked.contains(QString::fromLatin1(name))) << name;
    }
}

// On a small screen the page list with the staff pages shows its scroll bar
// beside its rows, and its last entry can be scrolled to and opened.
TEST_F(ShellViewTest, ThePageListShowsItScrollsAndReachesItsLastEntryOnASmallScreen) {
    ASSERT_NO_FATAL_FAILURE(StartOnASmallScreenWithTheStaffPages());
    QQuickWindow* shell = window->Window();
    auto* list = Find("PageList");
    ASSERT_NE(list, nullptr);
    auto* bar = QQmlProperty::read(list, QStringLiteral("ScrollBar.vertical"), qmlContext(list)).value<QQuickItem*>();
    ASSERT_NE(bar, nullptr);
    auto* sidebar = Find("Sidebar");
    const int last = viewModel->TabItems()->rowCount() - 1;
    ASSERT_EQ(viewModel->TabItems()->ItemAt<TabItemViewModel>(last)->Header(),
              QStringLiteral("ColorMenuRestore.Title"));
    const auto rectIn = &ShellViewTest::RectIn;

    for (const char* culture : {"en-US", "de-DE"}) {
        SCOPED_TRACE(culture);
        ASSERT_TRUE(velquist::i18n::Localizer::Current()->SetCulture(culture) || std::string(culture) == "en-US");
        list->setProperty("contentY", 0);
        // The rows are made and laid out again in the new language as the
        // next frame is drawn.
        ASSERT_NO_FATAL_FAILURE(AwaitFrames());
        const auto allRows = [&] {
            const auto rows = SidebarRows();
            return std::none_of(rows.begin(), rows.end(), [](QQuickItem* row) { return row == nullptr; });
        };
        ASSERT_TRUE(WaitUntil(allRows)) << "a row of the list was never made";
        QQuickItem* lastRow = SidebarRows()[static_cast<std::size_t>(last)];
        // The last entry is cut by the sidebar's bottom edge: the list scrolls.
        ASSERT_TRUE(WaitUntil([&] { return rectIn(lastRow, list).bottom() > list->height(); }))
            << "the list fits: " << rectIn(lastRow, list).bottom() << " in " << list->height();

        // A visible scroll bar inside the sidebar, its handle drawn.
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->property("policy").toInt(), 2); // ScrollBar.AlwaysOn
        auto* handle = bar->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(handle, nullptr);
        EXPECT_TRUE(WaitUntil([&] { return handle->isVisible() && handle->opacity() > 0.5; })) << handle->opacity();
        EXPECT_GT(handle->width(), 0);
        EXPECT_GT(handle->height(), 0);
        EXPECT_LT(handle->height(), bar->height());
        const QRectF barRect = rectIn(bar, sidebar);
        EXPECT_TRUE(QRectF(0, 0, sidebar->width(), sidebar->height()).contains(barRect)) << barRect.x();
        // The rows stand beside the bar, not under it.
        for (QQuickItem* row : SidebarRows()) {
            ASSERT_NE(row, nullptr);
            EXPECT_LE(rectIn(row, sidebar).right(), barRect.left() + 0.5) << RowText(row).toStdString();
        }

        // The wheel over the list brings the last entry in whole, and a click opens it.
        const QPointF over = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        const auto inView = [&] {
            const QRectF shown = rectIn(lastRow, list);
            return shown.top() >= -0.5 && shown.bottom() <= list->height() + 0.5;
        };
        for (int turn = 0; turn < 20 && !inView(); ++turn) {
            QWheelEvent wheel(over, shell->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            // Flickable measures the wheel's speed by the events' times.
            static ulong timestamp = 1000000;
            timestamp += 500;
            wheel.setTimestamp(timestamp);
            QCoreApplication::sendEvent(shell, &wheel);
            WaitUntil([&] { return !list->property("moving").toBool(); }, std::chrono::milliseconds(1000));
        }
        ASSERT_TRUE(inView()) << rectIn(lastRow, list).bottom() << " in " << list->height();
        EXPECT_GT(list->property("contentY").toReal(), 0);
        Click(lastRow);
        EXPECT_TRUE(WaitUntil([&] { return Find("tab")->property("currentIndex").toInt() == last; }));
        EXPECT_EQ(TextOf("PageTitle"), Text("ColorMenuRestore.Title"));
        list->setProperty("contentY", 0);
        ASSERT_NO_FATAL_FAILURE(AwaitFrames());
        ASSERT_TRUE(WaitUntil(allRows)) << "a row of the list was never made";
        SelectPage(QStringLiteral("MainView.Dashboard"));
    }
}

// The page list's scroll-bar handle, which shows that the list scrolls, stands
// at least 3:1 against the sidebar in every theme variant, at rest and while
// dragged, in the colour and opacity it is drawn with.
TEST_F(ShellViewTest, ThePageListsScrollHandleStandsOutOnTheSidebarInEveryTheme) {
    ASSERT_NO_FATAL_FAILURE(StartOnASmallScreenWithTheStaffPages());
    auto* list = Find("PageList");
    ASSERT_NE(list, nullptr);
    auto* bar = QQmlProperty::read(list, QStringLiteral("ScrollBar.vertical"), qmlContext(list)).value<QQuickItem*>();
    ASSERT_NE(bar, nullptr);
    auto* handle = bar->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(handle, nullptr);
    auto* sidebarFace = Find("Sidebar")->property("background").value<QQuickItem*>();
    ASSERT_NE(sidebarFace, nullptr);
    // Shown: faded in where the handle fades in.
    ASSERT_TRUE(WaitUntil([&] { return bar->isVisible() && handle->isVisible() && handle->opacity() >= 0.75; }))
        << handle->opacity();

    for (const bool dragged : {false, true}) {
        SCOPED_TRACE(dragged ? "dragged" : "at rest");
        bar->setProperty("pressed", dragged);
        for (const QString& variant : velquist::themes::Theme::VariantKeys()) {
            velquist::themes::Theme::Instance()->requestVariant(variant);
            const QColor sidebar = sidebarFace->property("color").value<QColor>();
            ASSERT_EQ(sidebar.alpha(), 255) << variant.toStdString();
            const QColor shown = Over(handle->property("color").value<QColor>(), handle->opacity(), sidebar);
            EXPECT_GE(velquist::testsupport::ContrastRatio(shown, sidebar), 3.0)
                << variant.toStdString() << ": " << shown.name().toStdString() << " on "
                << sidebar.name().toStdString();
        }
    }
    bar->setProperty("pressed", false);
}

// The selected page's row stays wholly in view when a language change makes
// the rows taller (German names wrap): chosen as the last row in English, it
// is still whole at the list's bottom in German.
TEST_F(ShellViewTest, TheSelectedRowStaysInViewWhenALanguageMakesTheRowsTaller) {
    ASSERT_NO_FATAL_FAILURE(StartOnASmallScreenWithTheStaffPages());
    auto* list = Find("PageList");
    ASSERT_NE(list, nullptr);
    const int last = viewModel->TabItems()->rowCount() - 1;
    ASSERT_EQ(viewModel->TabItems()->ItemAt<TabItemViewModel>(last)->Header(),
              QStringLiteral("ColorMenuRestore.Title"));
    // The row is made once the list shows it.
    const auto lastRow = [&] { return SidebarRows()[static_cast<std::size_t>(last)]; };
    const auto inView = [&] {
        QQuickItem* row = lastRow();
        const QRectF shown = row != nullptr ? RectIn(row, list) : QRectF(0, -1, 1, 1);
        return shown.top() >= -0.5 && shown.bottom() <= list->height() + 0.5;
    };
    const auto where = [&] {
        QQuickItem* row = lastRow();
        return row == nullptr ? QStringLiteral("no row").toStdString()
                              : QStringLiteral("%1 to %2 in %3")
                                    .arg(RectIn(row, list).top())
                                    .arg(RectIn(row, list).bottom())
                                    .arg(list->height())
                                    .toStdString();
    };

    // Chosen in English (as a click on it does): it is scrolled into view.
    Find("tab")->setProperty("currentIndex", last);
    ASSERT_TRUE(WaitUntil(inView)) << where();
    const qreal englishBottom = lastRow()->y() + lastRow()->height();

    ASSERT_TRUE(velquist::i18n::Localizer::Current()->SetCulture("de-DE"));
    // The rows have taken their German texts and heights: the last row ends
    // further down the list's content than it did in English.
    ASSERT_TRUE(WaitUntil([&] {
        QQuickItem* row = lastRow();
        return row != nullptr && RowText(row) == Text("ColorMenuRestore.Title") &&
               row->y() + row->height() > englishBottom;
    })) << where();
    EXPECT_TRUE(WaitUntil(inView)) << where();
    EXPECT_EQ(Find("tab")->property("currentIndex").toInt(), last);
}

// The dashboard's rated cards, whose pointer shows their tooltip.
QList<QQuickItem*> DashboardCards(QQuickItem* page) {
    QList<QQuickItem*> cards;
    std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        for (QQuickItem* child : item->childItems()) {
            if (child->isVisible() && child->property("tip").isValid() && child->property("headerKey").isValid()) {
                cards << child;
            }
            visit(child);
        }
    };
    visit(page);
    return cards;
}

// Whether the card's own hover handler sees the pointer.
bool Hovered(QQuickItem* card) {
    for (QObject* child : card->children()) {
        if (child->inherits("QQuickHoverHandler")) {
            return child->property("hovered").toBool();
        }
    }
    ADD_FAILURE() << "no hover handler";
    return false;
}

// The tooltip a card or button shows while hovered (null before its first showing).
QObject* ToolTipFor(QQuickItem* item) {
    return QQmlProperty::read(item, QStringLiteral("ToolTip.toolTip"), qmlContext(item)).value<QObject*>();
}

bool ToolTipShown(QQuickItem* item) {
    QObject* toolTip = ToolTipFor(item);
    return toolTip != nullptr && toolTip->property("visible").toBool();
}

// The open sign-in card holds the pointer as a flyout does: the sign-in done
// with the pointer left on the "Sign in" button shrinks the card to the
// signed-in panel, so the pointer then lies below it over the dashboard; no
// dashboard card is hovered there and no tooltip is drawn over the card. While
// the card is open, nothing outside it is hovered; the first press outside
// only closes it, a press on the sign-in button too; afterwards the page takes
// the hover again.
TEST_F(ShellViewTest, TheOpenSignInCardTakesTheWindowsHoverAndItsFirstPressOutside) {
    StaffApi api;
    Start(api.BaseUrl());
    QQuickWindow* shell = window->Window();
    if (Managed()) {
        ASSERT_NO_FATAL_FAILURE(AwaitFrame());
    }
    QQuickItem* dashboard = provider->GetRequiredService<velquist::views::DashboardView>()->Item();
    auto* popup = view->Item()->findChild<QObject*>(QStringLiteral("SignInPopup"));
    auto* card = view->Item()->findChild<QQuickItem*>(QStringLiteral("SignInCard"));
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(card, nullptr);
    auto sceneRect = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    auto center = [&](QQuickItem* item) { return sceneRect(item).center().toPoint(); };
    // The dashboard card under a point of the window, if any.
    auto dashboardCardAt = [&](const QPointF& at) -> QQuickItem* {
        for (QQuickItem* candidate : DashboardCards(dashboard)) {
            if (sceneRect(candidate).contains(at)) {
                return candidate;
            }
        }
        return nullptr;
    };
    auto hoveredCards = [&] {
        QStringList hovered;
        for (QQuickItem* candidate : DashboardCards(dashboard)) {
            if (Hovered(candidate)) {
                hovered << candidate->property("headerKey").toString();
            }
        }
        return hovered.join(QStringLiteral(", ")).toStdString();
    };

    Click(Find("SignInButton"));
    ASSERT_TRUE(WaitUntil([&] { return popup->property("opened").toBool(); }));
    // The boxes of the card take the pointer and the keyboard.
    Click(Find("EmailBox"));
    ASSERT_TRUE(WaitUntil([&] { return Find("EmailBox")->hasActiveFocus(); }));
    for (char key : std::string("pia")) {
        QTest::keyClick(shell, key);
    }
    ASSERT_EQ(viewModel->InnerLoginEmail(), QStringLiteral("pia"));
    Click(Find("RequestCodeButton"));
    ASSERT_TRUE(WaitUntil([&] { return viewModel->InnerLoginCodeRequested() && !viewModel->IsInnerLoginBusy(); }));
    Click(Find("CodeBox"));
    ASSERT_TRUE(WaitUntil([&] { return Find("CodeBox")->hasActiveFocus(); }));
    for (char key : std::string("31")) {
        QTest::keyClick(shell, key);
    }
    ASSERT_EQ(viewModel->InnerLoginCode(), QStringLiteral("31"));

    // The pointer goes to "Sign in", presses it and rests there.
    QQuickItem* signIn = Find("SignInCommandButton");
    ASSERT_TRUE(signIn->isEnabled());
    const QPoint resting = center(signIn);
    QTest::mouseMove(shell, resting);
    ASSERT_TRUE(WaitUntil([&] { return signIn->property("hovered").toBool(); }));
    const qreal formHeight = card->height();
    QTest::mouseClick(shell, Qt::LeftButton, Qt::NoModifier, resting);
    ASSERT_TRUE(WaitUntil([&] {
        return viewModel->IsInnerToolsSignedIn() && !viewModel->IsInnerLoginBusy() &&
               Find("SignedInPanel")->isVisible() && card->height() < formHeight;
    }));
    ASSERT_NO_FATAL_FAILURE(AwaitFrames());
    ASSERT_TRUE(popup->property("opened").toBool());
    const QRectF cardRect = sceneRect(card);
    QQuickItem* beneath = dashboardCardAt(resting);
    ASSERT_FALSE(cardRect.contains(resting)) << "the card still reaches down to the pointer";
    ASSERT_NE(beneath, nullptr) << "no dashboard card under the pointer at " << resting.x() << ", " << resting.y();
    ASSERT_FALSE(beneath->property("tip").toString().isEmpty());

    // Neither the dashboard card under the pointer is hovered nor, after its
    // delay, is its tooltip shown over the card.
    EXPECT_EQ(hoveredCards(), "");
    EXPECT_FALSE(WaitUntil([&] { return ToolTipShown(beneath); }, std::chrono::milliseconds(1200)))
        << "\"" << beneath->property("tip").toString().toStdString() << "\" over the signed-in address";
    EXPECT_FALSE(Hovered(beneath));

    // The pointer anywhere over the page, the sidebar and the header bar, and
    // across the card itself: nothing beneath the card is hovered.
    QQuickItem* about = Find("AboutButton");
    std::vector<QPoint> points{center(about), center(Find("ThemeSwitch"))};
    for (int i = 0; i <= 6; ++i) {
        for (int j = 0; j <= 6; ++j) {
            points.emplace_back(4 + (shell->width() - 8) * i / 6, 4 + (shell->height() - 8) * j / 6);
        }
    }
    for (int i = 0; i <= 2; ++i) {
        for (int j = 0; j <= 2; ++j) {
            points.push_back(
                (cardRect.topLeft() + QPointF((cardRect.width() - 4) * i / 2 + 2, (cardRect.height() - 4) * j / 2 + 2))
                    .toPoint());
        }
    }
    for (const QPoint& at : points) {
        QTest::mouseMove(shell, at);
        ASSERT_NO_FATAL_FAILURE(AwaitFrames());
        EXPECT_EQ(hoveredCards(), "") << at.x() << ", " << at.y();
        for (QQuickItem* row : SidebarRows()) {
            for (QQuickItem* child : row->childItems()) {
                if (child->property("hovered").isValid()) {
                    EXPECT_FALSE(child->property("hovered").toBool()) << RowText(row).toStdString();
                }
            }
        }
        EXPECT_FALSE(about->property("hovered").toBool()) << at.x() << ", " << at.y();
    }
    // Resting on the About button: its tooltip stays closed.
    QTest::mouseMove(shell, center(about));
    EXPECT_FALSE(WaitUntil([&] { return ToolTipShown(about); }, std::chrono::milliseconds(900)));

    // The first press outside, on a sidebar page, only closes the card.
    const int shownPage = Find("tab")->property("currentIndex").toInt();
    const int otherPage = IndexOfHeader(QStringLiteral("RuntimeEnvironmentAssistant.PowerPlan"));
    ASSERT_GE(otherPage, 0);
    QQuickItem* otherRow = SidebarRows()[static_cast<std::size_t>(otherPage)];
    ASSERT_NE(otherRow, nullptr);
    Click(otherRow);
    EXPECT_TRUE(WaitUntil([&] { return !popup->property("visible").toBool(); }));
    ASSERT_NO_FATAL_FAILURE(AwaitFrames());
    EXPECT_EQ(Find("tab")->property("currentIndex").toInt(), shownPage);

    // Closed, the page takes the hover again.
    QTest::mouseMove(shell, resting);
    EXPECT_TRUE(WaitUntil([&] { return Hovered(beneath); }));
    EXPECT_TRUE(WaitUntil([&] { return ToolTipShown(beneath); }));

    // Open again, a press on the sign-in button closes the card, for good.
    Click(Find("SignInButton"));
    ASSERT_TRUE(WaitUntil([&] { return popup->property("opened").toBool(); }));
    EXPECT_FALSE(ToolTipShown(beneath));
    Click(Find("SignInButton"));
    EXPECT_TRUE(WaitUntil([&] { return !popup->property("visible").toBool(); }));
    ASSERT_NO_FATAL_FAILURE(AwaitFrames());
    EXPECT_FALSE(popup->property("visible").toBool());
    EXPECT_TRUE(viewModel->IsInnerToolsSignedIn());
}

// A toast (a code sent, the tools unlocked) never covers the open sign-in
// card: the toasts stand under it while it is open, and go back up after.
TEST_F(ShellViewTest, ToastsStayClearOfTheOpenSignInCard) {
    Start();
    auto toasts = provider->GetRequiredService<velquist::notifications::NotificationManager>();
    auto rectOf = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    auto shownToast = [&]() -> QQuickItem* {
        const auto found = velquist::testsupport::FindItems(toasts->Overlay(), QStringLiteral("Toast"));
        return found.isEmpty() ? nullptr : found.first();
    };
    QQuickItem* column = velquist::testsupport::FindItems(toasts->Overlay(), QStringLiteral("ToastColumn")).first();
    const qreal restingTop = rectOf(column).top();

    QObject* popup = view->Item()->findChild<QObject*>(QStringLiteral("SignInPopup"));
    ASSERT_NE(popup, nullptr);
    Click(Find("SignInButton"));
    ASSERT_TRUE(WaitUntil([&] { return popup->property("opened").toBool(); }));
    auto* card = view->Item()->findChild<QQuickItem*>(QStringLiteral("SignInCard"));
    ASSERT_NE(card, nullptr);
    const quint64 id = toasts->Show({QString(), Text("InnerLogin.ToolsUnlocked"),
                                     velquist::notifications::NotificationType::Success, std::nullopt});
    ASSERT_TRUE(WaitUntil([&] { return shownToast() != nullptr && shownToast()->height() > 0; }));
    const QRectF cardRect = rectOf(card);
    ASSERT_GT(cardRect.height(), 100);
    EXPECT_FALSE(rectOf(shownToast()).intersects(cardRect))
        << "toast at y " << rectOf(shownToast()).top() << ", card down to " << cardRect.bottom();
    EXPECT_GE(rectOf(shownToast()).top(), cardRect.bottom());

    QMetaObject::invokeMethod(popup, "close");
    ASSERT_TRUE(WaitUntil([&] { return !popup->property("visible").toBool(); }));
    EXPECT_TRUE(WaitUntil([&] { return qAbs(rectOf(column).top() - restingTop) < 0.5; }));
    toasts->Close(id);
}

// The open sign-in card takes the keyboard, as a modal flyout does: opened by
// a click or by Space on its button, the focus goes into the card (the account
// box, the sign-out button once signed in); Tab and Shift+Tab go round inside
// it; keys reach nothing behind it (no page is chosen, the About button is
// never pressed); Escape closes it with the focus back on the sign-in button,
// from where Tab goes on through the header bar. Signing in and out from the
// keyboard hands the focus to the part of the card that is shown.
TEST_F(ShellViewTest, TheOpenSignInCardTakesTheKeyboard) {
    StaffApi api;
    Start(api.BaseUrl());
    if (Managed()) {
        ASSERT_NO_FATAL_FAILURE(AwaitFrame());
    }
    QQuickWindow* shell = window->Window();
    QSignalSpy aboutOpened(window.get(), &velquist::views::MainWindow::aboutWindowOpened);
    auto* popup = view->Item()->findChild<QObject*>(QStringLiteral("SignInPopup"));
    QQuickItem* card = Find("SignInCard");
    QQuickItem* button = Find("SignInButton");
    ASSERT_TRUE(popup && card && button);
    // The flyout's own item holds the card.
    QQuickItem* flyout = card->parentItem();
    ASSERT_NE(flyout, nullptr);
    const int page = Find("tab")->property("currentIndex").toInt();
    const auto opened = [&] { return popup->property("opened").toBool(); };
    const auto closed = [&] { return !popup->property("visible").toBool(); };
    const auto key = [&](Qt::Key pressed) {
        QTest::keyClick(shell, pressed, pressed == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    };

    // Opened with the mouse: the account box has the focus.
    Click(button);
    ASSERT_TRUE(WaitUntil(opened));
    ASSERT_TRUE(WaitUntil([&] { return FocusItem() == Find("EmailBox"); })) << FocusName();
    for (char typed : std::string("pia")) {
        QTest::keyClick(shell, typed);
    }
    ASSERT_EQ(viewModel->InnerLoginEmail(), QStringLiteral("pia"));

    // Tab and Shift+Tab go round the card's controls that can be used (the
    // sign-in button cannot before a code was asked for), twice each way.
    const std::vector<QQuickItem*> round{Find("EmailBox"), Find("CodeBox"), Find("RequestCodeButton")};
    for (std::size_t i = 1; i <= 2 * round.size(); ++i) {
        key(Qt::Key_Tab);
        EXPECT_EQ(FocusItem(), round[i % round.size()]) << "Tab " << i << ": " << FocusName();
    }
    for (std::size_t i = 2 * round.size(); i-- > 0;) {
        key(Qt::Key_Backtab);
        EXPECT_EQ(FocusItem(), round[i % round.size()]) << "Shift+Tab to " << i << ": " << FocusName();
    }
    // Keys that would choose a page or press a button behind the card.
    for (Qt::Key pressed : {Qt::Key_Down, Qt::Key_End, Qt::Key_Up, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_Return}) {
        key(pressed);
        EXPECT_TRUE(flyout->isAncestorOf(FocusItem())) << FocusName();
    }
    EXPECT_TRUE(opened());
    EXPECT_EQ(Find("tab")->property("currentIndex").toInt(), page);

    // Escape closes it; the sign-in button has the focus and shows it, and
    // Tab goes on from there to the About button and back.
    key(Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil(closed));
    ASSERT_TRUE(WaitUntil([&] { return FocusItem() == button; })) << FocusName();
    EXPECT_TRUE(button->property("visualFocus").toBool());
    key(Qt::Key_Tab);
    EXPECT_EQ(FocusItem(), Find("AboutButton")) << FocusName();
    key(Qt::Key_Backtab);
    ASSERT_EQ(FocusItem(), button) << FocusName();

    // Opened with Space, the account box has the focus again. The code asked
    // for and typed, and the sign-in pressed, all from the keyboard.
    key(Qt::Key_Space);
    ASSERT_TRUE(WaitUntil(opened));
    ASSERT_TRUE(WaitUntil([&] { return FocusItem() == Find("EmailBox"); })) << FocusName();
    ASSERT_TRUE(TabTo(Find("RequestCodeButton"), false, flyout)) << FocusName();
    // Get code disables itself while its request runs: the code box, which
    // is filled in next, takes the focus, and Tab goes on from there.
    key(Qt::Key_Space);
    EXPECT_FALSE(Find("RequestCodeButton")->isEnabled());
    EXPECT_EQ(FocusItem(), Find("CodeBox")) << FocusName();
    ASSERT_TRUE(WaitUntil([&] { return viewModel->InnerLoginCodeRequested() && !viewModel->IsInnerLoginBusy(); }));
    EXPECT_EQ(FocusItem(), Find("CodeBox")) << FocusName();
    for (char typed : std::string("31")) {
        QTest::keyClick(shell, typed);
    }
    ASSERT_EQ(viewModel->InnerLoginCode(), QStringLiteral("31"));
    ASSERT_TRUE(TabTo(Find("SignInCommandButton"), false, flyout)) << FocusName();
    key(Qt::Key_Space);
    QQuickItem* signOut = Find("SignOutCommandButton");
    ASSERT_TRUE(WaitUntil([&] { return viewModel->IsInnerToolsSignedIn() && FocusItem() == signOut; })) << FocusName();
    // Signed in from the keyboard: the sign-out button shows the focus.
    EXPECT_TRUE(signOut->property("visualFocus").toBool());
    // The sign-out button is the card's one stop now.
    for (Qt::Key pressed : {Qt::Key_Tab, Qt::Key_Backtab}) {
        key(pressed);
        EXPECT_EQ(FocusItem(), signOut) << FocusName();
    }

    // Closed and opened again from the keyboard: the sign-out button has the
    // focus and shows it; Space there signs out, and the account box takes it.
    key(Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil(closed));
    ASSERT_TRUE(WaitUntil([&] { return FocusItem() == button; })) << FocusName();
    key(Qt::Key_Space);
    ASSERT_TRUE(WaitUntil(opened));
    ASSERT_TRUE(WaitUntil([&] { return FocusItem() == signOut; })) << FocusName();
    EXPECT_TRUE(signOut->property("visualFocus").toBool());
    key(Qt::Key_Space);
    ASSERT_TRUE(WaitUntil([&] { return !viewModel->IsInnerToolsSignedIn() && FocusItem() == Find("EmailBox"); }))
        << FocusName();
    key(Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil(closed));
    EXPECT_TRUE(WaitUntil([&] { return FocusItem() == button; })) << FocusName();

    // Opened and closed with the mouse (a press outside), the focus goes back
    // to the sign-in button without showing there.
    Click(button);
    ASSERT_TRUE(WaitUntil(opened));
    ASSERT_TRUE(WaitUntil([&] { return FocusItem() == Find("EmailBox"); })) << FocusName();
    Click(Find("AppTitle"));
    ASSERT_TRUE(WaitUntil(closed));
    EXPECT_TRUE(WaitUntil([&] { return FocusItem() == button; })) << FocusName();
    EXPECT_FALSE(button->property("visualFocus").toBool());

    EXPECT_EQ(aboutOpened.count(), 0);
    EXPECT_EQ(Find("tab")->property("currentIndex").toInt(), page);
}

// The focus marks of the sidebar's rows, by row, and whether each is shown.
std::vector<bool> FocusMarksShown(const std::vector<QQuickItem*>& rows) {
    std::vector<bool> shown;
    for (QQuickItem* row : rows) {
        const auto marks = row != nullptr ? velquist::testsupport::FindItems(row, QStringLiteral("PageFocusMark"))
                                          : QList<QQuickItem*>();
        shown.push_back(!marks.isEmpty() && marks.first()->isVisible());
    }
    return shown;
}

// The page list is a vertical tab strip from the keyboard: one Tab stop,
// entered at the chosen row, which shows the focus; Up, Down, Home and End
// choose pages and pass over the group headers (stopping at either end); the
// focus mark goes with the chosen page; a click still chooses a page.
TEST_F(ShellViewTest, ThePageListIsOneTabStopWhoseKeysChooseThePages) {
    SetSmartAppControlPolicy(true);
    Start();
    viewModel->AddInnerToolTabs();
    ASSERT_NO_FATAL_FAILURE(AwaitFrames());
    QQuickItem* list = Find("PageList");
    QQuickItem* tab = Find("tab");
    ASSERT_TRUE(list && tab);
    const auto chosen = [&] { return tab->property("currentIndex").toInt(); };
    const auto markOnlyOn = [&](int index) {
        std::vector<bool> expected(static_cast<std::size_t>(viewModel->TabItems()->rowCount()), false);
        expected[static_cast<std::size_t>(index)] = true;
        return FocusMarksShown(SidebarRows()) == expected;
    };
    const int runtimeLibrary = IndexOfHeader(QStringLiteral("RuntimeEnvironmentAssistant.RuntimeLibrary"));
    ASSERT_GT(runtimeLibrary, 0);
    SelectPage(QStringLiteral("RuntimeEnvironmentAssistant.RuntimeLibrary"));
    // No mark while the list has no focus.
    EXPECT_EQ(FocusMarksShown(SidebarRows()), std::vector<bool>(SidebarRows().size(), false));

    // Tab comes to the list at the chosen row; the next Tab leaves it for the
    // page and Shift+Tab comes back to the same row.
    ASSERT_TRUE(TabTo(list)) << "Tab never reaches the page list; last: " << FocusName();
    EXPECT_EQ(chosen(), runtimeLibrary);
    EXPECT_TRUE(WaitUntil([&] { return markOnlyOn(runtimeLibrary); }));
    QTest::keyClick(window->Window(), Qt::Key_Tab);
    EXPECT_NE(FocusItem(), list);
    EXPECT_FALSE(FocusItem() != nullptr && list->isAncestorOf(FocusItem())) << FocusName();
    EXPECT_TRUE(
        WaitUntil([&] { return FocusMarksShown(SidebarRows()) == std::vector<bool>(SidebarRows().size(), false); }));
    ASSERT_TRUE(TabTo(list, true, nullptr, 1)) << FocusName();
    EXPECT_TRUE(WaitUntil([&] { return markOnlyOn(runtimeLibrary); }));

    struct Step {
        Qt::Key key;
        const char* header;
    };
    const Step steps[] = {
        {Qt::Key_Down, "RuntimeEnvironmentAssistant.GraphicsDriver"},
        {Qt::Key_Down, "RuntimeEnvironmentAssistant.PowerPlan"}, // past "MainView.WindowsSettings"
        {Qt::Key_Up, "RuntimeEnvironmentAssistant.GraphicsDriver"},
        {Qt::Key_Up, "RuntimeEnvironmentAssistant.RuntimeLibrary"},
        {Qt::Key_Up, "MainView.Dashboard"}, // past "MainView.RuntimeEnvironmentAssistant"
        {Qt::Key_Up, "MainView.Dashboard"}, // the first page stays
        {Qt::Key_End, "ColorMenuRestore.Title"},
        {Qt::Key_Down, "ColorMenuRestore.Title"}, // the last page stays
        {Qt::Key_Up, "黄点检测"},
        {Qt::Key_Up, "Dashboard.Category.NetworkAdapter"}, // past "MainView.InnerTools"
        {Qt::Key_Home, "MainView.Dashboard"},
        {Qt::Key_Down, "RuntimeEnvironmentAssistant.RuntimeLibrary"},
    };
    for (const Step& step : steps) {
        const QString header = QString::fromUtf8(step.header);
        SCOPED_TRACE(std::string(QKeySequence(step.key).toString().toStdString()) + " to " + step.header);
        const int index = IndexOfHeader(header);
        ASSERT_GE(index, 0);
        QTest::keyClick(window->Window(), step.key);
        EXPECT_TRUE(WaitUntil([&] { return chosen() == index; })) << chosen();
        EXPECT_EQ(TextOf("PageTitle"), Text(header));
        EXPECT_EQ(FocusItem(), list) << FocusName();
        EXPECT_TRUE(WaitUntil([&] { return markOnlyOn(index); }));
        const auto* item = viewModel->TabItems()->ItemAt<TabItemViewModel>(index);
        EXPECT_TRUE(WaitUntil([&] { return item->Content() != nullptr && item->Content()->isVisible(); }));
    }

    // A click chooses a page as before; the list keeps the focus and the mark goes along.
    const int power = IndexOfHeader(QStringLiteral("RuntimeEnvironmentAssistant.PowerPlan"));
    ASSERT_NO_FATAL_FAILURE(SelectPage(QStringLiteral("RuntimeEnvironmentAssistant.PowerPlan")));
    EXPECT_EQ(FocusItem(), list) << FocusName();
    EXPECT_TRUE(WaitUntil([&] { return markOnlyOn(power); }));
    QTest::keyClick(window->Window(), Qt::Key_Down);
    EXPECT_TRUE(WaitUntil([&] { return chosen() == IndexOfHeader(QStringLiteral("MainView.SmartAppControl")); }));
}

// On a small screen, the page chosen from the keyboard is scrolled into view
// whole: the last with End, the first again with Home; entering the list
// with Tab brings the chosen row back into view after the list was scrolled
// away from it.
TEST_F(ShellViewTest, ThePageChosenFromTheKeyboardIsScrolledIntoView) {
    ASSERT_NO_FATAL_FAILURE(StartOnASmallScreenWithTheStaffPages());
    QQuickItem* list = Find("PageList");
    ASSERT_NE(list, nullptr);
    const int last = viewModel->TabItems()->rowCount() - 1;
    const auto rowInView = [&](int index) {
        QQuickItem* row = SidebarRows()[static_cast<std::size_t>(index)];
        if (row == nullptr) {
            return false;
        }
        const QRectF shown = RectIn(row, list);
        return shown.top() >= -0.5 && shown.bottom() <= list->height() + 0.5;
    };
    ASSERT_NO_FATAL_FAILURE(AwaitFrames());
    ASSERT_TRUE(WaitUntil([&] { return list->property("contentHeight").toReal() > list->height(); }))
        << "the list fits";
    ASSERT_TRUE(TabTo(list)) << FocusName();

    QTest::keyClick(window->Window(), Qt::Key_End);
    ASSERT_TRUE(WaitUntil([&] { return Find("tab")->property("currentIndex").toInt() == last; }));
    EXPECT_TRUE(WaitUntil([&] { return rowInView(last); }));
    EXPECT_GT(list->property("contentY").toReal(), 0);

    QTest::keyClick(window->Window(), Qt::Key_Home);
    ASSERT_TRUE(WaitUntil([&] { return Find("tab")->property("currentIndex").toInt() == 0; }));
    EXPECT_TRUE(WaitUntil([&] { return rowInView(0); }));

    // Scrolled to its end while the focus is on the page, the list shows the
    // chosen first row again once Shift+Tab enters it.
    QTest::keyClick(window->Window(), Qt::Key_Tab);
    ASSERT_NE(FocusItem(), list);
    // (Rows made while it scrolls may change the list's height, and the list
    // then scrolls back to the chosen row: until it stays at its end.)
    ASSERT_TRUE(WaitUntil([&] {
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        return velquist::testsupport::AwaitFrames(window->Window()) && !rowInView(0);
    }));
    ASSERT_TRUE(TabTo(list, true, nullptr, 1)) << FocusName();
    EXPECT_TRUE(WaitUntil([&] { return rowInView(0); }));
}

// The focus mark on the chosen row stands at least 3:1 against the sidebar,
// and against the chosen row's own shade beside it, in every theme variant.
TEST_F(ShellViewTest, ThePageListsFocusMarkStandsOutOnTheSidebarInEveryTheme) {
    Start();
    QQuickItem* list = Find("PageList");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(TabTo(list)) << FocusName();
    QQuickItem* row = SidebarRows()[0];
    ASSERT_NE(row, nullptr);
    const auto marks = velquist::testsupport::FindItems(row, QStringLiteral("PageFocusMark"));
    ASSERT_EQ(marks.size(), 1);
    QQuickItem* mark = marks.first();
    ASSERT_TRUE(WaitUntil([&] { return mark->isVisible(); }));
    // The row's face: the mark's parent.
    QQuickItem* face = mark->parentItem();
    auto* sidebarFace = Find("Sidebar")->property("background").value<QQuickItem*>();
    ASSERT_NE(sidebarFace, nullptr);

    for (const QString& variant : velquist::themes::Theme::VariantKeys()) {
        SCOPED_TRACE(variant.toStdString());
        velquist::themes::Theme::Instance()->requestVariant(variant);
        const QColor sidebar = sidebarFace->property("color").value<QColor>();
        ASSERT_EQ(sidebar.alpha(), 255);
        const QColor rowFace = Over(face->property("color").value<QColor>(), face->opacity(), sidebar);
        EXPECT_GT(mark->property("border").value<QObject*>()->property("width").toReal(), 1);
        const QColor shown = Over(mark->property("border").value<QObject*>()->property("color").value<QColor>(),
                                  mark->opacity(), rowFace);
        EXPECT_GE(velquist::testsupport::ContrastRatio(shown, sidebar), 3.0)
            << shown.name().toStdString() << " on " << sidebar.name().toStdString();
        EXPECT_GE(velquist::testsupport::ContrastRatio(shown, rowFace), 3.0)
            << shown.name().toStdString() << " on " << rowFace.name().toStdString();
    }
}

} // namespace
