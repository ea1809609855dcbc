// Loading a view of the module as the type its C++ side expects.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "AppTestSupport.h"
#include "Views/QmlLoading.h"
#include "velquist/platform/Errors.h"

namespace {

using velquist::views::ConfigureEngine;
using velquist::views::CreateViewAs;

class QmlLoadingTest : public velquist::testsupport::ExpectNoQtWarnings {
protected:
    void SetUp() override { ConfigureEngine(_engine); }
    QQmlEngine _engine;
};

TEST_F(QmlLoadingTest, ViewComesBackAsTheTypeAskedForWithItsInitialProperties) {
    std::unique_ptr<QQuickItem> item(CreateViewAs<QQuickItem>(
        _engine, QStringLiteral("EmptyPageView.qml"), {{QStringLiteral("titleKey"), QStringLiteral("Some.Key")}}));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->property("titleKey").toString(), QStringLiteral("Some.Key"));
    EXPECT_EQ(QQmlEngine::objectOwnership(item.get()), QQmlEngine::CppOwnership);
}

TEST_F(QmlLoadingTest, ARootOfAnotherTypeIsRefusedWithTheFileName) {
    try {
        CreateViewAs<QQuickWindow>(_engine, QStringLiteral("EmptyPageView.qml"),
                                   {{QStringLiteral("titleKey"), QStringLiteral("Some.Key")}});
        FAIL() << "an item was taken for a window";
    } catch (const velquist::platform::InvalidOperationError& e) {
        EXPECT_EQ(std::string(e.what()), "EmptyPageView.qml is not a window.");
    }
}

TEST_F(QmlLoadingTest, AMissingViewIsAnErrorNamingIt) {
    try {
        CreateViewAs<QQuickItem>(_engine, QStringLiteral("NoSuchView.qml"));
        FAIL() << "a missing view loaded";
    } catch (const velquist::platform::InvalidOperationError& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot load NoSuchView.qml"), std::string::npos) << e.what();
    }
}

} // namespace
