#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include "AppTestSupport.h"
#include "FakeFirewallPrograms.h"
#include "ViewModels/FireWallViewModel.h"
#include "Views/Pages.h"
#include "velquist/core/Services/Logging.h"

using velquist::testsupport::FakeFirewallPrograms;
using velquist::testsupport::FindItems;
using velquist::testsupport::WaitUntil;
using velquist::viewmodels::FireWallViewModel;

namespace {

const std::string PowerShellSetOn = "[powershell][-NoProfile][-NonInteractive][-Command][Set-NetFirewallProfile "
                                    "-Profile Domain,Public,Private -Enabled True]";
const std::string PowerShellSetOff = "[powershell][-NoProfile][-NonInteractive][-Command][Set-NetFirewallProfile "
                                     "-Profile Domain,Public,Private -Enabled False]";
const std::string PowerShellRead = "[powershell][-NoProfile][-NonInteractive][-Command][Get-NetFirewallProfile | "
                                   "Format-Table Name,Enabled -HideTableHeaders]";
const std::string NetshRead = "[netsh][advfirewall][show][allprofiles]";

const std::string AllOn = "Domain True\nPrivate True\nPublic True\n";
const std::string AllOff = "Domain False\nPrivate False\nPublic False\n";

std::shared_ptr<velquist::logging::Logger> Logger() { return velquist::logging::GetLogger("FireWallViewModel"); }

bool Wait(const QFuture<void>& future) {
    return WaitUntil([future] { return future.isFinished(); });
}

std::vector<std::string> Without(std::vector<std::string> calls, const std::string& what) {
    std::erase(calls, what);
    return calls;
}

// What the page shows after its first read, from the fakes' outputs.
struct ReadCase {
    const char* Name;
    FakeFirewallPrograms::Options Programs;
    const char* PowerShellOutput; // nullptr: the layout of the state
    const char* NetshOutput;      // nullptr: the layout of the state
    bool Domain, Private, Public;
    bool Shown;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.Name; }

class FireWallReadTable : public velquist::testsupport::ExpectNoQtWarnings,
                          public ::testing::WithParamInterface<ReadCase> {};

TEST_P(FireWallReadTable, TheFirstReadShowsTheState) {
    const ReadCase& c = GetParam();
    FakeFirewallPrograms fakes(c.Programs);
    fakes.SetState(c.Domain, c.Private, c.Public);
    if (c.PowerShellOutput) fakes.SetPowerShellOutput(c.PowerShellOutput);
    if (c.NetshOutput) fakes.SetNetshOutput(c.NetshOutput);

    FireWallViewModel vm(Logger());
    EXPECT_TRUE(vm.IsLoading());
    ASSERT_TRUE(Wait(vm.InitialRefresh()));
    EXPECT_FALSE(vm.IsLoading());
    EXPECT_EQ(vm.IsFirewallEnabled(), c.Shown);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, FireWallReadTable,
    ::testing::Values(
        ReadCase{"PowerShellAllTrue", {}, nullptr, nullptr, true, true, true, true},
        ReadCase{"PowerShellOneFalse", {}, nullptr, nullptr, true, true, false, false},
        ReadCase{"PowerShellBlankLinesAndTrailingBlanks",
                 {},
                 "\r\n \r\nDomain   True   \r\n\r\n  Private  True\t\r\nPublic True \r\n   \r\n",
                 nullptr,
                 false,
                 false,
                 false,
                 true},
        ReadCase{"PowerShellEmptyNetshAllOn", {}, "", nullptr, true, true, true, true},
        ReadCase{"PowerShellEmptyNetshPrivateOff", {}, "", nullptr, true, false, true, false},
        ReadCase{"PowerShellMissingNetshAllOn",
                 {.PowerShell = false, .Netsh = true},
                 nullptr,
                 nullptr,
                 true,
                 true,
                 true,
                 true},
        ReadCase{"PowerShellMissingNetshPublicOff",
                 {.PowerShell = false, .Netsh = true},
                 nullptr,
                 nullptr,
                 true,
                 true,
                 false,
                 false},
        ReadCase{
            "PowerShellMissingNetshLocalised",
            {.PowerShell = false, .Netsh = true},
            nullptr,
            "\r\nDom\x84nenprofil-Einstellungen: \r\n-----\r\nStatus                                EIN\r\n\r\nOK.\r\n",
            true,
            true,
            true,
            false},
        ReadCase{"PowerShellEmptyNetshUnparseable",
                 {},
                 "",
                 "Der folgende Befehl wurde nicht gefunden.\r\n",
                 true,
                 true,
                 true,
                 false},
        ReadCase{"NeitherProgram", {.PowerShell = false, .Netsh = false}, nullptr, nullptr, true, true, true, false}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.Name); });

