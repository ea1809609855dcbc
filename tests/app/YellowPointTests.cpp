// The yellow-point page: the client list read from a real install folder, the
// switches over real INI files, the toasts, and the page itself offscreen.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include "../platform/ScopedTestState.h"
#include "AppTestSupport.h"
#include "DropDownCheck.h"
#include "Notifications/NotificationManager.h"
#include "ViewModels/YellowPointViewModel.h"
#include "Views/MainWindow.h"
#include "Views/Pages.h"
#include "velquist/core/Utils/IniHelper.h"
#include "velquist/core/Utils/Production.h"
#include "velquist/platform/Registry.h"

namespace fs = std::filesystem;
using velquist::models::ScannerClientInfo;
using velquist::notifications::NotificationListModel;
using velquist::notifications::NotificationManager;
using velquist::notifications::NotificationType;
using velquist::testsupport::FindItems;
using velquist::testsupport::WaitUntil;
using velquist::viewmodels::YellowPointViewModel;

namespace {

const std::string kCn = "VAVidedi3VParticleCN.ini";
const std::string kPlain = "VAVidedi3VParticle.ini";
const std::string kCreated = "\n[VAVidedi3V_LOG]\r\nlevel = DEBUG\r\n[VAVidedi3V_DEBUG]\r\nenable_pair_debug = 1\r\n";

std::string Read(const fs::path& file) { return vqtest::ReadText(file); }

void Write(const fs::path& file, const std::string& text) { vqtest::WriteText(file, text); }

QString Q(const fs::path& path) { return QString::fromStdString(vqtest::Utf8(path)); }

struct Toast {
    QString Title;
    QString Message;
    int Type;
};

class YellowPointTest : public velquist::testsupport::ExpectNoQtWarnings {
protected:
    void SetUp() override {
        _install = _dir.Path() / "VIvivozud";
        fs::create_directories(_install);
        auto* items = _manager->Items();
        QObject::connect(items, &QAbstractItemModel::rowsInserted, items, [this, items](const QModelIndex&, int first) {
            const auto index = items->index(first);
            _shown.push_back({items->data(index, NotificationListModel::TitleRole).toString(),
                              items->data(index, NotificationListModel::MessageRole).toString(),
                              items->data(index, NotificationListModel::TypeRole).toInt()});
        });
    }

    // A client folder; with an executable whose time lies ageHours in the past.
    fs::path Client(const std::string& name, std::optional<int> ageHours) {
        const fs::path folder = _install / name;
        fs::create_directories(folder);
        if (ageHours) {
            const fs::path exe = folder / "VIVivozud.exe";
            Write(exe, "MZ");
            fs::last_write_time(exe, fs::file_time_type::clock::now() - std::chrono::hours(*ageHours));
        }
        return folder;
    }

    YellowPointViewModel::Environment Env(std::string installPath,
                                          YellowPointViewModel::IniWriter writer = nullptr) const {
        auto e = YellowPointViewModel::Environment::Default();
        e.InitProduction = [] {};
        e.InstallPath = [installPath] { return installPath; };
        if (writer) e.WriteIniValue = std::move(writer);
        return e;
    }

    std::shared_ptr<YellowPointViewModel> Open(YellowPointViewModel::Environment e) {
        auto vm = std::make_shared<YellowPointViewModel>(_manager, std::move(e));
        EXPECT_TRUE(WaitUntil([&] { return vm->IsScannerClientInfoLoaded(); }));
        return vm;
    }

    std::shared_ptr<YellowPointViewModel> OpenOn(const fs::path& install) { return Open(Env(vqtest::Utf8(install))); }

    static QStringList Versions(const YellowPointViewModel& vm) {
        QStringList versions;
        for (const auto& client : vm.ScannerClientList()->Items()) versions << client.Version;
        return versions;
    }

