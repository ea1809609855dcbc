#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QObject>
#include <QString>

#include "Events/Messenger.h"
#include "velquist/platform/Errors.h"

using velquist::events::Messenger;

namespace {

struct Ping {
    int Value = 0;
};

class Receiver : public QObject {
public:
    std::vector<QString> Texts;
    std::vector<int> Pings;
    std::thread::id DeliveredOn;
};

const QString Token = QStringLiteral("AboutWindow");

TEST(MessengerTest, DeliversOnlyToTheMatchingChannel) {
    Messenger messenger;
    Receiver onToken, onOtherToken, onDefault;
    messenger.Register<QString, Receiver>(&onToken, Token,
                                          [](Receiver* r, const QString& m) { r->Texts.push_back(m); });
    messenger.Register<QString, Receiver>(&onOtherToken, QStringLiteral("Other"),
                                          [](Receiver* r, const QString& m) { r->Texts.push_back(m); });
    messenger.Register<QString, Receiver>(&onDefault, std::nullopt,
                                          [](Receiver* r, const QString& m) { r->Texts.push_back(m); });

    messenger.Send(QStringLiteral("token"), Token);
    messenger.Send(QStringLiteral("default"));

    EXPECT_EQ(onToken.Texts, std::vector<QString>{QStringLiteral("token")});
    EXPECT_TRUE(onOtherToken.Texts.empty());
    EXPECT_EQ(onDefault.Texts, std::vector<QString>{QStringLiteral("default")});
}

TEST(MessengerTest, DeliversOnlyMessagesOfTheRegisteredType) {
    Messenger messenger;
    Receiver receiver;
    messenger.Register<Ping, Receiver>(&receiver, std::nullopt,
                                       [](Receiver* r, const Ping& p) { r->Pings.push_back(p.Value); });
    messenger.Send(QStringLiteral("not a ping"));
    messenger.Send(Ping{7});
    EXPECT_EQ(receiver.Pings, std::vector<int>{7});
    EXPECT_TRUE(receiver.Texts.empty());
}

TEST(MessengerTest, DestroyedReceiverIsDroppedAndNeverCalled) {
    Messenger messenger;
    int calls = 0;
    auto receiver = std::make_unique<Receiver>();
    Receiver* raw = receiver.get();
    messenger.Register<Ping, Receiver>(raw, std::nullopt, [&calls](Receiver*, const Ping&) { ++calls; });
    EXPECT_TRUE(messenger.IsRegistered<Ping>(raw));

    receiver.reset();
    messenger.Send(Ping{1});
    EXPECT_EQ(calls, 0);
}

TEST(MessengerTest, SecondRegistrationOfTheSameChannelIsRefusedButAnotherTokenIsFine) {
    Messenger messenger;
    Receiver receiver;
    auto handler = [](Receiver*, const QString&) {};
    messenger.Register<QString, Receiver>(&receiver, Token, handler);
    EXPECT_THROW((messenger.Register<QString, Receiver>(&receiver, Token, handler)),
                 velquist::platform::InvalidOperationError);
    EXPECT_NO_THROW((messenger.Register<QString, Receiver>(&receiver, std::nullopt, handler)));
}

TEST(MessengerTest, UnregisterStopsDeliveryForThatChannelOnly) {
    Messenger messenger;
    Receiver receiver;
    messenger.Register<QString, Receiver>(&receiver, Token,
                                          [](Receiver* r, const QString& m) { r->Texts.push_back(m); });
    messenger.Register<QString, Receiver>(&receiver, std::nullopt,
                                          [](Receiver* r, const QString& m) { r->Texts.push_back(m); });
    messenger.Unregister<QString>(&receiver, Token);
    messenger.Send(QStringLiteral("a"), Token);
    messenger.Send(QStringLiteral("b"));
    EXPECT_EQ(receiver.Texts, std::vector<QString>{QStringLiteral("b")});
}

TEST(MessengerTest, HandlerMayUnregisterItselfWhileBeingDelivered) {
    Messenger messenger;
    Receiver receiver;
    messenger.Register<Ping, Receiver>(&receiver, std::nullopt, [&messenger](Receiver* r, const Ping& p) {
        r->Pings.push_back(p.Value);
        messenger.Unregister<Ping>(r);
    });
    messenger.Send(Ping{1});
    messenger.Send(Ping{2});
    EXPECT_EQ(receiver.Pings, std::vector<int>{1});
}

TEST(MessengerTest, DeliversSynchronouslyOnTheSendersThread) {
    Messenger messenger;
    Receiver receiver;
    messenger.Register<Ping, Receiver>(&receiver, std::nullopt, [](Receiver* r, const Ping& p) {
        r->Pings.push_back(p.Value);
        r->DeliveredOn = std::this_thread::get_id();
    });
    std::thread::id senderThread;
    std::thread sender([&] {
        senderThread = std::this_thread::get_id();
        messenger.Send(Ping{5});
        // Synchronous: the handler has run before Send returns.
        EXPECT_EQ(receiver.Pings.size(), 1u);
    });
    sender.join();
    EXPECT_EQ(receiver.DeliveredOn, senderThread);
}

} // namespace