class FireWallTest : public velquist::testsupport::ExpectNoQtWarnings {};

// Whether a switch can be started past the toggle's command, and so past its
// refusal of a second run.
template <class T>
concept SwitchesPastTheCommand = requires(T& vm) {
    vm.ToggleFirewallAsync();
};
static_assert(!SwitchesPastTheCommand<FireWallViewModel>, "only the command may start a switch");

TEST_F(FireWallTest, TheToggleSetsTheOppositeOfTheLastReadAndReadsAgain) {
    FakeFirewallPrograms fakes;
    FireWallViewModel vm(Logger());
    ASSERT_TRUE(Wait(vm.InitialRefresh()));
    ASSERT_TRUE(vm.IsFirewallEnabled());

    ASSERT_TRUE(Wait(vm.ToggleFirewallCommand()->ExecuteAsync()));
    EXPECT_FALSE(vm.IsFirewallEnabled());
    EXPECT_FALSE(vm.IsLoading());
    EXPECT_EQ(fakes.State(), AllOff);

    ASSERT_TRUE(Wait(vm.ToggleFirewallCommand()->ExecuteAsync()));
    EXPECT_TRUE(vm.IsFirewallEnabled());
    EXPECT_EQ(fakes.State(), AllOn);
    EXPECT_EQ(fakes.Calls(), (std::vector<std::string>{PowerShellRead, PowerShellSetOff, PowerShellRead,
                                                       PowerShellSetOn, PowerShellRead}));
}

TEST_F(FireWallTest, WithNeitherProbeAnsweringTheToggleShowsOffAndAClickSwitchesAllOn) {
    FakeFirewallPrograms fakes;
    fakes.SetState(false, true, false);
    fakes.SetPowerShellOutput("");
    fakes.SetNetshOutput("\r\nunreadable\r\n");
    FireWallViewModel vm(Logger());
    ASSERT_TRUE(Wait(vm.InitialRefresh()));
    EXPECT_FALSE(vm.IsFirewallEnabled());

    ASSERT_TRUE(Wait(vm.ToggleFirewallCommand()->ExecuteAsync()));
    EXPECT_EQ(fakes.State(), AllOn);
    EXPECT_EQ(Without(Without(fakes.Calls(), PowerShellRead), NetshRead), std::vector<std::string>{PowerShellSetOn});
    // Still no answer from either probe: off again.
    EXPECT_FALSE(vm.IsFirewallEnabled());
}

TEST_F(FireWallTest, APowerShellSetThatFailsIsDoneByNetsh) {
    FakeFirewallPrograms fakes;
    fakes.FailPowerShellSet();
    fakes.SetState(false, false, false);
    FireWallViewModel vm(Logger());
    ASSERT_TRUE(Wait(vm.InitialRefresh()));
    ASSERT_FALSE(vm.IsFirewallEnabled());

    ASSERT_TRUE(Wait(vm.ToggleFirewallCommand()->ExecuteAsync()));
    EXPECT_TRUE(vm.IsFirewallEnabled());
    EXPECT_EQ(fakes.Calls(),
              (std::vector<std::string>{PowerShellRead, PowerShellSetOn,
                                        "[netsh][advfirewall][set][allprofiles][state][on]", PowerShellRead}));
}

