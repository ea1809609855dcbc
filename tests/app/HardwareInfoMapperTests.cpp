// The inventory as the UI thread builds it, with a scripted reader back end.
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "FakeHardware.h"
#include "velquist/hardware/HardwareInfo.h"
#include "Models/Hardware/HardwareInfoMapper.h"

using namespace velquist::hardware;
namespace hwm = velquist::models::hardware;
using ::testing::InSequence;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::Throw;
using velquist::testsupport::WaitUntil;

namespace {

std::shared_ptr<OS> Os(const std::string& name, int build) {
    auto os = std::make_shared<OS>();
    os->Name = name;
    os->VersionString = "10.0." + std::to_string(build);
    os->Version = {10, 0, build, -1};
    return os;
}

VideoController Gpu(const std::string& name, std::uint64_t ram) {
    VideoController v;
    v.Name = name;
    v.AdapterRAM = ram;
    v.DriverVersion = "31.0.15.3623";
    v.CurrentHorizontalResolution = 2560;
    v.CurrentVerticalResolution = 1440;
    v.CurrentRefreshRate = 144;
    return v;
}

Drive DriveWith(std::vector<std::string> names) {
    Partition p;
    for (const auto& name : names) {
        Volume v;
        v.Name = name;
        v.FileSystem = "NTFS";
        v.Size = 512ull << 30;
        v.FreeSpace = 100ull << 30;
        p.VolumeList.push_back(v);
    }
    Drive d;
    d.PartitionList.push_back(p);
    return d;
}

// Every read answers with one plausible record.
void AnswerEverything(NiceMock<velquist::testsupport::FakeBackEnd>& b) {
    ON_CALL(b, GetOperatingSystem()).WillByDefault(Return(Os("Windows 11 Pro", 22631)));
    ON_CALL(b, GetVideoControllerList())
        .WillByDefault(Return(std::vector<VideoController>{Gpu("RTX 4070", 12ull << 30)}));
    ON_CALL(b, CheckLaptop()).WillByDefault(Return(true));
    NetworkAdapter adapter;
    adapter.Name = "Ethernet";
    adapter.DriverVersion = "1.2.3";
    ON_CALL(b, GetNetworkAdapterList).WillByDefault(Return(std::vector<NetworkAdapter>{adapter}));
    CPU cpu;
    cpu.Name = "Processor X";
    cpu.NumberOfCores = 8;
    cpu.MaxClockSpeed = 3600;
    cpu.PercentProcessorTime = 7;
    ON_CALL(b, GetCpuList).WillByDefault(Return(std::vector<CPU>{cpu}));
    ON_CALL(b, GetMemoryList()).WillByDefault(Return(std::vector<Memory>(2)));
    auto status = std::make_shared<MemoryStatus>();
    status->TotalPhysical = 16ull << 30;
    status->AvailablePhysical = 9ull << 30;
    ON_CALL(b, GetMemoryStatus()).WillByDefault(Return(status));
    ON_CALL(b, GetDriveList()).WillByDefault(Return(std::vector<Drive>{DriveWith({"D:"}), DriveWith({"C:", ""})}));
    Battery battery;
    battery.BatteryStatus = 2;
    battery.EstimatedChargeRemaining = 87;
    battery.DesignCapacity = 50000;
    ON_CALL(b, GetBatteryList()).WillByDefault(Return(std::vector<Battery>{battery}));
    ComputerSystem system;
    system.Name = "DESK-01";
    system.Vendor = "Maker";
    system.UUID = "0000-1111";
    ON_CALL(b, GetComputerSystemList()).WillByDefault(Return(std::vector<ComputerSystem>{system}));
    velquist::hardware::Components::AntivirusProduct defender, other;
    defender.DisplayName = "Windows Defender";
    other.DisplayName = "Other AV";
    ON_CALL(b, GetAntivirusProductList())
        .WillByDefault(Return(std::vector<velquist::hardware::Components::AntivirusProduct>{defender, other}));
}

template <class T>
bool Finish(QFuture<T>& future) {
    return WaitUntil([&] { return future.isFinished(); });
}

class HardwareInfoMapperTest : public velquist::testsupport::ExpectNoQtWarnings {
protected:
    NiceMock<velquist::testsupport::FakeBackEnd>& UseFake() {
        auto backEnd = std::make_unique<NiceMock<velquist::testsupport::FakeBackEnd>>();
        auto& ref = *backEnd;
        AnswerEverything(ref);
        hwm::HardwareInfoMapper::UseHardware(std::make_unique<HardwareInfo>(std::move(backEnd)));
        return ref;
    }
    // Later tests start dashboards of their own; they must not reach this test's reader.
    void TearDown() override {
        velquist::testsupport::InstallQuietHardware();
        ExpectNoQtWarnings::TearDown();
    }
};

TEST_F(HardwareInfoMapperTest, ReadsInOrderAndMapsEveryRecordOnTheUiThread) {
    auto& b = UseFake();
    {
        InSequence order;
        EXPECT_CALL(b, GetOperatingSystem());
        EXPECT_CALL(b, GetVideoControllerList());
        EXPECT_CALL(b, CheckLaptop());
        EXPECT_CALL(b, GetNetworkAdapterList(false, true, 0));
        EXPECT_CALL(b, GetCpuList(true, 500, true));
        EXPECT_CALL(b, GetMemoryList());
        EXPECT_CALL(b, GetMemoryStatus());
        EXPECT_CALL(b, GetDriveList());
        EXPECT_CALL(b, GetBatteryList());
        EXPECT_CALL(b, GetComputerSystemList());
        EXPECT_CALL(b, GetAntivirusProductList());
    }
    auto future = hwm::HardwareInfoMapper::CreateSnapshotAsync();
    ASSERT_TRUE(Finish(future));
    auto s = future.result();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s, hwm::HardwareInfoMapper::CurrentSnapshot());
    EXPECT_EQ(s->thread(), QCoreApplication::instance()->thread());
    EXPECT_TRUE(s->IsGpuInfoLoaded());
    EXPECT_TRUE(s->IsNetworkInfoLoaded());
    EXPECT_TRUE(s->IsHardwareInfoLoaded());
    EXPECT_TRUE(s->IsLaptop());

