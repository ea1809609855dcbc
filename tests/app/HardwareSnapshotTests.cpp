// The snapshot's observable records: every member mapped from the reader's
// record, change notices, and the snapshot shared with worker threads.
#include <atomic>
#include <chrono>
#include <memory>
#include <stop_token>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>

#include "AppTestSupport.h"
#include "FakeHardware.h"
#include "velquist/hardware/HardwareInfo.h"
#include "Models/Hardware/HardwareInfoMapper.h"
#include "Models/ScannerClientInfo.h"
#include "Threading/Background.h"

using namespace velquist::hardware;
namespace hwm = velquist::models::hardware;
using M = hwm::HardwareInfoMapper;
using velquist::testsupport::WaitUntil;

namespace {

constexpr std::uint64_t GiB = 1ull << 30;

// Records every notice an observable object raises, in order.
class NoticeLog {
public:
    explicit NoticeLog(velquist::models::ObservableObject& object) {
        QObject::connect(&object, &velquist::models::ObservableObject::propertyChanging, &_context,
                         [this](const QString& name) { entries << "changing " + name; });
        QObject::connect(&object, &velquist::models::ObservableObject::propertyChanged, &_context,
                         [this](const QString& name) { entries << "changed " + name; });
    }
    QStringList entries;

private:
    QObject _context;
};

TEST(HardwareMappingTest, OperatingSystemMemoryAndProcessor) {
    std::unique_ptr<hwm::OperatingSystemInfo> os(M::MapOperatingSystem({"Windows 11 Pro", "10.0.22631", true}));
    EXPECT_EQ(os->Name(), "Windows 11 Pro");
    EXPECT_EQ(os->Version(), "10.0.22631");
    EXPECT_TRUE(os->IsWin11());

    const MemoryStatus status{1, 2, 3, 4, 5, 6, 7};
    std::unique_ptr<hwm::MemoryInfo> memory(M::MapMemory(status));
    EXPECT_EQ((std::vector<quint64>{memory->TotalPhysical(), memory->AvailablePhysical(), memory->TotalPageFile(),
                                    memory->AvailablePageFile(), memory->TotalVirtual(), memory->AvailableVirtual(),
                                    memory->AvailableExtendedVirtual()}),
              (std::vector<quint64>{1, 2, 3, 4, 5, 6, 7}));

    CPU c;
    c.Caption = "Intel64 Family 6";
    c.CurrentClockSpeed = 3200;
    c.Description = "desc";
    c.L1InstructionCacheSize = 32768;
    c.L1DataCacheSize = 49152;
    c.L2CacheSize = 1310720;
    c.L3CacheSize = 25165824;
    c.Manufacturer = "GenuineIntel";
    c.MaxClockSpeed = 3600;
    c.Name = "13th Gen Intel(R) Core(TM) i7-13700";
    c.NumberOfCores = 16;
    c.NumberOfLogicalProcessors = 24;
    c.ProcessorId = "BFEBFBFF000B0671";
    c.SecondLevelAddressTranslationExtensions = true;
    c.SocketDesignation = "LGA1700";
    c.VirtualizationFirmwareEnabled = true;
    c.VMMonitorModeExtensions = true;
    c.PercentProcessorTime = 12;
    c.CpuCoreList = {{"0,0", 10}, {"0,1", 14}};
    std::unique_ptr<hwm::CpuInfo> cpu(M::MapCpu(c));
    EXPECT_EQ(cpu->Caption(), "Intel64 Family 6");
    EXPECT_EQ(cpu->CurrentClockSpeed(), 3200u);
    EXPECT_EQ(cpu->Description(), "desc");
    EXPECT_EQ(cpu->L1InstructionCacheSize(), 32768u);
    EXPECT_EQ(cpu->L1DataCacheSize(), 49152u);
    EXPECT_EQ(cpu->L2CacheSize(), 1310720u);
    EXPECT_EQ(cpu->L3CacheSize(), 25165824u);
    EXPECT_EQ(cpu->Manufacturer(), "GenuineIntel");
    EXPECT_EQ(cpu->MaxClockSpeed(), 3600u);
    EXPECT_EQ(cpu->Name(), "13th Gen Intel(R) Core(TM) i7-13700");
    EXPECT_EQ(cpu->NumberOfCores(), 16u);
    EXPECT_EQ(cpu->NumberOfLogicalProcessors(), 24u);
    EXPECT_EQ(cpu->ProcessorId(), "BFEBFBFF000B0671");
    EXPECT_TRUE(cpu->SecondLevelAddressTranslationExtensions());
    EXPECT_EQ(cpu->SocketDesignation(), "LGA1700");
    EXPECT_TRUE(cpu->VirtualizationFirmwareEnabled());
    EXPECT_TRUE(cpu->VMMonitorModeExtensions());
    EXPECT_EQ(cpu->PercentProcessorTime(), 12u);
    EXPECT_EQ(cpu->MultithreadRating(), 0);
    ASSERT_EQ(cpu->CpuCoreList()->Count(), 2);
    EXPECT_EQ(cpu->CpuCoreList()->ItemAt<hwm::CpuCoreInfo>(1)->Name(), "0,1");
    EXPECT_EQ(cpu->CpuCoreList()->ItemAt<hwm::CpuCoreInfo>(1)->PercentProcessorTime(), 14u);
}

TEST(HardwareMappingTest, GraphicsAdapterAbove4GiB) {
    VideoController v;
    v.AdapterRAM = 24 * GiB;
    v.Caption = "NVIDIA GeForce RTX 4090";
    v.CurrentBitsPerPixel = 32;
    v.CurrentHorizontalResolution = 3840;
    v.CurrentNumberOfColors = 4294967296ull;
    v.CurrentRefreshRate = 120;
    v.CurrentVerticalResolution = 2160;
    v.Description = "adapter";
    v.DriverDate = "20240101000000.000000-000";
    v.DriverVersion = "32.0.15.6094";
    v.Manufacturer = "NVIDIA";
    v.MaxRefreshRate = 240;
    v.MinRefreshRate = 23;
    v.Name = "NVIDIA GeForce RTX 4090";
    v.VideoModeDescription = "3840 x 2160 x 4294967296 colors";
    v.VideoProcessor = "NVIDIA GeForce RTX 4090";
    v.PNPDeviceID = "PCI\\VEN_10DE&DEV_2684";
    std::unique_ptr<hwm::GpuInfo> gpu(M::MapGpu(v));
    EXPECT_EQ(gpu->AdapterRAM(), 24 * GiB);
    EXPECT_EQ(gpu->Caption(), "NVIDIA GeForce RTX 4090");
    EXPECT_EQ(gpu->CurrentBitsPerPixel(), 32u);
    EXPECT_EQ(gpu->CurrentHorizontalResolution(), 3840u);
    EXPECT_EQ(gpu->CurrentNumberOfColors(), 4294967296ull);
    EXPECT_EQ(gpu->CurrentRefreshRate(), 120u);
    EXPECT_EQ(gpu->CurrentVerticalResolution(), 2160u);
    EXPECT_EQ(gpu->Description(), "adapter");
    EXPECT_EQ(gpu->DriverDate(), "20240101000000.000000-000");
    EXPECT_EQ(gpu->DriverVersion(), "32.0.15.6094");
    EXPECT_EQ(gpu->DriverShortVersion(), "560.94");
    EXPECT_EQ(gpu->Manufacturer(), "NVIDIA");
    EXPECT_EQ(gpu->MaxRefreshRate(), 240u);
    EXPECT_EQ(gpu->MinRefreshRate(), 23u);
    EXPECT_EQ(gpu->Name(), "NVIDIA GeForce RTX 4090");
    EXPECT_EQ(gpu->VideoModeDescription(), "3840 x 2160 x 4294967296 colors");
    EXPECT_EQ(gpu->VideoProcessor(), "NVIDIA GeForce RTX 4090");
    EXPECT_EQ(gpu->PNPDeviceID(), "PCI\\VEN_10DE&DEV_2684");
}

TEST(HardwareMappingTest, DiskWithPartitionsAndVolumes) {
    Volume vol;
    vol.Caption = "C:";
    vol.Compressed = true;
    vol.Description = "Local Fixed Disk";
    vol.FileSystem = "NTFS";
    vol.FreeSpace = 100 * GiB;
    vol.Name = "C:";
    vol.Size = 900 * GiB;
    vol.VolumeName = "System";
    vol.VolumeSerialNumber = "ABCD1234";
    Partition part;
    part.VolumeList = {vol};
    part.Bootable = true;
    part.BootPartition = true;
    part.Caption = "Disk #0, Partition #1";
    part.Description = "GPT: Basic Data";
    part.DiskIndex = 0;
    part.Index = 1;
    part.Name = "Disk #0, Partition #1";
    part.PrimaryPartition = true;
    part.Size = 950 * GiB;
    part.StartingOffset = 16777216;
    Drive d;
    d.PartitionList = {Partition{}, part};
    d.Caption = "Samsung SSD 980 PRO 1TB";
    d.Description = "Disk drive";
    d.FirmwareRevision = "5B2QGXA7";
    d.Index = 0;
    d.Manufacturer = "(Standard disk drives)";
    d.MediaType = "Fixed hard disk media";
    d.Model = "Samsung SSD 980 PRO 1TB";
    d.Name = "\\\\.\\PHYSICALDRIVE0";
    d.Partitions = 2;
    d.SerialNumber = "S5GXNX0T";
    d.Size = 1000204886016ull;
    std::unique_ptr<hwm::DiskInfo> disk(M::MapDisk(d));
    EXPECT_EQ(disk->Caption(), "Samsung SSD 980 PRO 1TB");
    EXPECT_EQ(disk->Description(), "Disk drive");
    EXPECT_EQ(disk->FirmwareRevision(), "5B2QGXA7");
    EXPECT_EQ(disk->Index(), 0u);
    EXPECT_EQ(disk->Manufacturer(), "(Standard disk drives)");
    EXPECT_EQ(disk->MediaType(), "Fixed hard disk media");
    EXPECT_EQ(disk->Model(), "Samsung SSD 980 PRO 1TB");
    EXPECT_EQ(disk->Name(), "\\\\.\\PHYSICALDRIVE0");
    EXPECT_EQ(disk->Partitions(), 2u);
    EXPECT_EQ(disk->SerialNumber(), "S5GXNX0T");
    EXPECT_EQ(disk->Size(), 1000204886016ull);
    ASSERT_EQ(disk->PartitionList()->Count(), 2);
    auto* p = disk->PartitionList()->ItemAt<hwm::PartitionInfo>(1);
    EXPECT_TRUE(p->Bootable());
    EXPECT_TRUE(p->BootPartition());
    EXPECT_EQ(p->Caption(), "Disk #0, Partition #1");
    EXPECT_EQ(p->Description(), "GPT: Basic Data");
    EXPECT_EQ(p->DiskIndex(), 0u);
    EXPECT_EQ(p->Index(), 1u);
    EXPECT_EQ(p->Name(), "Disk #0, Partition #1");
    EXPECT_TRUE(p->PrimaryPartition());
    EXPECT_EQ(p->Size(), 950 * GiB);
    EXPECT_EQ(p->StartingOffset(), 16777216u);
    ASSERT_EQ(p->VolumeList()->Count(), 1);
    auto* v = p->VolumeList()->ItemAt<hwm::VolumeInfo>(0);
    EXPECT_EQ(v->Caption(), "C:");
    EXPECT_TRUE(v->Compressed());
    EXPECT_EQ(v->Description(), "Local Fixed Disk");
    EXPECT_EQ(v->FileSystem(), "NTFS");
    EXPECT_EQ(v->FreeSpace(), 100 * GiB);
    EXPECT_EQ(v->Name(), "C:");
    EXPECT_EQ(v->Size(), 900 * GiB);
    EXPECT_EQ(v->VolumeName(), "System");
    EXPECT_EQ(v->VolumeSerialNumber(), "ABCD1234");
}

TEST(HardwareMappingTest, BatteryComputerSystemAntivirusAndNetworkAdapter) {
    Battery b;
    b.FullChargeCapacity = 48000;
    b.DesignCapacity = 52000;
    b.BatteryStatus = 6;
    b.EstimatedChargeRemaining = 55;
    b.EstimatedRunTime = 71582788;
    b.ExpectedLife = 300;
    b.MaxRechargeTime = 120;
    b.TimeOnBattery = 60;
    b.TimeToFullCharge = 45;
    std::unique_ptr<hwm::BatteryInfo> battery(M::MapBattery(b));
    EXPECT_EQ(battery->FullChargeCapacity(), 48000u);
    EXPECT_EQ(battery->DesignCapacity(), 52000u);
    EXPECT_EQ(battery->BatteryStatus(), 6);
    EXPECT_EQ(battery->EstimatedChargeRemaining(), 55);
    EXPECT_EQ(battery->EstimatedRunTime(), 71582788u);
    EXPECT_EQ(battery->ExpectedLife(), 300u);
    EXPECT_EQ(battery->MaxRechargeTime(), 120u);
    EXPECT_EQ(battery->TimeOnBattery(), 60u);
    EXPECT_EQ(battery->TimeToFullCharge(), 45u);
    EXPECT_EQ(battery->BatteryStatusDescription().toStdString(), b.BatteryStatusDescription());
    EXPECT_FALSE(battery->BatteryStatusDescription().isEmpty());

    const ComputerSystem s{"Caption", "Description", "SN-1", "OptiPlex", "SKU-9", "UUID-1", "Dell Inc.", "1.0"};
    std::unique_ptr<hwm::ComputerSystemInfo> system(M::MapComputerSystem(s));
    EXPECT_EQ((QStringList{system->Caption(), system->Description(), system->IdentifyingNumber(), system->Name(),
                           system->SKUNumber(), system->UUID(), system->Vendor(), system->Version()}),
              (QStringList{"Caption", "Description", "SN-1", "OptiPlex", "SKU-9", "UUID-1", "Dell Inc.", "1.0"}));

    const Components::AntivirusProduct a{"Other AV", "C:\\av\\av.exe", 397568};
    std::unique_ptr<hwm::AntivirusProductInfo> product(M::MapAntivirusProduct(a));
    EXPECT_EQ(product->DisplayName(), "Other AV");
    EXPECT_EQ(product->PathToSignedProductExe(), "C:\\av\\av.exe");
    EXPECT_EQ(product->ProductState(), 397568u);

    NetworkAdapter n;
    n.AdapterType = "Ethernet 802.3";
    n.Caption = "[00000001] Realtek USB GbE";
    n.Description = "Realtek USB GbE Family Controller";
    n.MACAddress = "00:E0:4C:68:01:02";
    n.Manufacturer = "Realtek";
    n.Name = "Realtek USB GbE Family Controller";
    n.NetConnectionID = "Ethernet 2";
    n.ProductName = "Realtek USB GbE Family Controller";
    n.Speed = 1000000000;
    n.DefaultIPGatewayList = {IPAddress::Parse("192.168.1.1")};
    n.DHCPServer = IPAddress::Parse("192.168.1.1");
    n.DNSServerSearchOrderList = {IPAddress::Parse("192.168.1.1"), IPAddress::Parse("8.8.8.8")};
    n.IPAddressList = {IPAddress::Parse("192.168.1.20")};
    n.IPSubnetList = {IPAddress::Parse("255.255.255.0")};
    n.DriverName = "rtux64w10.sys";
    n.DriverVersion = "10.38.117.2020";
    n.DriverProvider = "Realtek";
    n.DriverDate = "2020-11-17";
    std::unique_ptr<hwm::NetworkAdapterInfo> adapter(M::MapNetworkAdapter(n));
    EXPECT_EQ(adapter->AdapterType(), "Ethernet 802.3");
    EXPECT_EQ(adapter->Caption(), "[00000001] Realtek USB GbE");
    EXPECT_EQ(adapter->Description(), "Realtek USB GbE Family Controller");
    EXPECT_EQ(adapter->MACAddress(), "00:E0:4C:68:01:02");
    EXPECT_EQ(adapter->Manufacturer(), "Realtek");
    EXPECT_EQ(adapter->Name(), "Realtek USB GbE Family Controller");
    EXPECT_EQ(adapter->NetConnectionID(), "Ethernet 2");
    EXPECT_EQ(adapter->ProductName(), "Realtek USB GbE Family Controller");
    EXPECT_EQ(adapter->Speed(), 1000000000u);
    EXPECT_EQ(adapter->BytesSentPersec(), 0u);
    EXPECT_EQ(adapter->BytesReceivedPersec(), 0u);
    EXPECT_EQ(adapter->DefaultIPGatewayList(), QList<IPAddress>{IPAddress::Parse("192.168.1.1")});
    EXPECT_EQ(adapter->DHCPServer(), IPAddress::Parse("192.168.1.1"));
    EXPECT_EQ(adapter->DNSServerSearchOrderList().size(), 2);
    EXPECT_EQ(adapter->DNSServerSearchOrderList().at(1), IPAddress::Parse("8.8.8.8"));
    EXPECT_EQ(adapter->IPAddressList(), QList<IPAddress>{IPAddress::Parse("192.168.1.20")});
    EXPECT_EQ(adapter->IPSubnetList(), QList<IPAddress>{IPAddress::Parse("255.255.255.0")});
    EXPECT_EQ(adapter->DriverName(), "rtux64w10.sys");
    EXPECT_EQ(adapter->DriverVersion(), "10.38.117.2020");
    EXPECT_EQ(adapter->DriverProvider(), "Realtek");
    EXPECT_EQ(adapter->DriverDate(), "2020-11-17");
}

TEST(HardwareModelTest, SettersAnnounceOnlyRealChanges) {
    hwm::GpuInfo gpu;
    NoticeLog log(gpu);
    QSignalSpy nameChanged(&gpu, &hwm::GpuInfo::NameChanged);
    gpu.SetName(""); // the initial value
    gpu.SetName("Ethernet");
    gpu.SetName("Ethernet");
    gpu.SetName("ethernet"); // texts compare with letter case
    EXPECT_EQ(log.entries, (QStringList{"changing Name", "changed Name", "changing Name", "changed Name"}));
    EXPECT_EQ(nameChanged.count(), 2);

    // DriverShortVersion is worked out on read and has no notice of its own.
    log.entries.clear();
    gpu.SetDriverVersion("31.0.15.3623");
    gpu.SetDriverVersion("32.0.15.6094");
    EXPECT_EQ(log.entries.filter("DriverShortVersion"), QStringList{});
    EXPECT_EQ(log.entries.size(), 4);
    EXPECT_EQ(gpu.DriverShortVersion(), "560.94");

    hwm::NetworkAdapterInfo adapter;
    EXPECT_EQ(adapter.DHCPServer(), IPAddress::Broadcast());
    NoticeLog adapterLog(adapter);
    adapter.SetDHCPServer(IPAddress::Parse("255.255.255.255")); // another object, the same address
    EXPECT_TRUE(adapterLog.entries.isEmpty());
    adapter.SetDHCPServer(IPAddress::Parse("10.0.0.1"));
    EXPECT_EQ(adapterLog.entries.size(), 2);

    // Lists and records compare by identity: the same list again is no change.
    hwm::CpuInfo cpu;
    NoticeLog cpuLog(cpu);
    auto* cores = cpu.CpuCoreList();
    cpu.SetCpuCoreList(cores);
    EXPECT_TRUE(cpuLog.entries.isEmpty());
    auto* replacement = new velquist::models::ObjectListModel;
    cpu.SetCpuCoreList(replacement);
    EXPECT_EQ(cpu.CpuCoreList(), replacement);
    EXPECT_EQ(replacement->parent(), &cpu);
    EXPECT_EQ(cpuLog.entries, (QStringList{"changing CpuCoreList", "changed CpuCoreList"}));
}

TEST(HardwareModelTest, NetworkAdapterTextHasFifteenLines) {
    hwm::NetworkAdapterInfo empty;
    EXPECT_EQ(empty.ToString(),
              "AdapterType: \r\nCaption: \r\nDescription: \r\nMACAddress: \r\nManufacturer: \r\nName: \r\n"
              "NetConnectionID: \r\nProductName: \r\nSpeed: 0\r\nBytesSentPersec: 0\r\nBytesReceivedPersec: 0\r\n"
              "DriverName: \r\nDriverVersion: \r\nDriverProvider: \r\nDriverDate: \r\n");
    hwm::NetworkAdapterInfo adapter;
    adapter.SetName("Ethernet");
    adapter.SetSpeed(1000000000);
    adapter.SetIPAddressList({IPAddress::Parse("10.0.0.2")});
    const QString text = adapter.ToString();
    EXPECT_TRUE(text.contains("\r\nName: Ethernet\r\n"));
    EXPECT_TRUE(text.contains("\r\nSpeed: 1000000000\r\n"));
    EXPECT_FALSE(text.contains("10.0.0.2"));
    EXPECT_TRUE(text.endsWith("DriverDate: \r\n"));
}

TEST(HardwareModelTest, NewSnapshotAndRecordsStartEmpty) {
    hwm::HardwareInfoSnapshot s;
    EXPECT_EQ(s.OS(), nullptr);
    EXPECT_EQ(s.Memory(), nullptr);
    for (auto* list : {s.Cpus(), s.Gpus(), s.Disks(), s.Batterys(), s.ComputerSystems(), s.Volumes(),
                       s.AntivirusProducts(), s.NetworkAdapterInfos()}) {
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Count(), 0);
    }
    EXPECT_NE(s.Cpus(), s.Gpus());
    EXPECT_FALSE(s.IsLaptop());
    EXPECT_FALSE(s.IsGpuInfoLoaded());
    EXPECT_FALSE(s.IsNetworkInfoLoaded());
    EXPECT_FALSE(s.IsHardwareInfoLoaded());
    EXPECT_EQ(s.GpuData(), nullptr);
    EXPECT_EQ(hwm::GpuInfo().DriverShortVersion(), "");
    EXPECT_EQ(hwm::CpuInfo().MultithreadRating(), 0);
    const velquist::models::ScannerClientInfo client;
    EXPECT_TRUE(client.Version.isEmpty());
    EXPECT_TRUE(client.Folder.isEmpty());
}

