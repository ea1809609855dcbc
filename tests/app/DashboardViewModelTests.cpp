// The dashboard's view model over hand-built snapshots, and its converters.
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QPromise>
#include <QSignalSpy>
#include <QThread>
#include <QCoreApplication>

#include "AppTestSupport.h"
#include "Converters/DashboardConverters.h"
#include "velquist/core/Services/Logging.h"
#include "velquist/core/Utils/Extensions.h"
#include "ViewModels/DashboardViewModel.h"

namespace hwm = velquist::models::hardware;
using velquist::testsupport::WaitUntil;
using velquist::viewmodels::DashboardViewModel;
using Part = hwm::HardwareInfoSnapshot::Part;

namespace {

constexpr std::uint64_t GiB = 1ull << 30;

template <class T>
T* Add(velquist::models::ObjectListModel* list, std::initializer_list<std::pair<const char*, QVariant>> values) {
    auto* item = new T;
    for (const auto& [name, value] : values) {
        item->setProperty(name, value);
    }
    list->Append(item);
    return item;
}

void MarkAllRead(hwm::HardwareInfoSnapshot& s) {
    for (Part p : {Part::OperatingSystem, Part::Gpus, Part::NetworkAdapters, Part::Memory, Part::Cpus, Part::Volumes,
                   Part::Batteries, Part::ComputerSystems, Part::AntivirusProducts}) {
        s.MarkRead(p);
    }
}

// A PC with two processors, an Intel and an NVIDIA adapter, two volumes, two
// antivirus products and two batteries.
using SnapshotPtr = std::shared_ptr<hwm::HardwareInfoSnapshot>;

// The reader's memory modules, as the inventory keeps them beside the models.
void SetModules(hwm::HardwareInfoSnapshot& s, std::vector<std::uint64_t> capacities) {
    auto data = std::make_shared<velquist::models::HardwareStage>();
    data->MemoryList.emplace();
    for (std::uint64_t capacity : capacities) {
        velquist::hardware::Memory module;
        module.Capacity = capacity;
        data->MemoryList->push_back(module);
    }
    s.SetHardwareData(data);
}

SnapshotPtr Fixture() {
    SnapshotPtr s = hwm::HardwareInfoSnapshot::Create();
    auto* os = new hwm::OperatingSystemInfo;
    os->setProperty("Name", "Windows 11 Pro");
    s->SetOS(os);
    auto* memory = new hwm::MemoryInfo;
    memory->setProperty("TotalPhysical", QVariant::fromValue<quint64>(16 * GiB));
    s->SetMemory(memory);
    SetModules(*s, {8 * GiB, 8 * GiB});
    Add<hwm::CpuInfo>(s->Cpus(), {{"Name", "AMD Ryzen 7 5800X 8-Core Processor"}});
    Add<hwm::CpuInfo>(s->Cpus(), {{"Name", "AMD Ryzen 5 5600U with Radeon Graphics"}});
    Add<hwm::GpuInfo>(s->Gpus(),
                      {{"Name", "Intel UHD Graphics 770"}, {"AdapterRAM", QVariant::fromValue<quint64>(GiB)}});
    Add<hwm::GpuInfo>(s->Gpus(),
                      {{"Name", "NVIDIA GeForce RTX 4070"}, {"AdapterRAM", QVariant::fromValue<quint64>(12 * GiB)}});
    Add<hwm::VolumeInfo>(s->Volumes(), {{"Name", "C:"}, {"FreeSpace", QVariant::fromValue<quint64>(25 * GiB)}});
    Add<hwm::VolumeInfo>(s->Volumes(), {{"Name", "D:"}, {"FreeSpace", QVariant::fromValue<quint64>(100 * GiB)}});
    Add<hwm::AntivirusProductInfo>(s->AntivirusProducts(), {{"DisplayName", "Other AV"}});
    Add<hwm::AntivirusProductInfo>(s->AntivirusProducts(), {{"DisplayName", "Windows Defender"}});
    Add<hwm::BatteryInfo>(s->Batterys(), {{"BatteryStatus", QVariant::fromValue<quint16>(4)}});
    Add<hwm::BatteryInfo>(s->Batterys(), {{"BatteryStatus", QVariant::fromValue<quint16>(2)}});
    Add<hwm::ComputerSystemInfo>(s->ComputerSystems(), {{"Name", "DESK-01"}});
    Add<hwm::NetworkAdapterInfo>(s->NetworkAdapterInfos(), {{"Name", "Ethernet"}});
    MarkAllRead(*s);
    return s;
}

DashboardViewModel::Environment EnvironmentWith(std::function<QFuture<SnapshotPtr>()> create) {
    DashboardViewModel::Environment e;
    e.CreateSnapshot = std::move(create);
    e.OsMajorVersion = [] { return 10; };
    e.InstallPath = [] { return std::string(); };
    e.DataPath = [] { return std::string(); };
    e.FreeMiB = [](const std::string&) { return std::int64_t{0}; };
    return e;
}

QFuture<SnapshotPtr> Ready(SnapshotPtr s) { return QtFuture::makeReadyFuture(s); }

std::shared_ptr<velquist::logging::Logger> TestLogger() {
    return velquist::logging::GetLogger("DashboardViewModelTest");
}

class DashboardViewModelTest : public velquist::testsupport::ExpectNoQtWarnings {
protected:
    std::unique_ptr<DashboardViewModel> Load(DashboardViewModel::Environment e) {
        auto vm = std::make_unique<DashboardViewModel>(TestLogger(), std::move(e));
        EXPECT_TRUE(WaitUntil([&] { return !vm->IsLoading(); }));
        return vm;
    }
    QObject _owner;
};

TEST_F(DashboardViewModelTest, StartsLoadingWithEveryCardMeetingAndNothingChosen) {
    QPromise<SnapshotPtr> never;
    never.start();
    DashboardViewModel vm(TestLogger(), EnvironmentWith([&] { return never.future(); }));
    EXPECT_TRUE(vm.IsLoading());
    EXPECT_EQ(vm.Snapshot(), nullptr);
    EXPECT_TRUE(vm.LastRefreshTime().isEmpty());
    for (int status : {vm.OsRequirementsStatus(), vm.MemoryRequirementsStatus(), vm.CpuRequirementsStatus(),
                       vm.GpuRequirementsStatus(), vm.DiskRequirementsStatus(), vm.AntiVirusRequirementsStatus(),
                       vm.BatteryVirusRequirementsStatus()}) {
        EXPECT_EQ(status, 0);
    }
    EXPECT_FALSE(vm.OsHasData());
    EXPECT_FALSE(vm.BatteryHasData());

    // An inventory that brings no snapshot ends the loading with nothing rated.
    never.addResult(SnapshotPtr());
    never.finish();
    EXPECT_TRUE(WaitUntil([&] { return !vm.IsLoading(); }));
    EXPECT_EQ(vm.Snapshot(), nullptr);
    EXPECT_EQ(vm.GpuRequirementsStatus(), 0);
}

TEST_F(DashboardViewModelTest, RatesTheSnapshotAndChoosesTheFirstItems) {
    SnapshotPtr s = Fixture();
    auto vm = Load(EnvironmentWith([s] { return Ready(s); }));
    EXPECT_EQ(vm->Snapshot(), s.get());
    EXPECT_FALSE(vm->LastRefreshTime().isEmpty());
    EXPECT_EQ(vm->OsRequirementsStatus(), 0);
    EXPECT_EQ(vm->MemoryRequirementsStatus(), 0); // exactly 16 GiB
    EXPECT_EQ(s->Cpus()->ItemAt<hwm::CpuInfo>(0)->MultithreadRating(), 28080);
    EXPECT_EQ(s->Cpus()->ItemAt<hwm::CpuInfo>(1)->MultithreadRating(), 15407);
    EXPECT_EQ(vm->SelectedCpu(), s->Cpus()->at(0));
    EXPECT_EQ(vm->CpuRequirementsStatus(), 0);
    EXPECT_EQ(vm->SelectedGpu(), s->Gpus()->at(1)); // the first NVIDIA adapter
    EXPECT_EQ(vm->GpuRequirementsStatus(), 0);
    EXPECT_EQ(vm->SelectedVolume(), s->Volumes()->at(0));
    EXPECT_EQ(vm->DiskRequirementsStatus(), 0);      // from the second volume
    EXPECT_EQ(vm->AntiVirusRequirementsStatus(), 1); // Defender beside another product
    EXPECT_EQ(vm->SelectedBattery(), s->Batterys()->at(0));
    EXPECT_EQ(vm->BatteryVirusRequirementsStatus(), 0); // 4, then 2
    EXPECT_EQ(vm->SelectedComputerSystem(), s->ComputerSystems()->at(0));
    EXPECT_EQ(vm->SelectedNetWorkAdapter(), nullptr); // only the user picks one
    EXPECT_TRUE(vm->OsHasData() && vm->MemoryHasData() && vm->CpuHasData() && vm->GpuHasData() && vm->DiskHasData() &&
                vm->AntiVirusHasData() && vm->BatteryHasData());
}

TEST_F(DashboardViewModelTest, OldSystemTooLittleMemoryAndNoNvidiaFailTheirCards) {
    SnapshotPtr s = Fixture();
    SetModules(*s, {static_cast<std::uint64_t>(15.94 * GiB)});
    s->Gpus()->RemoveAt(1);
    s->Batterys()->Clear();
    auto e = EnvironmentWith([s] { return Ready(s); });
    e.OsMajorVersion = [] { return 6; };
    auto vm = Load(std::move(e));
    EXPECT_EQ(vm->OsRequirementsStatus(), 2);
    EXPECT_EQ(vm->MemoryRequirementsStatus(), 2);
    EXPECT_EQ(vm->GpuRequirementsStatus(), 2);
    EXPECT_EQ(vm->SelectedGpu(), nullptr);
    EXPECT_EQ(vm->SelectedBattery(), nullptr);
    EXPECT_EQ(vm->BatteryVirusRequirementsStatus(), 1); // no battery
    EXPECT_EQ(vm->DiskRequirementsStatus(), 0);         // still rated
}

TEST_F(DashboardViewModelTest, ChoosingAnotherProcessorRatesItBeforeTheNotice) {
    SnapshotPtr s = Fixture();
    auto vm = Load(EnvironmentWith([s] { return Ready(s); }));
    int statusAtNotice = -1;
    QObject::connect(vm.get(), &DashboardViewModel::SelectedCpuChanged,
                     [&] { statusAtNotice = vm->CpuRequirementsStatus(); });
    vm->SetSelectedCpu(s->Cpus()->ItemAt<hwm::CpuInfo>(1));
    EXPECT_EQ(statusAtNotice, 1);
    EXPECT_EQ(vm->CpuRequirementsStatus(), 1);
    vm->SetSelectedCpu(nullptr);
    EXPECT_EQ(vm->CpuRequirementsStatus(), 1);
}

TEST_F(DashboardViewModelTest, ANoProcessorListRatesTheMinimum) {
    SnapshotPtr s = Fixture();
    s->Cpus()->Clear();
    auto vm = Load(EnvironmentWith([s] { return Ready(s); }));
    EXPECT_EQ(vm->SelectedCpu(), nullptr);
    EXPECT_EQ(vm->CpuRequirementsStatus(), 1);
}

TEST_F(DashboardViewModelTest, WithTheScannerInstalledTheDataDriveDecides) {
    struct Case {
        std::int64_t freeMiB;
        int status;
    };
    for (const Case c : {Case{20479, 1}, Case{20480, 0}, Case{0, 1}}) {
        SnapshotPtr s = Fixture();
        std::string askedFor;
        auto e = EnvironmentWith([s] { return Ready(s); });
        e.InstallPath = [] { return std::string("/opt/scanner"); };
        e.DataPath = [] { return std::string("/data/scanner"); };
        QThread* readOn = nullptr;
        e.FreeMiB = [&askedFor, &readOn, c](const std::string& root) {
            askedFor = root;
            readOn = QThread::currentThread();
            return c.freeMiB;
        };
        auto vm = Load(std::move(e));
        EXPECT_EQ(vm->DiskRequirementsStatus(), c.status) << c.freeMiB;
        EXPECT_TRUE(vm->DiskHasData());
        EXPECT_NE(readOn, QCoreApplication::instance()->thread()); // drive I/O stays off the UI thread
#ifndef _WIN32
        EXPECT_EQ(askedFor, "/");
#endif
    }
}

// A data drive whose space cannot be read leaves the disk card unrated.
TEST_F(DashboardViewModelTest, AnUnreadableDataDriveLeavesTheDiskCardWithoutData) {
    SnapshotPtr s = Fixture();
    auto e = EnvironmentWith([s] { return Ready(s); });
    e.InstallPath = [] { return std::string("/opt/scanner"); };
    e.DataPath = [] { return std::string("/data/scanner"); };
    e.FreeMiB = [](const std::string&) -> std::int64_t { throw std::runtime_error("I/O error"); };
    auto vm = Load(std::move(e));
    EXPECT_FALSE(vm->DiskHasData());
    EXPECT_NE(vm->Snapshot(), nullptr);
    EXPECT_EQ(vm->SelectedVolume(), s->Volumes()->at(0));
}

TEST_F(DashboardViewModelTest, UnreadCategoriesHaveNoData) {
    SnapshotPtr s = Fixture();
    s->MarkRead(Part::Cpus, false);
    s->MarkRead(Part::Batteries, false);
    s->MarkRead(Part::OperatingSystem, false);
    auto vm = Load(EnvironmentWith([s] { return Ready(s); }));
    EXPECT_FALSE(vm->CpuHasData());
    EXPECT_FALSE(vm->BatteryHasData());
    EXPECT_FALSE(vm->OsHasData());
    EXPECT_TRUE(vm->GpuHasData());
    EXPECT_TRUE(vm->MemoryHasData());
}

TEST_F(DashboardViewModelTest, AFailedInventoryEndsLoadingAndKeepsEverything) {
    auto vm = Load(EnvironmentWith([] {
        QPromise<SnapshotPtr> p;
        p.start();
        p.setException(std::make_exception_ptr(std::runtime_error("wmi down")));
        p.finish();
        return p.future();
    }));
    EXPECT_FALSE(vm->IsLoading());
    EXPECT_EQ(vm->Snapshot(), nullptr);
    EXPECT_TRUE(vm->LastRefreshTime().isEmpty());
    EXPECT_EQ(vm->GpuRequirementsStatus(), 0);
}

namespace {

// The fixture as a whole inventory hands it over: every stage has ended.
SnapshotPtr Loaded() {
    SnapshotPtr s = Fixture();
    s->SetIsGpuInfoLoaded(true);
    s->SetIsNetworkInfoLoaded(true);
    s->SetIsHardwareInfoLoaded(true);
    return s;
}

} // namespace

// How a load ended shows in the log: the success line only when every card was
// rated; a failed inventory or rating logs its error, and an inventory with
// unread parts a warning in place of the success line.
TEST_F(DashboardViewModelTest, TheLogTellsHowTheLoadEnded) {
    const std::string success = " Info 加载硬件信息成功 \r\n";
    const std::string incomplete = " Warn The inventory is incomplete; cards without data are not rated \r\n";
    struct Case {
        const char* name;
        std::function<DashboardViewModel::Environment()> environment;
        std::vector<std::string> lines;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"complete", [] { return EnvironmentWith([s = Loaded()] { return Ready(s); }); }, {success}, {incomplete}},
        {"inventory fails",
         [] {
             return EnvironmentWith([] {
                 QPromise<SnapshotPtr> p;
                 p.start();
                 p.setException(std::make_exception_ptr(std::runtime_error("inventory broke: WMI down")));
                 p.finish();
                 return p.future();
             });
         },
         {" Error 加载硬件信息失败 std::runtime_error: inventory broke: WMI down\r\n"},
         {success, incomplete}},
        {"parts unread",
         [] {
             SnapshotPtr s = Loaded();
             s->MarkRead(Part::Batteries, false);
             return EnvironmentWith([s] { return Ready(s); });
         },
         {incomplete},
         {success}},
        {"rating fails",
         [] {
             auto e = EnvironmentWith([s = Loaded()] { return Ready(s); });
             e.OsMajorVersion = []() -> int { throw std::runtime_error("no Windows version"); };
             return e;
         },
         {" Error 加载硬件信息失败 std::runtime_error: no Windows version\r\n", incomplete},
         {success}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = velquist::testsupport::LogText().size();
        auto vm = Load(c.environment());
        const std::string added = velquist::testsupport::LogText().substr(before);
        for (const std::string& line : c.lines) {
            EXPECT_EQ(velquist::testsupport::Count(added, line), 1u) << line << " in\n" << added;
        }
        for (const std::string& line : c.absent) {
            EXPECT_EQ(added.find(line), std::string::npos) << line << " in\n" << added;
        }
        EXPECT_EQ(added.find("{}"), std::string::npos) << added;
    }
}

// A later refill of the adapters (after a driver install) marks them read
// again, and the card's data flag follows.
TEST_F(DashboardViewModelTest, TheGpuCardHasDataOnceTheAdaptersAreReadAgain) {
    SnapshotPtr s = Fixture();
    s->MarkRead(Part::Gpus, false);
    auto vm = Load(EnvironmentWith([s] { return Ready(s); }));
    EXPECT_FALSE(vm->GpuHasData());
    QSignalSpy hasData(vm.get(), &DashboardViewModel::HasDataChanged);
    s->MarkRead(Part::Gpus);
    EXPECT_EQ(hasData.count(), 1);
    EXPECT_TRUE(vm->GpuHasData());
}

TEST_F(DashboardViewModelTest, RefillingTheAdaptersClearsTheChosenOne) {
    SnapshotPtr s = Fixture();
    auto vm = Load(EnvironmentWith([s] { return Ready(s); }));
    ASSERT_NE(vm->SelectedGpu(), nullptr);
    QSignalSpy spy(vm.get(), &DashboardViewModel::SelectedGpuChanged);
    s->Gpus()->Clear();
    Add<hwm::GpuInfo>(s->Gpus(), {{"Name", "NVIDIA GeForce RTX 5080"}});
    EXPECT_EQ(vm->SelectedGpu(), nullptr);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(vm->GpuRequirementsStatus(), 0); // not rated again
}

QVariant Status(int value) { return QVariant::fromValue(static_cast<velquist::services::RequirementsStatus>(value)); }

TEST(DashboardConvertersTest, StatusColours) {
    using velquist::services::RequirementsStatus;
    struct Case {
        QVariant status;
        QColor color;
    };
    const Case cases[] = {
        {Status(0), QColor("#FFE3F6C5")},
        {Status(1), QColor("#FFFEEECC")},
        {Status(2), QColor("#FFFEDDD2")},
        {Status(3), QColor(Qt::transparent)},
        {QVariant::fromValue(1), QColor(Qt::transparent)}, // a plain integer is no status
        {QVariant::fromValue(0), QColor(Qt::transparent)},
        {QVariant::fromValue(QStringLiteral("0")), QColor(Qt::transparent)},
        {QVariant(), QColor(Qt::transparent)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(velquist::converters::RequirementsStatusBrush(c.status), c.color)
            << c.status.toString().toStdString();
    }
    velquist::converters::DashboardConverters qml;
    EXPECT_EQ(qml.statusColor(1), QColor("#FFFEEECC"));
}

TEST(DashboardConvertersTest, TipsAddTheAntivirusWarningOnlyWhenNotMet) {
    using velquist::converters::RequirementsTip;
    const QString av = QStringLiteral("antivirus"); // any letter case
    EXPECT_FALSE(RequirementsTip(Status(0), av).contains('\n'));
    EXPECT_TRUE(RequirementsTip(Status(1), av).contains('\n'));
    EXPECT_TRUE(RequirementsTip(Status(2), av).contains('\n'));
    EXPECT_FALSE(RequirementsTip(Status(2), QString()).contains('\n'));
    EXPECT_EQ(RequirementsTip(QStringLiteral("x"), QString()), RequirementsTip(Status(2), QString()));
    EXPECT_EQ(RequirementsTip(Status(7), QString()), RequirementsTip(Status(2), QString()));
    EXPECT_EQ(RequirementsTip(QVariant::fromValue(0), QString()), RequirementsTip(Status(2), QString()));
    EXPECT_NE(RequirementsTip(Status(0), QString()), RequirementsTip(Status(2), QString()));
}

TEST(DashboardConvertersTest, BatteryTextAndSizesTakeOnlyTheirOwnTypes) {
    using namespace velquist::converters;
    EXPECT_EQ(BatteryStatusToText(QVariant::fromValue(2)), "-");          // an int is no battery code
    EXPECT_EQ(BatteryStatusToText(QVariant::fromValue<quint16>(0)), "-"); // no text for 0
    EXPECT_EQ(BatteryStatusToText(QVariant::fromValue<quint16>(12)), "-");
    EXPECT_NE(BatteryStatusToText(QVariant::fromValue<quint16>(2)), "-");
    const QVariant notBytes = QVariant::fromValue(42);
    EXPECT_EQ(SizeToText(notBytes), notBytes);
    EXPECT_EQ(SizeToText(QVariant::fromValue<quint64>(2 * GiB)).toString().toStdString(),
              velquist::utils::Extensions::BytesToHuman(2 * GiB, 2));
    DashboardConverters qml;
    EXPECT_EQ(qml.batteryStatusText(70000, 0), "-");
    EXPECT_EQ(qml.size(2 * GiB, 0).toStdString(), velquist::utils::Extensions::BytesToHuman(2 * GiB, 2));
}

} // namespace

// The page itself, loaded offscreen over hand-built snapshots.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include "DropDownCheck.h"
#include "Themes/Theme.h"
#include "Views/MainWindow.h"
#include "Views/Pages.h"
#include "Views/QmlLoading.h"
#include "i18n/Localizer.h"

namespace {

using velquist::testsupport::FindItems;

class DashboardViewTest : public velquist::testsupport::ExpectNoQtWarnings {
protected:
    void Open(DashboardViewModel::Environment e, QSize size = {1280, 800}) {
        vm = std::make_shared<DashboardViewModel>(TestLogger(), std::move(e));
        view = std::make_unique<velquist::views::DashboardView>(engine, vm);
        window.resize(size);
        view->Item()->setParentItem(window.contentItem());
        view->Item()->setSize(QSizeF(size));
        window.show();
    }
    // The page in the program's main window, both at that size.
    void OpenInMainWindow(DashboardViewModel::Environment e, QSize size) {
        velquist::views::ConfigureEngine(engine);
        vm = std::make_shared<DashboardViewModel>(TestLogger(), std::move(e));
        ASSERT_TRUE(WaitUntil([&] { return !vm->IsLoading(); }));
        view = std::make_unique<velquist::views::DashboardView>(engine, vm);
        shell = velquist::testsupport::HostInMainWindow(engine, view->Item(), size);
        ASSERT_NE(shell, nullptr);
    }
    void TearDown() override {
        velquist::themes::Theme::Instance()->setFollowSystem(true);
        velquist::i18n::Localizer::Current()->SetCulture("en-US");
        view.reset();
        shell.reset();
        ExpectNoQtWarnings::TearDown();
    }
    QQuickItem* Chooser(const char* card) {
        auto choosers = FindItems(Card(card), QStringLiteral("DashboardChooser"));
        return choosers.isEmpty() ? nullptr : choosers.first();
    }
    // Presses Tab until the chooser of that card has the keyboard focus; whether it came.
    bool TabTo(const char* card) {
        QQuickItem* chooser = Chooser(card);
        for (int i = 0; chooser != nullptr && i < 12 && !chooser->hasActiveFocus(); ++i) {
            QTest::keyClick(shell->Window(), Qt::Key_Tab);
        }
        return chooser != nullptr && chooser->hasActiveFocus();
    }
    // The part of the page the scroll view shows, in the window's coordinates.
    QRectF ShownPart() {
        QQuickItem* scroller = FindItems(view->Item(), QStringLiteral("DashboardScroller")).value(0);
        return scroller != nullptr ? scroller->mapRectToScene(QRectF(0, 0, scroller->width(), scroller->height()))
                                   : QRectF();
    }
    static QRectF SceneRect(QQuickItem* item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    QQuickItem* Card(const char* name) {
        auto items = FindItems(view->Item(), QString::fromLatin1(name));
        return items.isEmpty() ? nullptr : items.first();
    }
    QStringList Lines(const char* card) {
        QStringList lines;
        for (QQuickItem* line : FindItems(Card(card), QStringLiteral("DashboardField"))) {
            lines << line->property("text").toString();
        }
        return lines;
    }
    QString ChooserText(const char* card) {
        auto choosers = FindItems(Card(card), QStringLiteral("DashboardChooser"));
        return choosers.isEmpty() ? QString() : choosers.first()->property("displayText").toString();
    }
    QColor Colour(const char* card) { return Card(card)->property("color").value<QColor>(); }

    QQmlEngine engine;
    QQuickWindow window;
    std::shared_ptr<DashboardViewModel> vm;
    std::unique_ptr<velquist::views::DashboardView> view;
    std::unique_ptr<velquist::views::MainWindow> shell;
    QObject owner;
};

TEST_F(DashboardViewTest, BeforeTheInventoryEveryValueIsADashAndTheLoadingLayerShows) {
    velquist::i18n::Localizer::Current()->AttachEngine(engine);
    QPromise<SnapshotPtr> pending;
    pending.start();
    Open(EnvironmentWith([&] { return pending.future(); }));
    for (const char* card : {"CardOperatingSystem", "CardComputerSystem", "CardMemory", "CardCpu", "CardGpu",
                             "CardDisks", "CardAntivirus", "CardNetworkAdapter", "CardBattery"}) {
        ASSERT_NE(Card(card), nullptr) << card;
        for (const QString& line : Lines(card)) {
            EXPECT_TRUE(line.endsWith(QStringLiteral(" -"))) << card << ": " << line.toStdString();
        }
    }
    EXPECT_TRUE(Lines("CardAntivirus").isEmpty());
    EXPECT_EQ(ChooserText("CardCpu"), qtTrId("Dashboard.Common.Select"));
    EXPECT_TRUE(FindItems(view->Item(), QStringLiteral("DashboardLoading")).first()->isVisible());
    EXPECT_TRUE(
        FindItems(view->Item(), QStringLiteral("DashboardFooter")).first()->property("text").toString().isEmpty());
    // Nothing is known yet: the seven rated cards claim no rating (no status
    // colour, not the "meets requirements" tip) and say so in words, never
    // with a raw key; the two unrated cards keep their fixed colour.
    for (const char* card :
         {"CardOperatingSystem", "CardMemory", "CardCpu", "CardGpu", "CardDisks", "CardAntivirus", "CardBattery"}) {
        EXPECT_EQ(Colour(card), QColor("#FFFFFFFF")) << card;
        EXPECT_EQ(Card(card)->property("tip").toString(), QStringLiteral("No data")) << card;
    }
    EXPECT_EQ(Colour("CardComputerSystem"), QColor("#FFE3F6C5"));
    EXPECT_EQ(Colour("CardNetworkAdapter"), QColor("#FFE3F6C5"));
    ASSERT_TRUE(velquist::i18n::Localizer::Current()->SetCulture("zh-CN"));
    EXPECT_EQ(Card("CardCpu")->property("tip").toString(), QStringLiteral("暂无数据"));
    ASSERT_TRUE(velquist::i18n::Localizer::Current()->SetCulture("de-DE"));
    EXPECT_EQ(Card("CardCpu")->property("tip").toString(), QStringLiteral("Keine Daten"));
    ASSERT_TRUE(velquist::i18n::Localizer::Current()->SetCulture("en-US"));

    pending.addResult(SnapshotPtr());
    pending.finish();
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsLoading(); }));
    EXPECT_FALSE(FindItems(view->Item(), QStringLiteral("DashboardLoading")).first()->isVisible());
}