    ASSERT_NE(s->OS(), nullptr);
    EXPECT_EQ(s->OS()->Name(), "Windows 11 Pro");
    EXPECT_TRUE(s->OS()->IsWin11());
    ASSERT_NE(s->Memory(), nullptr);
    EXPECT_EQ(s->Memory()->TotalPhysical(), 16ull << 30);
    EXPECT_EQ(s->Memory()->AvailablePhysical(), 9ull << 30);

    ASSERT_EQ(s->Gpus()->Count(), 1);
    auto* gpu = s->Gpus()->ItemAt<hwm::GpuInfo>(0);
    EXPECT_EQ(gpu->Name(), "RTX 4070");
    EXPECT_EQ(gpu->AdapterRAM(), 12ull << 30);
    EXPECT_EQ(gpu->DriverVersion(), "31.0.15.3623");
    EXPECT_EQ(gpu->property("CurrentRefreshRate").toUInt(), 144u);

    ASSERT_EQ(s->Cpus()->Count(), 1);
    auto* cpu = s->Cpus()->ItemAt<hwm::CpuInfo>(0);
    EXPECT_EQ(cpu->Name(), "Processor X");
    EXPECT_EQ(cpu->MaxClockSpeed(), 3600u);
    EXPECT_EQ(cpu->property("PercentProcessorTime").toULongLong(), 7u);
    EXPECT_EQ(cpu->MultithreadRating(), 0);

    // The named volumes of every drive, by name; the blank one is not listed.
    ASSERT_EQ(s->Volumes()->Count(), 2);
    EXPECT_EQ(s->Volumes()->ItemAt<hwm::VolumeInfo>(0)->Name(), "C:");
    EXPECT_EQ(s->Volumes()->ItemAt<hwm::VolumeInfo>(1)->Name(), "D:");
    EXPECT_EQ(s->Volumes()->ItemAt<hwm::VolumeInfo>(0)->Size(), 512ull << 30);

    ASSERT_EQ(s->Batterys()->Count(), 1);
    EXPECT_EQ(s->Batterys()->ItemAt<hwm::BatteryInfo>(0)->BatteryStatus(), 2);
    EXPECT_EQ(s->Batterys()->at(0)->property("EstimatedChargeRemaining").toUInt(), 87u);
    ASSERT_EQ(s->ComputerSystems()->Count(), 1);
    EXPECT_EQ(s->ComputerSystems()->ItemAt<hwm::ComputerSystemInfo>(0)->Vendor(), "Maker");
    EXPECT_EQ(s->ComputerSystems()->at(0)->property("UUID").toString(), "0000-1111");
    ASSERT_EQ(s->AntivirusProducts()->Count(), 2);
    EXPECT_EQ(s->AntivirusProducts()->ItemAt<hwm::AntivirusProductInfo>(1)->DisplayName(), "Other AV");
    ASSERT_EQ(s->NetworkAdapterInfos()->Count(), 1);
    EXPECT_EQ(s->NetworkAdapterInfos()->ItemAt<hwm::NetworkAdapterInfo>(0)->Name(), "Ethernet");