class SnapshotPublicationTest : public velquist::testsupport::ExpectNoQtWarnings {
protected:
    void TearDown() override {
        velquist::testsupport::InstallQuietHardware();
        ExpectNoQtWarnings::TearDown();
    }
};

// A worker polls CurrentSnapshot and its flags the way the later pages do,
// while the UI thread runs two inventories back to back. Whatever it holds
// stays alive, a set flag always comes with its stage's data, and a snapshot
// that nobody holds any more is deleted on the UI thread.
TEST_F(SnapshotPublicationTest, WorkerPollsWhileTheUiThreadReplacesTheSnapshot) {
    auto backEnd = std::make_unique<::testing::NiceMock<velquist::testsupport::FakeBackEnd>>();
    ON_CALL(*backEnd, GetOperatingSystem()).WillByDefault(::testing::Return(std::make_shared<OS>()));
    VideoController gpu;
    gpu.Name = "NVIDIA GeForce RTX 3060";
    ON_CALL(*backEnd, GetVideoControllerList()).WillByDefault(::testing::Return(std::vector<VideoController>{gpu}));
    ON_CALL(*backEnd, GetMemoryList()).WillByDefault(::testing::Return(std::vector<Memory>(2)));
    M::UseHardware(std::make_unique<HardwareInfo>(std::move(backEnd)));
    M::SetCurrentSnapshot(nullptr); // judge only the snapshots of this test

    std::atomic<bool> polling{false};
    // The snapshot the worker polls for before it stops: the second run's,
    // once that run has ended.
    std::atomic<hwm::HardwareInfoSnapshot*> lastRun{nullptr};
    std::atomic<bool> finished{false};
    std::atomic<bool> sawFinal{false};
    std::atomic<int> inconsistencies{0};
    std::atomic<int> snapshotsSeen{0};
    std::shared_ptr<hwm::HardwareInfoSnapshot> keptByWorker;
    // Asked to stop and joined on every way out of the test.
    std::jthread worker([&](const std::stop_token& stop) {
        std::shared_ptr<hwm::HardwareInfoSnapshot> last;
        polling = true;
        while (!stop.stop_requested()) {
            auto s = M::CurrentSnapshot();
            if (s && s != last) {
                ++snapshotsSeen;
                if (!last) keptByWorker = s; // held on past its replacement
                last = s;
            }
            if (s) {
                if (s->IsGpuInfoLoaded()) {
                    const auto data = s->GpuData();
                    if (!data || data->Gpus.size() != 1 || data->Gpus[0].Name != gpu.Name) ++inconsistencies;
                }
                if (s->IsNetworkInfoLoaded() && !s->NetworkData()) ++inconsistencies;
                if (s->IsHardwareInfoLoaded()) {
                    const auto data = s->HardwareData();
                    if (!data || !data->MemoryList || data->MemoryList->size() != 2) ++inconsistencies;
                }
                if (s.get() == lastRun.load()) {
                    sawFinal = true;
                    break;
                }
            }
            std::this_thread::yield();
        }
        finished = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return polling.load(); })) << "the worker never started";

    auto first = M::CreateSnapshotAsync();
    auto second = first; // replaced below
    const bool ran = WaitUntil([&] { return first.isFinished(); });
    if (ran) {
        second = M::CreateSnapshotAsync();
    }
    const bool ranTwice = ran && WaitUntil([&] { return second.isFinished(); });
    ASSERT_TRUE(ranTwice);
    lastRun = second.result().get();
    EXPECT_TRUE(WaitUntil([&] { return finished.load(); })) << "the worker never saw the last snapshot";
    worker.request_stop();
    worker.join();
    EXPECT_TRUE(sawFinal.load());

    auto a = first.result();
    const auto b = second.result();
    EXPECT_NE(a, b);
    EXPECT_EQ(M::CurrentSnapshot(), b);
    EXPECT_EQ(inconsistencies.load(), 0);
    EXPECT_GE(snapshotsSeen.load(), 1);
    // The first snapshot keeps all it had.
    EXPECT_TRUE(a->IsHardwareInfoLoaded());
    EXPECT_EQ(a->Gpus()->Count(), 1);

    // Once the last holder lets go, the object goes on the UI thread.
    QPointer<hwm::HardwareInfoSnapshot> watched = a.get();
    keptByWorker.reset();
    a.reset();
    first = {};
    EXPECT_TRUE(WaitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watched.isNull();
    }));
}

