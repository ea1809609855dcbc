#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "AppTestSupport.h"
#include "Models/ObjectListModel.h"
#include "ViewModels/MenuItemViewModel.h"
#include "ViewModels/RelayCommand.h"

using velquist::models::ObjectListModel;
using velquist::viewmodels::MenuItemViewModel;
using velquist::viewmodels::RelayCommand;

namespace {

class ModelMenuTest : public velquist::testsupport::ExpectNoQtWarnings {
protected:
    QObject* CreateMenu(ObjectListModel* source, bool radio) {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Velquist/ModelMenu.qml")));
        QObject* menu = component.createWithInitialProperties(
            {{QStringLiteral("source"), QVariant::fromValue(source)}, {QStringLiteral("radio"), radio}});
        EXPECT_NE(menu, nullptr) << component.errorString().toStdString();
        return menu;
    }

    static QObject* ItemAt(QObject* menu, int index) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
        return item;
    }

    QQmlEngine engine;
};

TEST_F(ModelMenuTest, RadioEntriesShowLookedUpHeadersRunTheirCommandAndTickOneAtATime) {
    std::vector<QVariant> executed;
    ObjectListModel source;
    auto* command =
        new RelayCommand(nullptr, QStringLiteral("Pick"), [&](const QVariant& p) { executed.push_back(p); });
    command->setParent(&source);
    source.Append(new MenuItemViewModel(QStringLiteral("MainView.Theme"), command, QStringLiteral("first"), true));
    source.Append(new MenuItemViewModel(QStringLiteral("Deutsch"), command, QStringLiteral("second"), false));

    std::unique_ptr<QObject> menu(CreateMenu(&source, true));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->property("count").toInt(), 2);

    QObject* first = ItemAt(menu.get(), 0);
    QObject* second = ItemAt(menu.get(), 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->property("text").toString(), QStringLiteral("Theme"));    // a key, looked up
    EXPECT_EQ(second->property("text").toString(), QStringLiteral("Deutsch")); // no key, unchanged
    EXPECT_TRUE(first->property("checked").toBool());

    QMetaObject::invokeMethod(second, "toggle");
    QMetaObject::invokeMethod(second, "toggled");
    QMetaObject::invokeMethod(second, "triggered");
    EXPECT_TRUE(source.ItemAt<MenuItemViewModel>(1)->IsChecked());
    // The tick the group took away is written back too.
    EXPECT_FALSE(source.ItemAt<MenuItemViewModel>(0)->IsChecked());
    EXPECT_FALSE(first->property("checked").toBool());
    ASSERT_EQ(executed.size(), 1u);
    EXPECT_EQ(executed.front().toString(), QStringLiteral("second"));
}

TEST_F(ModelMenuTest, EntryWithChildrenBecomesASubMenuAndRemovalFollowsTheList) {
    ObjectListModel source;
    auto* theme = new MenuItemViewModel(QStringLiteral("MainView.Theme"), nullptr, {});
    auto* auto_ = new MenuItemViewModel(QStringLiteral("Auto"), nullptr, {});
    theme->EnsureItems()->Append(auto_);
    source.Append(theme);

    std::unique_ptr<QObject> menu(CreateMenu(&source, false));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->property("count").toInt(), 1);
    QObject* entry = ItemAt(menu.get(), 0);
    ASSERT_NE(entry, nullptr);
    auto* subMenu = entry->property("subMenu").value<QObject*>();
    ASSERT_NE(subMenu, nullptr);
    EXPECT_EQ(subMenu->property("title").toString(), QStringLiteral("Theme"));
    EXPECT_EQ(subMenu->property("count").toInt(), 1);

    source.RemoveAt(0);
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return menu->property("count").toInt() == 0; }))
        << "menu->property(\"count\").toInt() == 0";
}

TEST(RelayCommandTest, RunsOnlyWhileExecutableAndSwallowsFailures) {
    bool allowed = false;
    int runs = 0;
    RelayCommand command(
        nullptr, QStringLiteral("Test"),
        [&](const QVariant&) {
            ++runs;
            throw std::runtime_error("boom");
        },
        [&] { return allowed; });
    command.Execute();
    EXPECT_EQ(runs, 0);
    allowed = true;
    EXPECT_NO_THROW(command.Execute());
    EXPECT_EQ(runs, 1);
}

} // namespace