TEST_F(FireWallTest, WithoutPowerShellNetshReadsAndSets) {
    FakeFirewallPrograms fakes({.PowerShell = false, .Netsh = true});
    fakes.SetState(true, false, true);
    FireWallViewModel vm(Logger());
    ASSERT_TRUE(Wait(vm.InitialRefresh()));
    EXPECT_FALSE(vm.IsFirewallEnabled());

    ASSERT_TRUE(Wait(vm.ToggleFirewallCommand()->ExecuteAsync()));
    EXPECT_TRUE(vm.IsFirewallEnabled());
    EXPECT_EQ(fakes.State(), AllOn);
    EXPECT_EQ(fakes.Calls(),
              (std::vector<std::string>{NetshRead, "[netsh][advfirewall][set][allprofiles][state][on]", NetshRead}));
}

TEST_F(FireWallTest, ASecondClickDuringASwitchIsRefused) {
    FakeFirewallPrograms fakes;
    FireWallViewModel vm(Logger());
    ASSERT_TRUE(Wait(vm.InitialRefresh()));
    ASSERT_TRUE(vm.ToggleFirewallCommand()->CanExecute());

    fakes.Hold("hold-set");
    vm.ToggleFirewallCommand()->Execute();
    EXPECT_FALSE(vm.ToggleFirewallCommand()->CanExecute());
    ASSERT_TRUE(WaitUntil([&] { return fakes.Started("hold-set"); }));
    vm.ToggleFirewallCommand()->Execute();
    const QFuture<void> refused = vm.ToggleFirewallCommand()->ExecuteAsync();
    EXPECT_TRUE(refused.isFinished());
    fakes.Release("hold-set");

    ASSERT_TRUE(WaitUntil([&] { return vm.ToggleFirewallCommand()->CanExecute(); }));
    EXPECT_FALSE(vm.IsFirewallEnabled());
    EXPECT_EQ(fakes.State(), AllOff);
    EXPECT_EQ(fakes.Calls(), (std::vector<std::string>{PowerShellRead, PowerShellSetOff, PowerShellRead}));
}

TEST_F(FireWallTest, ARefreshDuringARefreshReturnsAtOnce) {
    FakeFirewallPrograms fakes;
    fakes.Hold("hold-read");
    FireWallViewModel vm(Logger());
    ASSERT_TRUE(WaitUntil([&] { return fakes.Started("hold-read"); }));
    const QFuture<void> second = vm.RefreshStatusAsync();
    EXPECT_TRUE(second.isFinished());
    EXPECT_TRUE(vm.IsLoading());
    fakes.Release("hold-read");
    ASSERT_TRUE(Wait(vm.InitialRefresh()));
    EXPECT_EQ(fakes.Calls(), std::vector<std::string>{PowerShellRead});
}

TEST_F(FireWallTest, TheProbesAnswerForANamedProfile) {
    FakeFirewallPrograms fakes;
    fakes.SetState(true, false, true);
    FireWallViewModel vm(Logger());
    ASSERT_TRUE(Wait(vm.InitialRefresh()));
    auto powerShell = vm.CheckFirewallPowerShellAsync(QStringLiteral("Private"));
    auto netsh = vm.CheckFirewallNetshAsync(QStringLiteral("Public"));
    auto all = vm.CheckFirewallEnabledAsync();
    powerShell.waitForFinished();
    netsh.waitForFinished();
    all.waitForFinished();
    EXPECT_EQ(powerShell.result(), false);
    EXPECT_EQ(netsh.result(), true);
    EXPECT_FALSE(all.result());
    auto command =
        vm.ExecuteCommandAsync(QStringLiteral("netsh"), QStringLiteral("advfirewall set allprofiles state on"));
    command.waitForFinished();
    EXPECT_TRUE(command.result());
    EXPECT_EQ(fakes.State(), AllOn);
}