    EXPECT_EQ(hwm::HardwareInfoMapper::Hardware().MemoryList().size(), 2u);
}

// While the reader is held inside the network step, the first stage is already
// on the UI thread: its members are in place and only its flag is set.
TEST_F(HardwareInfoMapperTest, PublishesTheFirstStageBeforeTheRestIsRead) {
    auto& b = UseFake();
    std::promise<void> release;
    auto released = release.get_future().share();
    EXPECT_CALL(b, GetNetworkAdapterList).WillOnce([released](bool, bool, int) {
        released.wait();
        return std::vector<NetworkAdapter>(1);
    });
    auto before = hwm::HardwareInfoMapper::CurrentSnapshot();
    auto future = hwm::HardwareInfoMapper::CreateSnapshotAsync();
    EXPECT_FALSE(future.isFinished());
    const bool published = WaitUntil([&] {
        auto s = hwm::HardwareInfoMapper::CurrentSnapshot();
        return s != nullptr && s != before && s->IsGpuInfoLoaded();
    });
    auto s = hwm::HardwareInfoMapper::CurrentSnapshot();
    if (published) {
        EXPECT_EQ(s->Gpus()->Count(), 1);
        ASSERT_NE(s->OS(), nullptr);
        EXPECT_FALSE(s->IsNetworkInfoLoaded());
        EXPECT_FALSE(s->IsHardwareInfoLoaded());
        EXPECT_EQ(s->NetworkAdapterInfos()->Count(), 0);
        EXPECT_EQ(s->Memory(), nullptr);
        EXPECT_FALSE(future.isFinished());
    }
    release.set_value();
    ASSERT_TRUE(published);
    ASSERT_TRUE(Finish(future));
    EXPECT_EQ(future.result(), s);
    EXPECT_EQ(s->NetworkAdapterInfos()->Count(), 1);
    EXPECT_TRUE(s->IsHardwareInfoLoaded());
}

// A stage that fails while the UI thread applies it (here a listener of the
// snapshot throws) is logged with its text and still counts as loaded: the
// pages waiting for it go on.
struct ListenerCase {
    const char* name;
    void (hwm::HardwareInfoSnapshot::*signal)();
    const char* failure;
};

class HardwareInfoMapperListenerTest : public HardwareInfoMapperTest,
                                       public ::testing::WithParamInterface<ListenerCase> {};

TEST_P(HardwareInfoMapperListenerTest, AFailingStageStillSettlesItsWaiters) {
    const ListenerCase& c = GetParam();
    const auto mark = velquist::testsupport::MarkLog();
    auto& b = UseFake();
    // The last stage is held back until the listener is in place.
    std::promise<void> release;
    auto released = release.get_future().share();
    EXPECT_CALL(b, GetCpuList).WillOnce([released](bool, bool, int) {
        released.wait();
        return std::vector<CPU>(1);
    });
    auto before = hwm::HardwareInfoMapper::CurrentSnapshot();
    auto future = hwm::HardwareInfoMapper::CreateSnapshotAsync();
    const bool published = WaitUntil([&] {
        auto s = hwm::HardwareInfoMapper::CurrentSnapshot();
        return s != nullptr && s != before && s->IsGpuInfoLoaded();
    });
    auto s = hwm::HardwareInfoMapper::CurrentSnapshot();
    QMetaObject::Connection listener;
    if (published) {
        listener =
            QObject::connect(s.get(), c.signal, s.get(), [failure = c.failure] { throw std::runtime_error(failure); });
    }
    auto waiting = hwm::HardwareInfoMapper::WhenLoaded(hwm::HardwareInfoSnapshot::Stage::HardwareInfo);
    release.set_value();
    ASSERT_TRUE(published);
    ASSERT_TRUE(Finish(waiting)) << "a page waiting for the stage would wait forever";
    EXPECT_EQ(waiting.result(), s);
    ASSERT_TRUE(Finish(future));
    EXPECT_TRUE(s->IsHardwareInfoLoaded());
    EXPECT_EQ(mark.ErrorLines(c.failure), 1u);
    QObject::disconnect(listener);
}