TEST_F(DashboardViewTest, ShowsTheSnapshotWithStatusColoursAndChoices) {
    SnapshotPtr s = Fixture();
    Add<hwm::AntivirusProductInfo>(s->AntivirusProducts(), {{"DisplayName", "Third AV"}});
    s->MarkRead(Part::Batteries, false);
    Open(EnvironmentWith([s] { return Ready(s); }));
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsLoading(); }));

    EXPECT_EQ(Colour("CardGpu"), QColor("#FFE3F6C5"));
    EXPECT_EQ(Colour("CardAntivirus"), QColor("#FFFEEECC"));
    EXPECT_EQ(Colour("CardComputerSystem"), QColor("#FFE3F6C5"));
    EXPECT_EQ(Colour("CardBattery"), QColor("#FFFFFFFF")); // unread: no rating colour
    EXPECT_EQ(Card("CardBattery")->property("tip").toString(), qtTrId("Dashboard.Empty"));
    EXPECT_TRUE(Card("CardAntivirus")->property("tip").toString().contains('\n'));
    EXPECT_FALSE(Card("CardGpu")->property("tip").toString().contains('\n'));

    EXPECT_EQ(ChooserText("CardGpu"), QStringLiteral("NVIDIA GeForce RTX 4070"));
    EXPECT_EQ(ChooserText("CardCpu"), QStringLiteral("AMD Ryzen 7 5800X 8-Core Processor"));
    EXPECT_EQ(ChooserText("CardNetworkAdapter"), qtTrId("Dashboard.Common.Select"));
    for (const QString& line : Lines("CardNetworkAdapter")) {
        EXPECT_TRUE(line.endsWith(QStringLiteral(" -"))) << line.toStdString();
    }
    const QStringList av = Lines("CardAntivirus");
    ASSERT_EQ(av.size(), 3);
    EXPECT_TRUE(av[0].endsWith(QStringLiteral("Other AV")));
    EXPECT_TRUE(av[2].endsWith(QStringLiteral("Third AV")));
    EXPECT_TRUE(Lines("CardOperatingSystem").first().endsWith(QStringLiteral("Windows 11 Pro")));
    EXPECT_TRUE(Lines("CardGpu").at(1).endsWith(
        QString::fromStdString(velquist::utils::Extensions::BytesToHuman(12 * GiB, 2))));
    EXPECT_FALSE(
        FindItems(view->Item(), QStringLiteral("DashboardFooter")).first()->property("text").toString().isEmpty());
    EXPECT_GE(Card("CardDisks")->width(), 400);

    // Picking another processor re-rates its card; the lines follow the choice.
    vm->SetSelectedCpu(s->Cpus()->ItemAt<hwm::CpuInfo>(1));
    EXPECT_EQ(Colour("CardCpu"), QColor("#FFFEEECC"));
    EXPECT_EQ(ChooserText("CardCpu"), QStringLiteral("AMD Ryzen 5 5600U with Radeon Graphics"));
    EXPECT_TRUE(Lines("CardCpu").first().endsWith(QStringLiteral("AMD Ryzen 5 5600U with Radeon Graphics")));
}

