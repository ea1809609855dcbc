#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include <QPromise>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include "AppTestSupport.h"
#include "RecordingMessageBox.h"
#include "MessageBox/IMessageBoxService.h"
#include "ViewModels/SmartAppControlViewModel.h"
#include "Views/Pages.h"
#include "velquist/core/Services/Logging.h"
#include "velquist/core/Services/SmartAppControlPolicy.h"
#include "velquist/core/Utils/RegistryUtil.h"

using velquist::messagebox::IMessageBoxService;
using velquist::messagebox::MessageBoxButtons;
using velquist::messagebox::MessageBoxIcon;
using velquist::messagebox::MessageBoxResult;
using velquist::services::SmartAppControlPolicy;
using velquist::testsupport::Count;
using velquist::testsupport::FindItems;
using velquist::testsupport::LogText;
using velquist::testsupport::RecordingMessageBox;
using velquist::testsupport::WaitUntil;
using velquist::utils::RegistryUtil;
using velquist::viewmodels::SmartAppControlViewModel;

namespace {

namespace fs = std::filesystem;

constexpr auto Hive = velquist::platform::RegistryHive::LocalMachine;
constexpr auto View64 = velquist::platform::RegistryView::Registry64;

std::filesystem::path RegistryFolder() {
    return std::filesystem::path(std::getenv("VELQUIST_STANDIN_DIR")) / "registry";
}

// Every write replaces the hive's file (a new file renamed over it).
std::optional<ino_t> HiveFileId() {
    struct stat st {};
    if (::stat((RegistryFolder() / "HKLM.json").c_str(), &st) != 0) return std::nullopt;
    return st.st_ino;
}

void ClearPolicy() {
    std::error_code ignored;
    std::filesystem::remove(RegistryFolder() / "HKLM.json", ignored);
}

struct Stored {
    bool Exists = false;
    velquist::platform::RegistryValueKind Kind = velquist::platform::RegistryValueKind::Unknown;
    RegistryUtil::RegistryData Data;
};

Stored ReadPolicy() {
    Stored stored;
    stored.Exists = RegistryUtil::TryGetValue(Hive, SmartAppControlPolicy::PolicyKey,
                                              SmartAppControlPolicy::PolicyValue, stored.Data, stored.Kind, View64);
    return stored;
}

std::shared_ptr<velquist::logging::Logger> Logger() { return velquist::logging::GetLogger("SmartAppControlViewModel"); }

// Waits until the page's read and the writes of its choices so far have ended.
void Settle(const SmartAppControlViewModel& vm) {
    ASSERT_TRUE(WaitUntil([&] { return vm.Settled().isFinished(); }));
    QCoreApplication::processEvents();
}

enum class Pick { On, Evaluation, Off };

void Choose(SmartAppControlViewModel& vm, Pick pick) {
    switch (pick) {
    case Pick::On:
        vm.SetIsOn(true);
        break;
    case Pick::Evaluation:
        vm.SetIsEvaluation(true);
        break;
    case Pick::Off:
        vm.SetIsOff(true);
        break;
    }
}

// Which flags are set, as "On", "Evaluation", "Off" joined by "+" ("" for none).
std::string Selected(const SmartAppControlViewModel& vm) {
    std::string s;
    auto add = [&](bool on, const char* name) {
        if (!on) return;
        if (!s.empty()) s += "+";
        s += name;
    };
    add(vm.IsOn(), "On");
    add(vm.IsEvaluation(), "Evaluation");
    add(vm.IsOff(), "Off");
    return s;
}

struct Case {
    const char* Name;
    std::function<void()> Seed;
    const char* SelectedAtStart;
    Pick Choice;
    std::optional<std::int32_t> Written; // the DWORD stored afterwards, when the pick writes
    bool Box;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

void SeedDword(std::int32_t value) {
    RegistryUtil::SetDword(Hive, SmartAppControlPolicy::PolicyKey, SmartAppControlPolicy::PolicyValue, value, View64);
}

class SmartAppControlTable : public velquist::testsupport::ExpectNoQtWarnings,
                             public ::testing::WithParamInterface<Case> {};

TEST_P(SmartAppControlTable, StoredValueAndPickDecideTheWriteAndTheBox) {
    const Case& c = GetParam();
    ClearPolicy();
    c.Seed();
    const Stored before = ReadPolicy();
    const auto fileBefore = HiveFileId();

    auto boxes = std::make_shared<RecordingMessageBox>();
    SmartAppControlViewModel vm(Logger(), boxes);
    Settle(vm);
    // The read writes nothing back and shows nothing.
    EXPECT_EQ(HiveFileId(), fileBefore);
    EXPECT_TRUE(boxes->boxes.empty());
    EXPECT_EQ(Selected(vm), c.SelectedAtStart);

    Choose(vm, c.Choice);
    Settle(vm);

    const Stored after = ReadPolicy();
    if (c.Written) {
        ASSERT_TRUE(after.Exists);
        EXPECT_EQ(after.Kind, velquist::platform::RegistryValueKind::DWord);
        EXPECT_EQ(std::get<std::int32_t>(after.Data), *c.Written);
        EXPECT_NE(HiveFileId(), fileBefore);
    } else {
        EXPECT_EQ(HiveFileId(), fileBefore) << "nothing may be written";
        EXPECT_EQ(after.Exists, before.Exists);
        EXPECT_EQ(after.Kind, before.Kind);
        EXPECT_EQ(after.Data, before.Data);
    }
    ASSERT_EQ(boxes->boxes.size(), c.Box ? 1u : 0u);
    if (c.Box) {
        const auto& box = boxes->boxes.front();
        EXPECT_TRUE(box.Title.isEmpty());
        EXPECT_EQ(box.Message, qtTrId("SmartAppControl.ConfigUpdateSuccess"));
        EXPECT_EQ(box.Message.toStdString(),
                  "Configuration updated successfully. Restart your PC for the changes to take effect.");
        EXPECT_EQ(box.Buttons, MessageBoxButtons::Ok);
        EXPECT_EQ(box.Icon, MessageBoxIcon::Question);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmartAppControlTable,
    ::testing::Values(Case{"OnThenOff", [] { SeedDword(1); }, "On", Pick::Off, 0, true},
                      Case{"OffThenOn", [] { SeedDword(0); }, "Off", Pick::On, 1, true},
                      Case{"OffThenEvaluation", [] { SeedDword(0); }, "Off", Pick::Evaluation, 2, true},
                      Case{"EvaluationThenOff", [] { SeedDword(2); }, "Evaluation", Pick::Off, 0, true},
                      Case{"ThreeSelectsNothingThenOn", [] { SeedDword(3); }, "", Pick::On, 1, true},
                      Case{"ThreeSelectsNothingThenEvaluation", [] { SeedDword(3); }, "", Pick::Evaluation, 2, true},
                      Case{"ThreeSelectsNothingThenOff", [] { SeedDword(3); }, "", Pick::Off, 0, true},
                      Case{"SamePickAgainWritesNothing", [] { SeedDword(1); }, "On", Pick::On, std::nullopt, false},
                      Case{"SameEvaluationAgainWritesNothing", [] { SeedDword(2); }, "Evaluation", Pick::Evaluation,
                           std::nullopt, false},
                      Case{"TextValueWritesNothing",
                           [] {
                               RegistryUtil::SetString(Hive, SmartAppControlPolicy::PolicyKey,
                                                       SmartAppControlPolicy::PolicyValue, "1", View64);
                           },
                           "", Pick::On, std::nullopt, false},
                      Case{"QwordValueWritesNothing",
                           [] {
                               RegistryUtil::SetQword(Hive, SmartAppControlPolicy::PolicyKey,
                                                      SmartAppControlPolicy::PolicyValue, 1, View64);
                           },
                           "", Pick::Off, std::nullopt, false},
                      Case{"AbsentValueWritesNothing", [] {}, "", Pick::Evaluation, std::nullopt, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

class SmartAppControlTest : public velquist::testsupport::ExpectNoQtWarnings {
protected:
    void SetUp() override { ClearPolicy(); }
    void TearDown() override {
        RestoreRegistryFolder();
        ExpectNoQtWarnings::TearDown();
    }
    // The stand-in's registry folder becomes a plain file: every write fails.
    void BreakRegistryFolder() {
        std::filesystem::rename(RegistryFolder(), Aside());
        std::ofstream(RegistryFolder()) << "not a folder";
    }
    void RestoreRegistryFolder() {
        if (!std::filesystem::exists(Aside())) return;
        std::filesystem::remove(RegistryFolder());
        std::filesystem::rename(Aside(), RegistryFolder());
    }
    static std::filesystem::path Aside() { return RegistryFolder().parent_path() / "registry.aside"; }
};

size_t FailureLines() {
    size_t count = 0;
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(velquist::testsupport::TestProgramFolder() / "logs", ec)) {
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            if (line.find(" Error 更改值异常") != std::string::npos) ++count;
        }
    }
    return count;
}

TEST_F(SmartAppControlTest, AFailedWritePutsTheStoredStateBackWithoutWritingOrABox) {
    SeedDword(1);
    auto boxes = std::make_shared<RecordingMessageBox>();
    SmartAppControlViewModel vm(Logger(), boxes);
    Settle(vm);
    ASSERT_EQ(Selected(vm), "On");
    const size_t failuresBefore = FailureLines();

    BreakRegistryFolder();
    vm.SetIsOff(true);
    // As the radio group does: the previous button is cleared.
    vm.SetIsOn(false);
    ASSERT_TRUE(WaitUntil([&] { return Selected(vm) == "On"; })) << Selected(vm);
    EXPECT_TRUE(boxes->boxes.empty());
    EXPECT_EQ(FailureLines(), failuresBefore + 1);

    RestoreRegistryFolder();
    const Stored stored = ReadPolicy();
    ASSERT_TRUE(stored.Exists);
    EXPECT_EQ(std::get<std::int32_t>(stored.Data), 1);

    // The page still writes the next choice.
    vm.SetIsEvaluation(true);
    Settle(vm);
    EXPECT_EQ(std::get<std::int32_t>(ReadPolicy().Data), 2);
    EXPECT_EQ(boxes->boxes.size(), 1u);
}

TEST_F(SmartAppControlTest, AFailedWriteOverAnUnknownStateClearsTheChoice) {
    SeedDword(7);
    auto boxes = std::make_shared<RecordingMessageBox>();
    SmartAppControlViewModel vm(Logger(), boxes);
    Settle(vm);
    ASSERT_TRUE(vm.IsInited());
    BreakRegistryFolder();
    vm.SetIsEvaluation(true);
    ASSERT_TRUE(WaitUntil([&] { return Selected(vm).empty(); })) << Selected(vm);
    EXPECT_TRUE(boxes->boxes.empty());
    RestoreRegistryFolder();
    EXPECT_EQ(std::get<std::int32_t>(ReadPolicy().Data), 7);
}

// The flag a stored state shows.
std::string Shown(const Stored& stored) {
    if (!stored.Exists || !std::holds_alternative<std::int32_t>(stored.Data)) return "";
    switch (std::get<std::int32_t>(stored.Data)) {
    case 0:
        return "Off";
    case 1:
        return "On";
    case 2:
        return "Evaluation";
    default:
        return "";
    }
}

TEST_F(SmartAppControlTest, AChoiceWhileAFailingWriteRunsIsNotWrittenAndThePageShowsTheRegistry) {
    SeedDword(1);
    auto boxes = std::make_shared<RecordingMessageBox>();
    SmartAppControlViewModel vm(Logger(), boxes);
    Settle(vm);
    const size_t failuresBefore = FailureLines();

    BreakRegistryFolder();
    // The registry is writable again as soon as the failed write has put the stored state back.
    QObject::connect(&vm, &SmartAppControlViewModel::IsOnChanged, &vm, [&] {
        if (vm.IsOn()) RestoreRegistryFolder();
    });
    // Off, then at once Evaluation, each as the radio group does it.
    vm.SetIsOff(true);
    vm.SetIsOn(false);
    vm.SetIsEvaluation(true);
    vm.SetIsOff(false);
    Settle(vm);
    ASSERT_FALSE(fs::exists(Aside())) << "the failed write never put the stored state back";

    const Stored stored = ReadPolicy();
    EXPECT_EQ(Selected(vm), Shown(stored)) << "the page shows a state the registry does not hold";
    ASSERT_TRUE(stored.Exists);
    EXPECT_EQ(std::get<std::int32_t>(stored.Data), 1);
    EXPECT_TRUE(boxes->boxes.empty());
    EXPECT_EQ(FailureLines(), failuresBefore + 1);
    EXPECT_FALSE(vm.IsBusy());
}

TEST_F(SmartAppControlTest, OneChoiceAtATimeUntilItsBoxHasClosed) {
    SeedDword(1);
    auto boxes = std::make_shared<RecordingMessageBox>();
    boxes->Hold = true;
    SmartAppControlViewModel vm(Logger(), boxes);
    Settle(vm);
    EXPECT_FALSE(vm.IsBusy());

    vm.SetIsOff(true);
    vm.SetIsOn(false);
    EXPECT_TRUE(vm.IsBusy());
    // Made before the first box opens: neither written nor kept.
    vm.SetIsEvaluation(true);
    vm.SetIsOff(false);
    ASSERT_TRUE(WaitUntil([&] { return boxes->boxes.size() == 1 && Selected(vm) == "Off"; })) << Selected(vm);
    EXPECT_EQ(std::get<std::int32_t>(ReadPolicy().Data), 0);
    // Made while the box is open: the same.
    EXPECT_TRUE(vm.IsBusy());
    vm.SetIsOn(true);
    ASSERT_TRUE(WaitUntil([&] { return Selected(vm) == "Off"; })) << Selected(vm);

    boxes->Release(MessageBoxResult::Ok);
    Settle(vm);
    EXPECT_FALSE(vm.IsBusy());
    EXPECT_EQ(Selected(vm), "Off");
    EXPECT_EQ(std::get<std::int32_t>(ReadPolicy().Data), 0);
    EXPECT_EQ(boxes->boxes.size(), 1u);

    // The next choice is written again.
    vm.SetIsEvaluation(true);
    vm.SetIsOff(false);
    ASSERT_TRUE(WaitUntil([&] { return boxes->boxes.size() == 2; }));
    boxes->Release(MessageBoxResult::Ok);
    Settle(vm);
    EXPECT_EQ(Selected(vm), "Evaluation");
    EXPECT_EQ(std::get<std::int32_t>(ReadPolicy().Data), 2);
}

TEST_F(SmartAppControlTest, ABoxThatFailsIsLoggedAsAFailedChange) {
    SeedDword(0);
    auto boxes = std::make_shared<RecordingMessageBox>();
    boxes->Fails = [](const RecordingMessageBox::Box&) {
        return std::make_exception_ptr(std::runtime_error("the restart box has no window"));
    };
    SmartAppControlViewModel vm(Logger(), boxes);
    Settle(vm);
    const std::string failure = "更改值异常 std::runtime_error: the restart box has no window";
    const size_t before = Count(LogText(), failure);

    vm.SetIsOn(true);
    vm.SetIsOff(false);
    Settle(vm);
    EXPECT_EQ(Count(LogText(), failure), before + 1);
    // The write itself went through.
    EXPECT_EQ(std::get<std::int32_t>(ReadPolicy().Data), 1);
    EXPECT_EQ(Selected(vm), "On");
    EXPECT_FALSE(vm.IsBusy());
}

// The page itself: the radio buttons over the flags.
class SmartAppControlViewTest : public SmartAppControlTest {
protected:
    void Open() {
        boxes = std::make_shared<RecordingMessageBox>();
        vm = std::make_shared<SmartAppControlViewModel>(Logger(), boxes);
        Settle(*vm);
        view = std::make_unique<velquist::views::SmartAppControlView>(engine, vm);
        window.resize(900, 600);
        view->Item()->setParentItem(window.contentItem());
        view->Item()->setSize(QSizeF(900, 600));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QQuickItem* Button(const char* name) {
        auto items = FindItems(view->Item(), QString::fromLatin1(name));
        return items.isEmpty() ? nullptr : items.first();
    }
    bool Checked(const char* name) { return Button(name)->property("checked").toBool(); }
    void Click(const char* name) {
        QQuickItem* button = Button(name);
        const QPointF centre = button->mapToScene(QPointF(12, button->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    void TearDown() override {
        view.reset();
        SmartAppControlTest::TearDown();
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::shared_ptr<RecordingMessageBox> boxes;
    std::shared_ptr<SmartAppControlViewModel> vm;
    std::unique_ptr<velquist::views::SmartAppControlView> view;
};

TEST_F(SmartAppControlViewTest, ClickingARadioButtonWritesItsStateAndTheGroupStaysExclusive) {
    SeedDword(2);
    Open();
    EXPECT_TRUE(Checked("SmartAppControlEvaluation"));
    EXPECT_FALSE(Checked("SmartAppControlOn"));
    EXPECT_FALSE(Checked("SmartAppControlOff"));

    Click("SmartAppControlOff");
    ASSERT_TRUE(WaitUntil([&] { return Checked("SmartAppControlOff"); }));
    Settle(*vm);
    EXPECT_FALSE(Checked("SmartAppControlEvaluation"));
    EXPECT_EQ(Selected(*vm), "Off");
    EXPECT_EQ(std::get<std::int32_t>(ReadPolicy().Data), 0);
    EXPECT_EQ(boxes->boxes.size(), 1u);

    // The selected button again: nothing (a write it made would have ended by now).
    const auto file = HiveFileId();
    Click("SmartAppControlOff");
    Settle(*vm);
    EXPECT_EQ(HiveFileId(), file);
    EXPECT_EQ(boxes->boxes.size(), 1u);
    EXPECT_TRUE(Checked("SmartAppControlOff"));
}

TEST_F(SmartAppControlViewTest, AFailedWriteShowsTheStoredStateAgain) {
    SeedDword(1);
    Open();
    ASSERT_TRUE(Checked("SmartAppControlOn"));
    BreakRegistryFolder();
    Click("SmartAppControlEvaluation");
    ASSERT_TRUE(WaitUntil([&] { return Checked("SmartAppControlOn") && !Checked("SmartAppControlEvaluation"); }));
    EXPECT_EQ(Selected(*vm), "On");
    EXPECT_TRUE(boxes->boxes.empty());
}

TEST_F(SmartAppControlViewTest, WithoutADwordNoButtonIsSelectedAndChoicesWriteNothing) {
    RegistryUtil::SetString(Hive, SmartAppControlPolicy::PolicyKey, SmartAppControlPolicy::PolicyValue, "2", View64);
    Open();
    EXPECT_FALSE(Checked("SmartAppControlOn"));
    EXPECT_FALSE(Checked("SmartAppControlEvaluation"));
    EXPECT_FALSE(Checked("SmartAppControlOff"));
    const auto file = HiveFileId();
    Click("SmartAppControlOn");
    // A write it made would have ended by now.
    Settle(*vm);
    EXPECT_TRUE(Checked("SmartAppControlOn"));
    EXPECT_TRUE(vm->IsOn());
    EXPECT_EQ(HiveFileId(), file);
    EXPECT_TRUE(boxes->boxes.empty());
}

TEST_F(SmartAppControlViewTest, TheButtonsAreDisabledWhileAChoiceIsWrittenAndItsBoxIsOpen) {
    SeedDword(1);
    Open();
    const char* buttons[] = {"SmartAppControlOn", "SmartAppControlEvaluation", "SmartAppControlOff"};
    for (const char* name : buttons) EXPECT_TRUE(Button(name)->isEnabled()) << name;
    boxes->Hold = true;
    Click("SmartAppControlOff");
    for (const char* name : buttons) EXPECT_FALSE(Button(name)->isEnabled()) << name;
    ASSERT_TRUE(WaitUntil([&] { return boxes->boxes.size() == 1; }));
    for (const char* name : buttons) EXPECT_FALSE(Button(name)->isEnabled()) << name;
    // A click meanwhile reaches nothing.
    Click("SmartAppControlEvaluation");
    EXPECT_TRUE(Checked("SmartAppControlOff"));
    EXPECT_FALSE(Checked("SmartAppControlEvaluation"));

    boxes->Release(MessageBoxResult::Ok);
    Settle(*vm);
    for (const char* name : buttons) EXPECT_TRUE(Button(name)->isEnabled()) << name;
    EXPECT_TRUE(Checked("SmartAppControlOff"));
    EXPECT_EQ(std::get<std::int32_t>(ReadPolicy().Data), 0);
    EXPECT_EQ(boxes->boxes.size(), 1u);
}

} // namespace