INSTANTIATE_TEST_SUITE_P(OnTheLastStage, HardwareInfoMapperListenerTest,
                         ::testing::Values(ListenerCase{"OfAMember", &hwm::HardwareInfoSnapshot::VolumesChanged,
                                                        "a listener of the volumes failed"},
                                           ListenerCase{"OfTheFlag",
                                                        &hwm::HardwareInfoSnapshot::IsHardwareInfoLoadedChanged,
                                                        "a listener of the hardware flag failed"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A failure at one step leaves out only what that step reads; every flag is
// still set, so the pages waiting on them go on. The log line of the failed
// stage is the only record of why: it names the step and carries its error.
struct FailureCase {
    const char* name;
    void (*inject)(NiceMock<velquist::testsupport::FakeBackEnd>&);
    bool hasOs;
    int gpus;
    int adapters;
    int cpus;
    bool hasMemory;
    int antivirusProducts;
    const char* logged;
};

class HardwareInfoMapperFailureTest : public HardwareInfoMapperTest,
                                      public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HardwareInfoMapperFailureTest, SetsEveryFlagAndKeepsTheOtherParts) {
    const FailureCase& c = GetParam();
    auto& b = UseFake();
    c.inject(b);
    const auto mark = velquist::testsupport::MarkLog();
    auto future = hwm::HardwareInfoMapper::CreateSnapshotAsync();
    ASSERT_TRUE(Finish(future));
    const std::string added = mark.Text();
    EXPECT_EQ(velquist::testsupport::Count(added, std::string(" Error ") + c.logged + " \r\n"), 1u) << added;
    EXPECT_EQ(added.find("{}"), std::string::npos) << added;
    auto s = future.result();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->IsGpuInfoLoaded());
    EXPECT_TRUE(s->IsNetworkInfoLoaded());
    EXPECT_TRUE(s->IsHardwareInfoLoaded());
    EXPECT_EQ(s->OS() != nullptr, c.hasOs);
    EXPECT_EQ(s->Gpus()->Count(), c.gpus);
    EXPECT_EQ(s->NetworkAdapterInfos()->Count(), c.adapters);
    EXPECT_EQ(s->Cpus()->Count(), c.cpus);
    EXPECT_EQ(s->Memory() != nullptr, c.hasMemory);
    EXPECT_EQ(s->AntivirusProducts()->Count(), c.antivirusProducts);
}

INSTANTIATE_TEST_SUITE_P(
    EachStage, HardwareInfoMapperFailureTest,
    ::testing::Values(
        FailureCase{"VideoControllers",
                    [](NiceMock<velquist::testsupport::FakeBackEnd>& b) {
                        ON_CALL(b, GetVideoControllerList()).WillByDefault(Throw(std::runtime_error("wmi down")));
                    },
                    true, 0, 1, 1, true, 2,
                    "Reading the operating system and graphics adapters failed: RefreshVideoControllerList: wmi down"},
        FailureCase{"NetworkAdapters",
                    [](NiceMock<velquist::testsupport::FakeBackEnd>& b) {
                        ON_CALL(b, GetNetworkAdapterList).WillByDefault(Throw(std::runtime_error("no adapters")));
                    },
                    true, 1, 0, 1, true, 2,
                    "Reading the network adapters failed: RefreshNetworkAdapterList: no adapters"},
        FailureCase{"Cpus",
                    [](NiceMock<velquist::testsupport::FakeBackEnd>& b) {
                        ON_CALL(b, GetCpuList).WillByDefault(Throw(std::runtime_error("no cpu")));
                    },
                    true, 1, 1, 0, true, 2, "Reading the hardware failed: RefreshCPUList: no cpu"},
        FailureCase{"AntivirusProducts",
                    [](NiceMock<velquist::testsupport::FakeBackEnd>& b) {
                        ON_CALL(b, GetAntivirusProductList()).WillByDefault(Throw(std::runtime_error("no wsc")));
                    },
                    true, 1, 1, 1, true, 0, "Reading the hardware failed: RefreshAntivirusProductList: no wsc"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HardwareInfoMapperTest, RefreshRefillsTheSameGpuListWithNewRecords) {
    auto& b = UseFake();
    auto first = hwm::HardwareInfoMapper::CreateSnapshotAsync();
    ASSERT_TRUE(Finish(first));
    auto s = first.result();
    velquist::models::ObjectListModel* list = s->Gpus();
    QPointer<QObject> old = list->at(0);

    EXPECT_CALL(b, GetVideoControllerList())
        .WillOnce(Return(std::vector<VideoController>{Gpu("New A", 1), Gpu("New B", 2)}));
    auto refresh = hwm::HardwareInfoMapper::RefreshVideoControllerListAsync();
    ASSERT_TRUE(Finish(refresh));
    EXPECT_TRUE(refresh.result());
    EXPECT_EQ(hwm::HardwareInfoMapper::CurrentSnapshot(), s);
    EXPECT_EQ(s->Gpus(), list);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->ItemAt<hwm::GpuInfo>(0)->Name(), "New A");
    EXPECT_EQ(list->ItemAt<hwm::GpuInfo>(1)->Name(), "New B");
    EXPECT_NE(list->at(0), old.data());
    EXPECT_TRUE(s->IsGpuInfoLoaded());
}

// Before any inventory the refill makes an empty snapshot of its own: only the
// adapters and their flag are filled.
TEST_F(HardwareInfoMapperTest, RefreshBeforeAnyInventoryMakesASnapshotWithOnlyTheAdapters) {
    UseFake();
    hwm::HardwareInfoMapper::SetCurrentSnapshot(nullptr);
    auto refresh = hwm::HardwareInfoMapper::RefreshVideoControllerListAsync();
    ASSERT_TRUE(Finish(refresh));
    EXPECT_TRUE(refresh.result());
    auto s = hwm::HardwareInfoMapper::CurrentSnapshot();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->IsGpuInfoLoaded());
    EXPECT_EQ(s->Gpus()->Count(), 1);
    EXPECT_EQ(s->OS(), nullptr);
    EXPECT_FALSE(s->IsLaptop());
    EXPECT_FALSE(s->IsNetworkInfoLoaded());
    EXPECT_FALSE(s->IsHardwareInfoLoaded());
    ASSERT_NE(s->GpuData(), nullptr);
    EXPECT_EQ(s->GpuData()->Gpus.size(), 1u);
}

TEST_F(HardwareInfoMapperTest, RefreshThatFailsAnswersFalseAndKeepsTheList) {
    auto& b = UseFake();
    auto first = hwm::HardwareInfoMapper::CreateSnapshotAsync();
    ASSERT_TRUE(Finish(first));
    auto s = first.result();
    EXPECT_CALL(b, GetVideoControllerList()).WillOnce(Throw(std::runtime_error("wmi down")));
    auto refresh = hwm::HardwareInfoMapper::RefreshVideoControllerListAsync();
    ASSERT_TRUE(Finish(refresh));
    EXPECT_FALSE(refresh.result());
    ASSERT_EQ(s->Gpus()->Count(), 1);
    EXPECT_EQ(s->Gpus()->ItemAt<hwm::GpuInfo>(0)->Name(), "RTX 4070");
}

// A refill that fails on the UI thread (a listener of the list throws) answers
// false, and the snapshot still gets its flag: the pages waiting for it go on.
TEST_F(HardwareInfoMapperTest, RefreshThatFailsOnTheUiThreadStillSettlesTheWaiters) {
    const auto mark = velquist::testsupport::MarkLog();
    UseFake();
    const auto s = hwm::HardwareInfoSnapshot::Create();
    hwm::HardwareInfoMapper::SetCurrentSnapshot(s);
    auto waiting = hwm::HardwareInfoMapper::WhenLoaded(hwm::HardwareInfoSnapshot::Stage::GpuInfo);
    const QMetaObject::Connection listener =
        QObject::connect(s->Gpus(), &QAbstractItemModel::rowsInserted, s.get(),
                         [] { throw std::runtime_error("a listener of the refilled adapters failed"); });
    auto refresh = hwm::HardwareInfoMapper::RefreshVideoControllerListAsync();
    ASSERT_TRUE(Finish(refresh));
    EXPECT_FALSE(refresh.result());
    ASSERT_TRUE(Finish(waiting)) << "a page waiting for the adapters would wait forever";
    EXPECT_EQ(waiting.result(), s);
    EXPECT_EQ(mark.ErrorLines("a listener of the refilled adapters failed"), 1u);
    QObject::disconnect(listener);
}

} // namespace