// In a small window and in Spanish, with the long "on AC power" battery text,
// every card stays inside the page and its lines wrap; the page scrolls.
TEST_F(DashboardViewTest, CardsStayInsideASmallPageInSpanish) {
    ASSERT_TRUE(velquist::i18n::Localizer::Current()->SetCulture("es-ES"));
    SnapshotPtr s = Fixture();
    Open(EnvironmentWith([s] { return Ready(s); }), QSize(560, 600)); // the page beside the sidebar at 800x600
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsLoading(); }));
    vm->SetSelectedBattery(s->Batterys()->ItemAt<hwm::BatteryInfo>(1)); // status 2: the longest text
    ASSERT_TRUE(WaitUntil([&] { return Lines("CardBattery").first().size() > 60; }));

    const qreal pageWidth = view->Item()->width();
    for (const char* card : {"CardOperatingSystem", "CardComputerSystem", "CardMemory", "CardCpu", "CardGpu",
                             "CardDisks", "CardAntivirus", "CardNetworkAdapter", "CardBattery"}) {
        QQuickItem* item = Card(card);
        ASSERT_NE(item, nullptr);
        const QRectF inPage = item->mapRectToItem(view->Item(), QRectF(0, 0, item->width(), item->height()));
        EXPECT_GE(inPage.left(), 0) << card;
        EXPECT_LE(inPage.right(), pageWidth) << card;
        for (QQuickItem* line : FindItems(item, QStringLiteral("DashboardField"))) {
            EXPECT_LE(line->width(), item->width()) << card;
        }
    }
    QQuickItem* battery = FindItems(Card("CardBattery"), QStringLiteral("DashboardField")).first();
    EXPECT_GT(battery->property("lineCount").toInt(), 1); // wrapped, not cut
    EXPECT_GT(Card("CardBattery")->height(), 0);
}