// The page: the toggle follows the last read one way; the loading layer covers it.
class FireWallViewTest : public velquist::testsupport::ExpectNoQtWarnings {
protected:
    void Open() {
        vm = std::make_shared<FireWallViewModel>(Logger());
        view = std::make_unique<velquist::views::FireWallView>(engine, vm);
        window.resize(800, 500);
        view->Item()->setParentItem(window.contentItem());
        view->Item()->setSize(QSizeF(800, 500));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        view.reset();
        vm.reset();
        ExpectNoQtWarnings::TearDown();
    }
    QQuickItem* Item(const char* name) {
        auto items = FindItems(view->Item(), QString::fromLatin1(name));
        return items.isEmpty() ? nullptr : items.first();
    }
    bool ToggleOn() { return Item("FireWallToggle")->property("checked").toBool(); }
    QString ToggleText() { return Item("FireWallToggle")->property("text").toString(); }
    bool Overlay() { return Item("FireWallLoading")->isVisible(); }
    void ClickToggle() {
        QQuickItem* toggle = Item("FireWallToggle");
        const QPointF centre = toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::shared_ptr<FireWallViewModel> vm;
    std::unique_ptr<velquist::views::FireWallView> view;
};

TEST_F(FireWallViewTest, TheOverlayCoversTheToggleWhileTheStateIsRead) {
    FakeFirewallPrograms fakes;
    fakes.Hold("hold-read");
    Open();
    ASSERT_TRUE(WaitUntil([&] { return fakes.Started("hold-read"); }));
    EXPECT_TRUE(Overlay());
    ClickToggle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(vm->ToggleFirewallCommand()->CanExecute());

    fakes.Release("hold-read");
    ASSERT_TRUE(WaitUntil([&] { return !Overlay(); }));
    EXPECT_TRUE(ToggleOn());
    EXPECT_EQ(ToggleText(), qtTrId("PowerPlan.On"));
    EXPECT_EQ(ToggleText().toStdString(), "Enabled");
    EXPECT_EQ(fakes.Calls(), std::vector<std::string>{PowerShellRead});
}

TEST_F(FireWallViewTest, AClickSwitchesAndTheToggleShowsWhatTheNextReadFound) {
    FakeFirewallPrograms fakes;
    Open();
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsLoading(); }));
    ASSERT_TRUE(ToggleOn());

    fakes.Hold("hold-set");
    ClickToggle();
    ASSERT_TRUE(WaitUntil([&] { return fakes.Started("hold-set"); }));
    EXPECT_FALSE(Item("FireWallToggle")->isEnabled());
    // The position does not move before a read says so.
    EXPECT_TRUE(ToggleOn());
    fakes.Release("hold-set");
    ASSERT_TRUE(WaitUntil([&] { return vm->ToggleFirewallCommand()->CanExecute(); }));
    EXPECT_FALSE(ToggleOn());
    EXPECT_EQ(ToggleText().toStdString(), "Disabled");
    EXPECT_TRUE(Item("FireWallToggle")->isEnabled());
    EXPECT_EQ(fakes.State(), AllOff);
}

TEST_F(FireWallViewTest, ASwitchThatDidNotTakeEffectShowsTheOldStateAgain) {
    FakeFirewallPrograms fakes;
    // PowerShell keeps printing all profiles on, whatever is set.
    fakes.SetPowerShellOutput("\r\nDomain  True\r\nPrivate True\r\nPublic  True\r\n\r\n");
    Open();
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsLoading(); }));
    ASSERT_TRUE(ToggleOn());
    ClickToggle();
    ASSERT_TRUE(WaitUntil([&] { return fakes.Calls().size() == 3u && vm->ToggleFirewallCommand()->CanExecute(); }));
    EXPECT_EQ(fakes.Calls()[1], PowerShellSetOff);
    EXPECT_TRUE(vm->IsFirewallEnabled());
    EXPECT_TRUE(ToggleOn());
}

} // namespace