// A page waits for a stage of whatever snapshot is current when the stage
// comes in: a snapshot without it, and one replaced before it was loaded, do
// not finish the wait; a snapshot that has it does, at once for later waiters.
TEST_F(SnapshotPublicationTest, WhenLoadedFinishesWithTheCurrentSnapshotOnceItHasTheStage) {
    using Stage = hwm::HardwareInfoSnapshot::Stage;
    M::SetCurrentSnapshot(nullptr);
    QFuture<M::SnapshotPtr> network = M::WhenLoaded(Stage::NetworkInfo);
    QFuture<M::SnapshotPtr> gpus = M::WhenLoaded(Stage::GpuInfo);

    auto replaced = hwm::HardwareInfoSnapshot::Create();
    M::SetCurrentSnapshot(replaced);
    auto current = hwm::HardwareInfoSnapshot::Create();
    M::SetCurrentSnapshot(current);
    replaced->SetIsNetworkInfoLoaded(true); // no longer current
    current->SetIsGpuInfoLoaded(true);
    QCoreApplication::processEvents();
    ASSERT_TRUE(gpus.isFinished());
    EXPECT_EQ(gpus.result(), current);
    EXPECT_FALSE(network.isFinished());

    current->SetIsNetworkInfoLoaded(true);
    ASSERT_TRUE(network.isFinished());
    EXPECT_EQ(network.result(), current);

    QFuture<M::SnapshotPtr> later = M::WhenLoaded(Stage::GpuInfo);
    ASSERT_TRUE(later.isFinished());
    EXPECT_EQ(later.result(), current);
    QFuture<M::SnapshotPtr> hardware = M::WhenLoaded(Stage::HardwareInfo);
    EXPECT_FALSE(hardware.isFinished());
    current->SetIsHardwareInfoLoaded(true);
    EXPECT_TRUE(hardware.isFinished());
    M::SetCurrentSnapshot(nullptr);
}