// The field lines keep their runs: label, separator, one-space runs, value.
TEST_F(DashboardViewTest, FieldLinesSpaceTheirRuns) {
    SnapshotPtr s = Fixture();
    Open(EnvironmentWith([s] { return Ready(s); }));
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsLoading(); }));
    const auto label = [](const char* key) { return qtTrId(key); };
    EXPECT_EQ(Lines("CardOperatingSystem").first(),
              label("Dashboard.Category.OperatingSystemName") + " :  Windows 11 Pro");
    EXPECT_EQ(Lines("CardCpu").at(2), label("Dashboard.Field.Cpu.Cores") + ":  0  /  " +
                                          label("Dashboard.Field.Cpu.LogicalProcessors") + " :  0");
    EXPECT_EQ(Lines("CardGpu").at(5), label("Dashboard.Field.Gpu.Resolution") + ":  0  x  0  /  " +
                                          label("Dashboard.Field.Gpu.RefreshRate") + " :  0");
}

// A chooser below the part of the page that shows comes into view as the
// keyboard reaches it (Tab) and as Space opens it after the page was scrolled
// away; its list then opens right under or over it, inside the window.
TEST_F(DashboardViewTest, AChooserTheKeyboardUsesComesIntoViewAndOpensItsListBesideIt) {
    SnapshotPtr s = Fixture();
    ASSERT_NO_FATAL_FAILURE(OpenInMainWindow(EnvironmentWith([s] { return Ready(s); }), QSize(480, 420)));
    QQuickItem* cpu = Chooser("CardCpu");
    ASSERT_NE(cpu, nullptr);
    ASSERT_FALSE(ShownPart().isEmpty());
    ASSERT_GT(SceneRect(cpu).top(), ShownPart().bottom()) << "the processor's chooser starts out of view";
    auto* flickable = FindItems(view->Item(), QStringLiteral("DashboardScroller"))
                          .value(0)
                          ->property("contentItem")
                          .value<QQuickItem*>();
    ASSERT_NE(flickable, nullptr);

    enum class Way { Tab, SpaceAfterScrollingAway };
    for (const Way way : {Way::Tab, Way::SpaceAfterScrollingAway}) {
        SCOPED_TRACE(way == Way::Tab ? "Tab" : "Space after scrolling away");
        if (way == Way::Tab) {
            ASSERT_TRUE(TabTo("CardCpu"));
            EXPECT_TRUE(ShownPart().contains(SceneRect(cpu)))
                << "chooser at " << SceneRect(cpu).top() << ".." << SceneRect(cpu).bottom() << ", page shows "
                << ShownPart().top() << ".." << ShownPart().bottom();
        } else {
            flickable->setProperty("contentY", 0);
            ASSERT_TRUE(cpu->hasActiveFocus());
            ASSERT_GT(SceneRect(cpu).top(), ShownPart().bottom());
        }
        QTest::keyClick(shell->Window(), Qt::Key_Space);
        auto* popup = cpu->property("popup").value<QObject*>();
        ASSERT_TRUE(WaitUntil([&] { return popup->property("opened").toBool(); }));
        ASSERT_TRUE(velquist::testsupport::AwaitFrames(shell->Window()));
        const QRectF field = SceneRect(cpu);
        EXPECT_TRUE(ShownPart().contains(field))
            << "chooser at " << field.top() << ".." << field.bottom() << ", page shows " << ShownPart().top() << ".."
            << ShownPart().bottom();
        const QRectF list = SceneRect(popup->property("contentItem").value<QQuickItem*>());
        const bool under = std::abs(list.top() - field.bottom()) <= 1;
        const bool over = std::abs(list.bottom() - field.top()) <= 1;
        EXPECT_TRUE(under || over) << "list at " << list.top() << ".." << list.bottom() << ", chooser at "
                                   << field.top() << ".." << field.bottom();
        EXPECT_EQ(list.left(), field.left());
        QTest::keyClick(shell->Window(), Qt::Key_Escape);
        ASSERT_TRUE(WaitUntil([&] { return !popup->property("visible").toBool(); }));
    }
}

