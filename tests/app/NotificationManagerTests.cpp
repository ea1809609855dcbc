#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "AppTestSupport.h"
#include "Notifications/NotificationManager.h"
#include "velquist/platform/Errors.h"

using namespace std::chrono_literals;
using velquist::notifications::Notification;
using velquist::notifications::NotificationManager;
using velquist::notifications::NotificationType;

namespace {

class NotificationManagerTest : public velquist::testsupport::ExpectNoQtWarnings {};

Notification Toast(const QString& title, NotificationType::Value type = NotificationType::Information) {
    return Notification{title, QStringLiteral("message of ") + title, type, std::nullopt};
}

TEST_F(NotificationManagerTest, FourInQuickSuccessionLeaveTheLastThree) {
    NotificationManager manager;
    for (const char* title : {"first", "second", "third", "fourth"}) {
        manager.Show(Toast(QString::fromLatin1(title)));
    }
    auto* items = manager.Items();
    ASSERT_EQ(items->Count(), 3);
    EXPECT_EQ(items->TitleAt(0), QStringLiteral("second"));
    EXPECT_EQ(items->TitleAt(1), QStringLiteral("third"));
    EXPECT_EQ(items->TitleAt(2), QStringLiteral("fourth"));
}

TEST_F(NotificationManagerTest, ClosesAfterItsOwnOrTheDefaultDuration) {
    NotificationManager manager;
    EXPECT_EQ(manager.DefaultExpirationTime(), 5000ms);
    manager.SetDefaultExpiration(80ms);

    Notification lasting = Toast(QStringLiteral("lasting"));
    lasting.Expiration = 60s;
    manager.Show(lasting);
    manager.Show(Toast(QStringLiteral("short")));
    ASSERT_EQ(manager.Items()->Count(), 2);

    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return manager.Items()->Count() == 1; }))
        << "manager.Items()->Count() == 1";
    EXPECT_EQ(manager.Items()->TitleAt(0), QStringLiteral("lasting"));
}

TEST_F(NotificationManagerTest, ClosingEarlyStopsItsTimer) {
    NotificationManager manager;
    manager.SetDefaultExpiration(50ms);
    const quint64 first = manager.Show(Toast(QStringLiteral("one")));
    ASSERT_EQ(manager.findChildren<QTimer*>().size(), 1);
    manager.Close(first);
    EXPECT_EQ(manager.Items()->Count(), 0);
    // The first toast's timer is gone; only "two" counts down.
    EXPECT_TRUE(velquist::testsupport::WaitUntil([&] { return manager.findChildren<QTimer*>().isEmpty(); }));
    manager.Show(Toast(QStringLiteral("two")));
    EXPECT_EQ(manager.Items()->Count(), 1);
    EXPECT_EQ(manager.findChildren<QTimer*>().size(), 1);
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return manager.Items()->Count() == 0; }))
        << "manager.Items()->Count() == 0";
}

TEST_F(NotificationManagerTest, ShowFromAnotherThreadIsRefused) {
    NotificationManager manager;
    bool refused = false;
    std::thread worker([&] {
        try {
            manager.Show(Toast(QStringLiteral("from a worker")));
        } catch (const velquist::platform::InvalidOperationError&) {
            refused = true;
        }
    });
    worker.join();
    EXPECT_TRUE(refused);
    EXPECT_EQ(manager.Items()->Count(), 0);
}

TEST_F(NotificationManagerTest, LimitBelowOneIsRefused) {
    NotificationManager manager;
    EXPECT_THROW(manager.SetMaxItems(0), velquist::platform::ArgumentOutOfRangeError);
    EXPECT_EQ(manager.MaxItems(), 3);
}

TEST_F(NotificationManagerTest, OverlayShowsTheToastsAtTheTopRightOfTheWindow) {
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(900, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    NotificationManager manager;
    manager.Install(engine, window);
    EXPECT_THROW(manager.Install(engine, window), velquist::platform::InvalidOperationError);

    manager.Show(Toast(QStringLiteral("info")));
    manager.Show(Toast(QStringLiteral("ok"), NotificationType::Success));
    manager.Show(Toast(QStringLiteral("careful"), NotificationType::Warning));
    manager.Show(Toast(QStringLiteral("failed"), NotificationType::Error));

    ASSERT_TRUE(velquist::testsupport::WaitUntil(
        [&] { return velquist::testsupport::FindItems(manager.Overlay(), QStringLiteral("Toast")).size() == 3; }));
    for (QQuickItem* toast : velquist::testsupport::FindItems(manager.Overlay(), QStringLiteral("Toast"))) {
        const QRectF inWindow = toast->mapRectToScene(QRectF(0, 0, toast->width(), toast->height()));
        EXPECT_GT(inWindow.left(), window.width() / 2.0);
        EXPECT_LE(inWindow.right(), window.width());
        EXPECT_LT(inWindow.top(), window.height() / 2.0);
    }

    // A click closes one early.
    QQuickItem* first = velquist::testsupport::FindItems(manager.Overlay(), QStringLiteral("Toast")).first();
    const QPointF center = first->mapToScene(QPointF(first->width() / 2, first->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, center.toPoint());
    ASSERT_TRUE(velquist::testsupport::WaitUntil([&] { return manager.Items()->Count() == 2; }))
        << "manager.Items()->Count() == 2";
}

} // namespace