// The exit stops the inventory between two steps and waits for it, so the
// reader is never in use while the program tears down. Runs in a child
// process: the stop is for the rest of the process's life.
TEST(BackgroundShutdownDeathTest, ExitWaitsForTheInventoryToLeaveTheReader) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto backEnd = std::make_unique<::testing::NiceMock<velquist::testsupport::FakeBackEnd>>();
            std::atomic<bool> inside{false};
            std::atomic<int> readsAfterStop{0};
            std::atomic<bool> stopped{false};
            ON_CALL(*backEnd, GetOperatingSystem()).WillByDefault(::testing::Return(std::make_shared<OS>()));
            ON_CALL(*backEnd, GetNetworkAdapterList).WillByDefault([&](bool, bool, int) {
                inside = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(300)); // a slow step
                return std::vector<NetworkAdapter>{};
            });
            ON_CALL(*backEnd, GetCpuList).WillByDefault([&](bool, int, bool) {
                if (stopped) ++readsAfterStop;
                return std::vector<CPU>{};
            });
            M::UseHardware(std::make_unique<HardwareInfo>(std::move(backEnd)));
            auto run = M::CreateSnapshotAsync();
            while (!inside) std::this_thread::yield();
            stopped = true;
            const bool drained = velquist::threading::StopBackgroundWork(std::chrono::seconds(10));
            M::UseHardware(nullptr); // what the exit's teardown would free
            std::exit(drained && readsAfterStop == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