// The focus that comes back to a chooser, from its window activated again or
// from a menu closed with Escape, leaves the page where the user scrolled it;
// Tab to the chooser still brings it into view.
TEST_F(DashboardViewTest, ThePageStaysWhereTheUserScrolledItWhenTheFocusComesBack) {
    SnapshotPtr s = Fixture();
    ASSERT_NO_FATAL_FAILURE(OpenInMainWindow(EnvironmentWith([s] { return Ready(s); }), QSize(480, 420)));
    QQuickWindow* shellWindow = shell->Window();
    QQuickItem* cpu = Chooser("CardCpu");
    ASSERT_NE(cpu, nullptr);
    auto* flickable = FindItems(view->Item(), QStringLiteral("DashboardScroller"))
                          .value(0)
                          ->property("contentItem")
                          .value<QQuickItem*>();
    ASSERT_NE(flickable, nullptr);
    ASSERT_TRUE(TabTo("CardCpu"));
    ASSERT_TRUE(ShownPart().contains(SceneRect(cpu)));

    QQmlComponent menuComponent(&engine);
    menuComponent.setData("import Velquist\nThemedMenu { ThemedMenuItem { text: \"One\" } }",
                          QUrl(QStringLiteral("qrc:/FocusTakingMenu.qml")));
    std::unique_ptr<QObject> menu(menuComponent.create());
    ASSERT_NE(menu, nullptr) << menuComponent.errorString().toStdString();
    menu->setParent(shellWindow->contentItem());
    menu->setProperty("parent", QVariant::fromValue(shellWindow->contentItem()));

    enum class Away { AnotherWindow, AMenuClosedWithEscape };
    for (const Away away : {Away::AnotherWindow, Away::AMenuClosedWithEscape}) {
        SCOPED_TRACE(away == Away::AnotherWindow ? "another window" : "a menu closed with Escape");
        // Scrolled away from the chooser, which keeps the focus.
        flickable->setProperty("contentY", 0);
        ASSERT_TRUE(cpu->hasActiveFocus());
        ASSERT_FALSE(ShownPart().intersects(SceneRect(cpu)));
        if (away == Away::AnotherWindow) {
            QQuickWindow other;
            other.resize(200, 100);
            other.show();
            other.requestActivate();
            ASSERT_TRUE(WaitUntil([&] { return QGuiApplication::focusWindow() == &other; }));
            ASSERT_FALSE(cpu->hasActiveFocus());
            other.close();
            shellWindow->requestActivate();
        } else {
            QMetaObject::invokeMethod(menu.get(), "open");
            ASSERT_TRUE(WaitUntil([&] { return menu->property("opened").toBool(); }));
            ASSERT_FALSE(cpu->hasActiveFocus());
            QTest::keyClick(shellWindow, Qt::Key_Escape);
            ASSERT_TRUE(WaitUntil([&] { return !menu->property("visible").toBool(); }));
        }
        ASSERT_TRUE(WaitUntil([&] { return QGuiApplication::focusWindow() == shellWindow && cpu->hasActiveFocus(); }));
        ASSERT_TRUE(velquist::testsupport::AwaitFrames(shellWindow));
        EXPECT_EQ(flickable->property("contentY").toReal(), 0) << "the page moved back to the chooser";
    }

    // Shift+Tab and Tab: the keyboard comes back to the chooser, which comes into view.
    QTest::keyClick(shellWindow, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_FALSE(cpu->hasActiveFocus());
    flickable->setProperty("contentY", 0);
    QTest::keyClick(shellWindow, Qt::Key_Tab);
    ASSERT_TRUE(cpu->hasActiveFocus());
    EXPECT_TRUE(ShownPart().contains(SceneRect(cpu)))
        << "chooser at " << SceneRect(cpu).top() << ".." << SceneRect(cpu).bottom() << ", page shows "
        << ShownPart().top() << ".." << ShownPart().bottom();
}

// Opened with Space and moved with the arrow keys, a chooser's list shows the
// row under the arrow keys apart from the list and the current choice in bold,
// readable in every theme variant.
TEST_F(DashboardViewTest, AChoosersListShowsTheArrowKeysRowAndTheChoiceInEveryTheme) {
    SnapshotPtr s = Fixture();
    ASSERT_NO_FATAL_FAILURE(OpenInMainWindow(EnvironmentWith([s] { return Ready(s); }), QSize(800, 600)));
    for (const char* card : {"CardCpu", "CardGpu"}) {
        SCOPED_TRACE(card);
        ASSERT_TRUE(TabTo(card));
        QQuickItem* chooser = Chooser(card);
        ASSERT_EQ(chooser->property("count").toInt(), 2);
        ASSERT_TRUE(velquist::testsupport::OpenAndMoveTheArrowKeys(shell->Window(), chooser));
        EXPECT_NE(chooser->property("highlightedIndex").toInt(), chooser->property("currentIndex").toInt());
        for (const std::string& problem : velquist::testsupport::OpenListProblems(chooser)) {
            ADD_FAILURE() << problem;
        }
        QTest::keyClick(shell->Window(), Qt::Key_Escape);
        auto* popup = chooser->property("popup").value<QObject*>();
        ASSERT_TRUE(WaitUntil([&] { return !popup->property("visible").toBool(); }));
    }
}

// A chooser reached with Tab shows the keyboard focus with a wider edge, as
// the other drop-downs of the window do, that stands at least 3:1 against its
// unfocused edge on the light cards in every theme variant, measured in the
// pixels along its top edge; without the focus it keeps its field's own edge.
TEST_F(DashboardViewTest, AChoosersFocusEdgeStandsOutOnTheLightCardsInEveryTheme) {
    SnapshotPtr s = Fixture();
    ASSERT_NO_FATAL_FAILURE(OpenInMainWindow(EnvironmentWith([s] { return Ready(s); }), QSize(1280, 800)));
    QQuickWindow* shellWindow = shell->Window();
    QQmlComponent component(&engine);
    component.setData("import Velquist\nThemedComboBox { model: 2 }", QUrl(QStringLiteral("qrc:/OtherDropDown.qml")));
    std::unique_ptr<QObject> created(component.create());
    auto* other = qobject_cast<QQuickItem*>(created.get());
    ASSERT_NE(other, nullptr) << component.errorString().toStdString();
    other->setParentItem(shell->MainContent());
    other->setPosition(QPointF(1000, 760));
    auto edgeWidth = [](QQuickItem* comboBox) {
        auto* background = comboBox->property("background").value<QQuickItem*>();
        return background->property("border").value<QObject*>()->property("width").toReal();
    };
    // On a green and a yellow card, and on the rest (the battery card).
    vm->SetSelectedCpu(s->Cpus()->ItemAt<hwm::CpuInfo>(1));
    ASSERT_EQ(Colour("CardCpu"), QColor("#FFFEEECC"));
    ASSERT_EQ(Colour("CardGpu"), QColor("#FFE3F6C5"));

    for (const QString& variant : velquist::themes::Theme::VariantKeys()) {
        SCOPED_TRACE(variant.toStdString());
        velquist::themes::Theme::Instance()->requestVariant(variant);
        for (const char* card : {"CardGpu", "CardCpu", "CardBattery"}) {
            SCOPED_TRACE(card);
            QQuickItem* chooser = Chooser(card);
            ASSERT_NE(chooser, nullptr);
            other->forceActiveFocus(Qt::TabFocusReason);
            const qreal othersFocusEdge = edgeWidth(other);
            ASSERT_TRUE(TabTo(card));
            ASSERT_TRUE(chooser->property("visualFocus").toBool());
            EXPECT_EQ(edgeWidth(chooser), othersFocusEdge) << "as wide as the other drop-downs' focus edge";
            const auto focused = velquist::testsupport::TopEdgeColours(shellWindow, chooser);
            // The page stays where Tab scrolled it.
            other->forceActiveFocus(Qt::TabFocusReason);
            ASSERT_TRUE(other->property("visualFocus").toBool());
            EXPECT_FALSE(chooser->property("visualFocus").toBool());
            EXPECT_EQ(edgeWidth(chooser), 1);
            const auto unfocused = velquist::testsupport::TopEdgeColours(shellWindow, chooser);
            ASSERT_FALSE(focused.empty());
            ASSERT_EQ(focused.size(), unfocused.size());
            double least = 21;
            std::string at;
            for (std::size_t x = 0; x < focused.size(); ++x) {
                const double ratio = velquist::testsupport::ContrastRatio(focused[x], unfocused[x]);
                if (ratio < least) {
                    least = ratio;
                    at = focused[x].name().toStdString() + " against " + unfocused[x].name().toStdString();
                }
            }
            EXPECT_GE(least, 3.0) << "focus edge " << at;
        }
    }
}

} // namespace

namespace {

TEST(DashboardRefreshTimeTest, ShortDateAndLongTimeWithSeconds) {
    const QDateTime at(QDate(2026, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(DashboardViewModel::RefreshTimeText(at, QLocale(QStringLiteral("en_US"))), "3/5/26 2:07:09 PM");
    EXPECT_EQ(DashboardViewModel::RefreshTimeText(at, QLocale(QStringLiteral("de_DE"))), "05.03.26 14:07:09");
    EXPECT_TRUE(DashboardViewModel::RefreshTimeText(at, QLocale(QStringLiteral("zh_CN"))).contains("14:07:09"));
}

} // namespace
