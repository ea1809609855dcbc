#include <atomic>
#include <vector>

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ViewModels/MainViewModel.h"
#include "ViewModels/ViewModelBase.h"

namespace {

class SampleViewModel : public velquist::viewmodels::ViewModelBase {
    Q_OBJECT
public:
    int Count() const { return _count; }
    bool SetCount(int value) { return SetProperty(_count, value, "Count", &SampleViewModel::CountChanged); }
    QString Name() const { return _name; }
    bool SetName(const QString& value) { return SetProperty(_name, value, "Name", &SampleViewModel::NameChanged); }
    // The hook records what it sees.
    bool SetLevel(int value, std::vector<QString>& events) {
        return SetProperty(_count, value, "Count", &SampleViewModel::CountChanged,
                           [&] { events.push_back("hook sees " + QString::number(_count)); });
    }
    bool Ready() const { return _ready.load(std::memory_order_acquire); }
    bool SetReady(bool value) { return SetProperty(_ready, value, "Ready", &SampleViewModel::ReadyChanged); }

signals:
    void CountChanged();
    void NameChanged();
    void ReadyChanged();

private:
    int _count = 0;
    QString _name;
    std::atomic<bool> _ready{false};
};

TEST(ViewModelBaseTest, ChangeIsAnnouncedBeforeAndAfterThenByItsOwnSignal) {
    SampleViewModel vm;
    std::vector<QString> events;
    QObject::connect(&vm, &SampleViewModel::propertyChanging, [&](const QString& name) {
        events.push_back("changing " + name + " from " + QString::number(vm.Count()));
    });
    QObject::connect(&vm, &SampleViewModel::propertyChanged, [&](const QString& name) {
        events.push_back("changed " + name + " to " + QString::number(vm.Count()));
    });
    QObject::connect(&vm, &SampleViewModel::CountChanged, [&] { events.push_back(QStringLiteral("CountChanged")); });

    EXPECT_TRUE(vm.SetCount(3));
    const std::vector<QString> expected{QStringLiteral("changing Count from 0"), QStringLiteral("changed Count to 3"),
                                        QStringLiteral("CountChanged")};
    EXPECT_EQ(events, expected);
}

TEST(ViewModelBaseTest, HookRunsAfterTheValueIsStoredAndBeforeTheChangedNotice) {
    SampleViewModel vm;
    std::vector<QString> events;
    QObject::connect(&vm, &SampleViewModel::propertyChanging,
                     [&](const QString& name) { events.push_back("changing " + name); });
    QObject::connect(&vm, &SampleViewModel::propertyChanged,
                     [&](const QString& name) { events.push_back("changed " + name); });
    QObject::connect(&vm, &SampleViewModel::CountChanged, [&] { events.push_back(QStringLiteral("CountChanged")); });

    EXPECT_TRUE(vm.SetLevel(5, events));
    const std::vector<QString> expected{QStringLiteral("changing Count"), QStringLiteral("hook sees 5"),
                                        QStringLiteral("changed Count"), QStringLiteral("CountChanged")};
    EXPECT_EQ(events, expected);

    // No change, no hook.
    events.clear();
    EXPECT_FALSE(vm.SetLevel(5, events));
    EXPECT_TRUE(events.empty());
}

TEST(ViewModelBaseTest, AtomicFlagIsAnnouncedLikeAnyOtherProperty) {
    SampleViewModel vm;
    QSignalSpy changed(&vm, &SampleViewModel::propertyChanged);
    QSignalSpy own(&vm, &SampleViewModel::ReadyChanged);

    EXPECT_TRUE(vm.SetReady(true));
    EXPECT_TRUE(vm.Ready());
    EXPECT_FALSE(vm.SetReady(true));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("Ready"));
    EXPECT_EQ(own.count(), 1);
}

TEST(ViewModelBaseTest, SameValueAnnouncesNothing) {
    SampleViewModel vm;
    vm.SetName(QStringLiteral("a"));
    QSignalSpy changing(&vm, &SampleViewModel::propertyChanging);
    QSignalSpy changed(&vm, &SampleViewModel::propertyChanged);
    QSignalSpy own(&vm, &SampleViewModel::NameChanged);

    EXPECT_FALSE(vm.SetName(QStringLiteral("a")));
    EXPECT_EQ(changing.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(own.count(), 0);

    // Texts compare exactly: a different letter case is a change.
    EXPECT_TRUE(vm.SetName(QStringLiteral("A")));
    EXPECT_EQ(changed.count(), 1);
}

TEST(ViewModelBaseTest, MainViewModelAccountTextFollowsTheRule) {
    velquist::viewmodels::MainViewModel vm(nullptr, nullptr, nullptr, nullptr, QStringLiteral("@example.invalid"));
    QSignalSpy changed(&vm, &velquist::viewmodels::MainViewModel::propertyChanged);
    vm.SetInnerLoginEmail(QStringLiteral("  alice "));
    vm.SetInnerLoginEmail(QStringLiteral("  alice "));
    // The account's own notice, after those of the values computed from it.
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("InnerLoginAddress"));
    EXPECT_EQ(changed.at(1).at(0).toString(), QStringLiteral("RequestInnerLoginCodeButtonText"));
    EXPECT_EQ(changed.at(2).at(0).toString(), QStringLiteral("InnerLoginEmail"));
    EXPECT_EQ(vm.InnerLoginAddress(), QStringLiteral("alice@example.invalid"));
}

} // namespace

#include "ViewModelBaseTests.moc"