    static void Choose(YellowPointViewModel& vm, const QString& version) {
        const auto& items = vm.ScannerClientList()->Items();
        for (int i = 0; i < items.size(); ++i)
            if (items[i].Version == version) vm.SetSelectedClientIndex(i);
    }

    // Runs a command and waits for its toast.
    void Press(YellowPointViewModel& vm, bool on) {
        const QFuture<void> pressed = (on ? vm.EnableYellowCommand() : vm.DisableYellowCommand())->ExecuteAsync();
        ASSERT_TRUE(WaitUntil([&] { return pressed.isFinished(); }));
    }

    // Every toast shown since the test began, in order (the manager itself
    // keeps only the newest few, each for a few seconds).
    const std::vector<Toast>& Toasts() const { return _shown; }

    QString LastToast() const { return _shown.empty() ? QString() : _shown.back().Message; }

    static std::string Key(const fs::path& file) {
        return velquist::utils::IniHelper(vqtest::Utf8(file)).GetValue("VAVidedi3V_DEBUG", "enable_pair_debug", "-");
    }

    vqtest::TempDir _dir;
    fs::path _install;
    std::shared_ptr<NotificationManager> _manager = std::make_shared<NotificationManager>();
    std::vector<Toast> _shown;
};

// --- The client list -------------------------------------------------------

TEST_F(YellowPointTest, ListsClientsNewestFirstThroughTheRegisteredInstallation) {
    vqtest::StandInScope standIn;
    vqtest::WriteText(standIn.Path() / "drives.json",
                      R"([{"Name":"/","Type":"Fixed","TotalFreeSpace":536870912000,"IsReady":true}])");
    using namespace velquist::platform;
    auto key = RegistryKey::CreateSubKey(
        RegistryHive::LocalMachine, RegistryView::Registry64,
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{7C3E91D5-2B48-4F0A-96E3-5A1D8B2C07F}");
    ASSERT_TRUE(key);
    key->SetValue("InstallLocation", RegistryValue{RegistryValueKind::String, vqtest::Utf8(_install)});
    velquist::utils::Production::SetInstallPath("");
    Client("3.0.1", 24);
    Client("3.0.2", 0);
    Client("Tools", std::nullopt);

    auto vm = Open(YellowPointViewModel::Environment::Default());
    EXPECT_EQ(velquist::utils::Production::InstallPath(), vqtest::Utf8(_install));
    EXPECT_EQ(Versions(*vm), (QStringList{"3.0.2", "3.0.1"}));
    EXPECT_EQ(vm->ScannerClientList()->At(0).Folder, Q(_install / "3.0.2"));
    EXPECT_EQ(vm->ScannerClientList()->At(1).Folder, Q(_install / "3.0.1"));
    EXPECT_FALSE(vm->SelectedClient().has_value());
    EXPECT_EQ(vm->SelectedClientIndex(), -1);
    EXPECT_FALSE(vm->IsBtnEnabled());
}

TEST_F(YellowPointTest, NoRegisteredInstallationLeavesTheListEmptyAndTheButtonsOff) {
    vqtest::StandInScope standIn; // an empty registry
    velquist::utils::Production::SetInstallPath("");
    auto vm = Open(YellowPointViewModel::Environment::Default());
    EXPECT_EQ(vm->ScannerClientList()->Count(), 0);
    EXPECT_FALSE(vm->IsBtnEnabled());
}

TEST_F(YellowPointTest, ListingCases) {
    struct Case {
        const char* name;
        std::function<std::string()> arrange; // gives the install path
        QStringList versions;
    };
    const std::vector<Case> cases{
        {"missing install folder", [this] { return vqtest::Utf8(_dir.Path() / "nowhere"); }, {}},
        {"blank install path", [] { return std::string("   "); }, {}},
        {"install path names a file",
         [this] {
             Write(_dir.Path() / "file", "x");
             return vqtest::Utf8(_dir.Path() / "file");
         },
         {}},
        {"no client folder",
         [this] {
             Client("Tools", std::nullopt);
             return vqtest::Utf8(_install);
         },
         {}},
        {"executable name taken by a folder, or deeper down",
         [this] {
             fs::create_directories(_install / "2.0" / "VIVivozud.exe");
             Write(_install / "1.0" / "bin" / "VIVivozud.exe", "MZ");
             Client("4.0", 5);
             return vqtest::Utf8(_install);
         },
         {"4.0"}},
        {"trailing separator and older clients",
         [this] {
             Client("a", 48);
             Client("b", 1);
             Client("c", 24);
             return vqtest::Utf8(_install) + "/";
         },
         {"b", "c", "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(_install);
        fs::create_directories(_install);
        const std::string path = c.arrange();
        auto vm = Open(Env(path));
        EXPECT_EQ(Versions(*vm), c.versions);
        for (const auto& client : vm->ScannerClientList()->Items())
            EXPECT_EQ(client.Folder, Q(_install / client.Version.toStdString()));
    }
}

TEST_F(YellowPointTest, ClientsWithTheSameTimeAreEachListedOnce) {
    const auto when = fs::file_time_type::clock::now() - std::chrono::hours(3);
    for (const char* name : {"5.1", "5.2", "5.3"}) {
        Client(name, 0);
        fs::last_write_time(_install / name / "VIVivozud.exe", when);
    }
    Client("6.0", 1);
    auto vm = OpenOn(_install);
    QStringList versions = Versions(*vm);
    ASSERT_EQ(versions.size(), 4);
    EXPECT_EQ(versions.front(), "6.0");
    versions.removeFirst();
    versions.sort();
    EXPECT_EQ(versions, (QStringList{"5.1", "5.2", "5.3"}));
}

TEST_F(YellowPointTest, ChoosingAClientEnablesTheButtonsWithNoticesInOrder) {
    Client("3.0.1", 24);
    Client("3.0.2", 0);
    auto vm = OpenOn(_install);
    QStringList notices;
    QObject::connect(vm.get(), &YellowPointViewModel::propertyChanging,
                     [&](const QString& name) { notices << "changing " + name; });
    QObject::connect(vm.get(), &YellowPointViewModel::propertyChanged,
                     [&](const QString& name) { notices << "changed " + name; });
    QSignalSpy selected(vm.get(), &YellowPointViewModel::SelectedClientChanged);

    vm->SetSelectedClientIndex(1);
    EXPECT_EQ(notices, (QStringList{"changing SelectedClient", "changing IsBtnEnabled", "changed IsBtnEnabled",
                                    "changed SelectedClient"}));
    ASSERT_TRUE(vm->SelectedClient().has_value());
    EXPECT_EQ(vm->SelectedClient()->Version, "3.0.1");
    EXPECT_EQ(vm->SelectedClientIndex(), 1);
    EXPECT_TRUE(vm->IsBtnEnabled());
    EXPECT_EQ(selected.count(), 1);

    notices.clear();
    vm->SetSelectedClient(ScannerClientInfo{"3.0.1", Q(_install / "3.0.1")}); // the same client
    EXPECT_TRUE(notices.isEmpty());

    vm->SetSelectedClientIndex(0); // another client: the buttons stay on
    EXPECT_EQ(notices, (QStringList{"changing SelectedClient", "changed SelectedClient"}));
    EXPECT_TRUE(vm->IsBtnEnabled());
}

// --- The switches ----------------------------------------------------------

TEST_F(YellowPointTest, SwitchingOnCreatesTheMissingFileThenSwitchingOffSetsBoth) {
    const fs::path folder = Client("3.0.2", 0);
    Write(folder / kPlain, "[VAVidedi3V_LOG]\r\nlevel = INFO\r\n");
    auto vm = OpenOn(_install);
    Choose(*vm, "3.0.2");

    Press(*vm, true);
    EXPECT_EQ(Read(folder / kPlain),
              "[VAVidedi3V_LOG]\r\nlevel = INFO\r\n[VAVidedi3V_DEBUG]\r\nenable_pair_debug=1\r\n");
    const std::string created = Read(folder / kCn);
    EXPECT_EQ(created, kCreated);
    EXPECT_EQ(created.size(), 77u);
    EXPECT_EQ(created.substr(0, 2), "\n[");
    ASSERT_EQ(Toasts().size(), 1u);
    EXPECT_EQ(Toasts()[0].Title, QString());
    EXPECT_EQ(Toasts()[0].Message, QStringLiteral("已开启黄点"));
    EXPECT_EQ(Toasts()[0].Type, NotificationType::Information);

    Press(*vm, false);
    EXPECT_EQ(Key(folder / kCn), "0");
    EXPECT_EQ(Key(folder / kPlain), "0");
    EXPECT_EQ(LastToast(), QStringLiteral("已关闭黄点"));
    // The created file keeps its line endings: the lone first line feed and CR LF after the others.
    EXPECT_EQ(Read(folder / kCn),
              "\n[VAVidedi3V_LOG]\r\nlevel = DEBUG\r\n[VAVidedi3V_DEBUG]\r\nenable_pair_debug=0\r\n");
}

TEST_F(YellowPointTest, SwitchingOffCreatesNothing) {
    const fs::path folder = Client("3.0.2", 0);
    auto vm = OpenOn(_install);
    Choose(*vm, "3.0.2");
    Press(*vm, false);
    EXPECT_FALSE(fs::exists(folder / kCn));
    EXPECT_FALSE(fs::exists(folder / kPlain));
    EXPECT_EQ(LastToast(), QStringLiteral("已关闭黄点"));
}

TEST_F(YellowPointTest, AnIniFileKeepsEveryByteButTheChangedLine) {
    const fs::path folder = Client("3.0.2", 0);
    const std::string head = "; 扫描仪日志设置\r\n[VAVidedi3V_LOG]\r\nlevel = DEBUG\r\n; 黄点调试：1 开，0 关\r\n"
                             "[VAVidedi3V_DEBUG]\r\n";
    const std::string tail = "\r\n颜色 = 蓝\r\n\r\n[其他]\r\n名称 = 扫描仪\r\n";
    Write(folder / kCn, head + "enable_pair_debug = 0" + tail);
    // The other file has the section without the key: it is added after the
    // section's last line.
    Write(folder / kPlain, head + "颜色 = 蓝\r\n\r\n[其他]\r\n名称 = 扫描仪\r\n");
    auto vm = OpenOn(_install);
    Choose(*vm, "3.0.2");

    Press(*vm, true);
    EXPECT_EQ(Read(folder / kCn), head + "enable_pair_debug=1" + tail);
    EXPECT_EQ(Read(folder / kPlain), head + "颜色 = 蓝\r\nenable_pair_debug=1\r\n\r\n[其他]\r\n名称 = 扫描仪\r\n");
    Press(*vm, false);
    EXPECT_EQ(Read(folder / kCn), head + "enable_pair_debug=0" + tail);
    EXPECT_EQ(LastToast(), QStringLiteral("已关闭黄点"));
}

TEST_F(YellowPointTest, WithoutAFolderEachButtonShowsItsPathNotFoundToast) {
    const fs::path folder = Client("3.0.2", 0);
    auto vm = OpenOn(_install);

    Press(*vm, true); // nothing chosen
    EXPECT_EQ(LastToast(), QStringLiteral("找不到路径，无法开启"));
    Press(*vm, false);
    EXPECT_EQ(LastToast(), QStringLiteral("找不到路径，无法关闭"));

    Choose(*vm, "3.0.2");
    fs::remove_all(folder); // gone after the list was read
    Press(*vm, true);
    EXPECT_EQ(LastToast(), QStringLiteral("找不到路径，无法开启"));
    EXPECT_FALSE(fs::exists(folder));
    Press(*vm, false);
    EXPECT_EQ(LastToast(), QStringLiteral("找不到路径，无法关闭"));
    EXPECT_EQ(Toasts().size(), 4u);
}

TEST_F(YellowPointTest, AFailedWriteStopsTheSwitchWithThePathNotFoundToast) {
    struct Case {
        bool on;
        int failingCall; // 1: the first file's write fails, 2: the second's
        const char* toast;
        const char* cnAfter;
        const char* plainAfter;
    };
    const std::vector<Case> cases{
        {true, 1, "找不到路径，无法开启", "0", "0"},
        {true, 2, "找不到路径，无法开启", "1", "0"},
        {false, 1, "找不到路径，无法关闭", "1", "1"},
        {false, 2, "找不到路径，无法关闭", "0", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.on ? "on" : "off") + ", failing call " + std::to_string(c.failingCall));
        fs::remove_all(_install);
        const fs::path folder = Client("3.0.2", 0);
        const std::string before = c.on ? "0" : "1";
        Write(folder / kCn, "[VAVidedi3V_DEBUG]\r\nenable_pair_debug=" + before + "\r\n");
        Write(folder / kPlain, "[VAVidedi3V_DEBUG]\r\nenable_pair_debug=" + before + "\r\n");
        auto calls = std::make_shared<std::vector<std::string>>();
        auto writer = [calls, failing = c.failingCall](const std::string& file, const std::string& section,
                                                       const std::string& key, const std::string& value) {
            calls->push_back(fs::path(file).filename().string());
            if (static_cast<int>(calls->size()) == failing) return false;
            return velquist::utils::IniHelper(file).SetValue(section, key, value);
        };
        auto vm = Open(Env(vqtest::Utf8(_install), writer));
        Choose(*vm, "3.0.2");
        const auto toastsBefore = Toasts().size();
        Press(*vm, c.on);
        EXPECT_EQ(LastToast(), QString::fromUtf8(c.toast));
        EXPECT_EQ(Toasts().size(), toastsBefore + 1);
        EXPECT_EQ(static_cast<int>(calls->size()), c.failingCall); // nothing after the failure
        EXPECT_EQ(Key(folder / kCn), c.cnAfter);
        EXPECT_EQ(Key(folder / kPlain), c.plainAfter);
    }
}

TEST_F(YellowPointTest, AFailedCreationStopsTheSwitchWithThePathNotFoundToast) {
    // The name is taken by a link into a folder that does not exist: the file
    // counts as missing and cannot be created (permissions would not stop root).
    const fs::path folder = Client("3.0.2", 0);
    const fs::path missing = _dir.Path() / "gone" / "target.ini";
    fs::create_symlink(missing, folder / kCn);
    Write(folder / kPlain, "[VAVidedi3V_DEBUG]\r\nenable_pair_debug=0\r\n");
    auto vm = OpenOn(_install);
    Choose(*vm, "3.0.2");

    Press(*vm, true);
    EXPECT_EQ(LastToast(), QStringLiteral("找不到路径，无法开启"));
    EXPECT_EQ(Toasts().size(), 1u);
    EXPECT_TRUE(fs::is_symlink(folder / kCn));
    EXPECT_FALSE(fs::exists(missing.parent_path()));
    EXPECT_EQ(Key(folder / kPlain), "0"); // the switch stopped before it

    // With the link on the second name, the first file keeps its new value.
    fs::remove(folder / kCn);
    fs::remove(folder / kPlain);
    Write(folder / kCn, "[VAVidedi3V_DEBUG]\r\nenable_pair_debug=0\r\n");
    fs::create_symlink(missing, folder / kPlain);
    Press(*vm, true);
    EXPECT_EQ(LastToast(), QStringLiteral("找不到路径，无法开启"));
    EXPECT_EQ(Key(folder / kCn), "1");
    EXPECT_TRUE(fs::is_symlink(folder / kPlain));
    EXPECT_FALSE(fs::exists(missing.parent_path()));

    // Switching off passes the missing name over.
    Press(*vm, false);
    EXPECT_EQ(LastToast(), QStringLiteral("已关闭黄点"));
    EXPECT_EQ(Key(folder / kCn), "0");
}

// Whether a switch can be started past the two commands, and so past their
// refusal while either runs.
template <class T>
concept SwitchesPastTheCommands = requires(T& vm) {
    vm.OnEnableYellow();
}
|| requires(T& vm) { vm.OnDisableYellow(); };
static_assert(!SwitchesPastTheCommands<YellowPointViewModel>, "only the commands may start a switch");

TEST_F(YellowPointTest, APressWhileASwitchRunsIsPassedOver) {
    const fs::path folder = Client("3.0.2", 0);
    Write(folder / kCn, "[VAVidedi3V_DEBUG]\r\nenable_pair_debug=0\r\n");
    Write(folder / kPlain, "[VAVidedi3V_DEBUG]\r\nenable_pair_debug=0\r\n");
    auto entered = std::make_shared<std::promise<void>>();
    auto release = std::make_shared<std::promise<void>>();
    auto released = release->get_future().share();
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto writer = [entered, released, calls](const std::string& file, const std::string& section,
                                             const std::string& key, const std::string& value) {
        if (calls->fetch_add(1) == 0) {
            entered->set_value();
            released.wait();
        }
        return velquist::utils::IniHelper(file).SetValue(section, key, value);
    };
    auto vm = Open(Env(vqtest::Utf8(_install), writer));
    Choose(*vm, "3.0.2");

    const QFuture<void> pressed = vm->EnableYellowCommand()->ExecuteAsync();
    entered->get_future().wait();
    EXPECT_TRUE(vm->IsSwitching());
    vm->DisableYellowCommand()->Execute(); // passed over
    release->set_value();
    ASSERT_TRUE(WaitUntil([&] { return pressed.isFinished(); }));
    EXPECT_FALSE(vm->IsSwitching());
    EXPECT_EQ(calls->load(), 2);
    ASSERT_EQ(Toasts().size(), 1u);
    EXPECT_EQ(LastToast(), QStringLiteral("已开启黄点"));
    EXPECT_EQ(Key(folder / kCn), "1");
    EXPECT_EQ(Key(folder / kPlain), "1");
}

// --- The page --------------------------------------------------------------

class YellowPointViewTest : public YellowPointTest {
protected:
    void Show(std::shared_ptr<YellowPointViewModel> model) {
        vm = std::move(model);
        view = std::make_unique<velquist::views::YellowPointView>(engine, vm);
        window.resize(900, 600);
        view->Item()->setParentItem(window.contentItem());
        view->Item()->setSize(QSizeF(900, 600));
        window.show();
    }
    QQuickItem* Find(const char* name) {
        auto items = FindItems(view->Item(), QString::fromLatin1(name));
        return items.isEmpty() ? nullptr : items.first();
    }
    void TearDown() override {
        view.reset();
        YellowPointTest::TearDown();
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::shared_ptr<YellowPointViewModel> vm;
    std::unique_ptr<velquist::views::YellowPointView> view;
};

TEST_F(YellowPointViewTest, ShowsTheFixedTextsAndSwitchesThroughItsControls) {
    const fs::path folder = Client("3.0.1", 24);
    Client("3.0.2", 0);
    Show(OpenOn(_install));

    QQuickItem* title = Find("PageViewTitle");
    QQuickItem* label = Find("InstalledClientsLabel");
    QQuickItem* chooser = Find("ScannerClientChooser");
    QQuickItem* on = Find("EnableYellowButton");
    QQuickItem* off = Find("DisableYellowButton");
    ASSERT_TRUE(title && label && chooser && on && off);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("黄点检"));
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("已安装客户端"));
    EXPECT_EQ(chooser->property("displayText").toString(), QStringLiteral("选择需要更改的客户端"));
    EXPECT_EQ(chooser->property("count").toInt(), 2);
    EXPECT_EQ(on->property("text").toString(), QStringLiteral("开启"));
    EXPECT_EQ(off->property("text").toString(), QStringLiteral("关闭"));
    EXPECT_FALSE(on->isEnabled());
    EXPECT_FALSE(off->isEnabled());

    // The user picks the second entry.
    ASSERT_TRUE(QMetaObject::invokeMethod(chooser, "activated", Q_ARG(int, 1)));
    ASSERT_TRUE(vm->SelectedClient().has_value());
    EXPECT_EQ(vm->SelectedClient()->Version, "3.0.1");
    EXPECT_EQ(chooser->property("displayText").toString(), QStringLiteral("3.0.1"));
    EXPECT_TRUE(on->isEnabled());
    EXPECT_TRUE(off->isEnabled());

    // A choice made in the view model shows in the list.
    vm->SetSelectedClientIndex(0);
    EXPECT_EQ(chooser->property("currentIndex").toInt(), 0);
    EXPECT_EQ(chooser->property("displayText").toString(), QStringLiteral("3.0.2"));

    // The command runs (on) and ends (off).
    QSignalSpy ran(vm->EnableYellowCommand(), &velquist::viewmodels::AsyncRelayCommand::IsRunningChanged);
    ASSERT_TRUE(QMetaObject::invokeMethod(on, "clicked"));
    ASSERT_TRUE(WaitUntil([&] { return ran.count() == 2; }));
    EXPECT_EQ(LastToast(), QStringLiteral("已开启黄点"));
    EXPECT_EQ(Read(_install / "3.0.2" / kCn), kCreated);
    EXPECT_FALSE(fs::exists(folder / kCn));
}

// In the program's main window, the client list opened with Space and moved
// with the arrow keys shows the row under the arrow keys apart from the list
// and the chosen client in bold, readable in every theme variant.
TEST_F(YellowPointViewTest, TheClientListShowsTheArrowKeysRowAndTheChoiceInEveryTheme) {
    Client("3.0.1", 24);
    Client("3.0.2", 0);
    Client("2.9.0", 48);
    vm = OpenOn(_install);
    Choose(*vm, "3.0.2");
    view = std::make_unique<velquist::views::YellowPointView>(engine, vm);
    auto shell = velquist::testsupport::HostInMainWindow(engine, view->Item(), QSize(900, 600));
    ASSERT_NE(shell, nullptr);
    QQuickItem* chooser = Find("ScannerClientChooser");
    ASSERT_NE(chooser, nullptr);
    ASSERT_EQ(chooser->property("currentIndex").toInt(), 0);

    for (const std::string& problem : velquist::testsupport::KeyboardListProblems(shell->Window(), chooser)) {
        ADD_FAILURE() << problem;
    }
    // The rows show the clients' versions, newest first.
    auto* list = chooser->property("popup").value<QObject*>()->property("contentItem").value<QQuickItem*>();
    QStringList rows;
    for (int index = 0; index < 3; ++index) {
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
        rows << (row != nullptr ? row->property("text").toString() : QStringLiteral("<none>"));
    }
    EXPECT_EQ(rows, QStringList({"3.0.2", "3.0.1", "2.9.0"}));
    view.reset();
}

TEST_F(YellowPointViewTest, WithNoClientsTheButtonsStayOff) {
    Show(OpenOn(_dir.Path() / "nowhere"));
    QQuickItem* chooser = Find("ScannerClientChooser");
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->property("count").toInt(), 0);
    EXPECT_EQ(chooser->property("displayText").toString(), QStringLiteral("选择需要更改的客户端"));
    EXPECT_FALSE(Find("EnableYellowButton")->isEnabled());
    EXPECT_FALSE(Find("DisableYellowButton")->isEnabled());
}

} // namespace
