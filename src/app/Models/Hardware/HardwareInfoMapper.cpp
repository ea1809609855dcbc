#include "Models/Hardware/HardwareInfoMapper.h"

#include <exception>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QCollator>
#include <QPromise>

#include "velquist/core/Services/Logging.h"
#include "Threading/Background.h"
#include "velquist/core/Utils/Production.h"

namespace velquist::models::hardware {
namespace {

namespace hw = velquist::hardware;
using SnapshotPtr = HardwareInfoMapper::SnapshotPtr;

// Both left alive at exit on purpose: a worker may still be inside the reader
// when the program ends.
std::mutex& ReaderMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::unique_ptr<hw::HardwareInfo>& ReaderSlot() {
    static auto* reader = new std::unique_ptr<hw::HardwareInfo>;
    return *reader;
}

// CurrentSnapshot is set on the UI thread and taken from any thread.
struct Published {
    std::mutex Mutex;
    SnapshotPtr Snapshot;
};

Published& Current() {
    static auto* current = new Published;
    return *current;
}

const std::shared_ptr<logging::Logger>& Log() {
    static const auto* logger = new std::shared_ptr<logging::Logger>(logging::GetLogger("HardwareInfoMapper"));
    return *logger;
}

// Those waiting for a stage of the current snapshot (WhenLoaded).
struct Waiter {
    HardwareInfoSnapshot::Stage Stage;
    std::shared_ptr<QPromise<SnapshotPtr>> Promise;
};

struct Waiters {
    std::mutex Mutex;
    std::vector<Waiter> List;
};

Waiters& StageWaiters() {
    static auto* waiters = new Waiters;
    return *waiters;
}

QString Text(const std::string& value) { return QString::fromStdString(value); }

QList<hw::IPAddress> Addresses(const std::vector<hw::IPAddress>& addresses) {
    return QList<hw::IPAddress>(addresses.begin(), addresses.end());
}

// Runs on the UI thread.
SnapshotPtr PublishNew() {
    SnapshotPtr created = HardwareInfoSnapshot::Create();
    HardwareInfoMapper::SetCurrentSnapshot(created);
    return created;
}

void ApplyGpuStage(HardwareInfoSnapshot& snapshot, const std::shared_ptr<const GpuStage>& stage) {
    using Part = HardwareInfoSnapshot::Part;
    snapshot.SetGpuData(stage);
    snapshot.SetIsLaptop(stage->IsLaptop);
    if (stage->OS) {
        snapshot.SetOS(HardwareInfoMapper::MapOperatingSystem(*stage->OS));
    }
    snapshot.SetGpus(HardwareInfoMapper::MapList(stage->Gpus, &HardwareInfoMapper::MapGpu));
    snapshot.MarkRead(Part::OperatingSystem, stage->OS.has_value());
    snapshot.MarkRead(Part::Gpus, stage->Succeeded);
}

void ApplyNetworkStage(HardwareInfoSnapshot& snapshot, const std::shared_ptr<const NetworkStage>& stage) {
    snapshot.SetNetworkData(stage);
    snapshot.SetNetworkAdapterInfos(
        HardwareInfoMapper::MapList(stage->Adapters, &HardwareInfoMapper::MapNetworkAdapter));
    snapshot.MarkRead(HardwareInfoSnapshot::Part::NetworkAdapters, stage->Succeeded);
}

void ApplyHardwareStage(HardwareInfoSnapshot& snapshot, const std::shared_ptr<const HardwareStage>& stage) {
    using Part = HardwareInfoSnapshot::Part;
    using M = HardwareInfoMapper;
    snapshot.SetHardwareData(stage);
    if (stage->Memory) {
        snapshot.SetMemory(M::MapMemory(*stage->Memory));
    }
    const auto none = [](const auto& optional) { return std::decay_t<decltype(*optional)>{}; };
    snapshot.SetCpus(M::MapList(stage->Cpus.value_or(none(stage->Cpus)), &M::MapCpu));
    snapshot.SetBatterys(M::MapList(stage->Batteries.value_or(none(stage->Batteries)), &M::MapBattery));
    snapshot.SetComputerSystems(
        M::MapList(stage->ComputerSystems.value_or(none(stage->ComputerSystems)), &M::MapComputerSystem));
    snapshot.SetDisks(M::MapList(stage->Disks.value_or(none(stage->Disks)), &M::MapDisk));
    snapshot.SetVolumes(M::MapList(stage->Volumes.value_or(none(stage->Volumes)), &M::MapVolume));
    snapshot.SetAntivirusProducts(
        M::MapList(stage->AntivirusProducts.value_or(none(stage->AntivirusProducts)), &M::MapAntivirusProduct));
    snapshot.MarkRead(Part::Memory, stage->Memory.has_value() && stage->MemoryList.has_value());
    snapshot.MarkRead(Part::Cpus, stage->Cpus.has_value());
    snapshot.MarkRead(Part::Volumes, stage->Volumes.has_value());
    snapshot.MarkRead(Part::Batteries, stage->Batteries.has_value());
    snapshot.MarkRead(Part::ComputerSystems, stage->ComputerSystems.has_value());
    snapshot.MarkRead(Part::AntivirusProducts, stage->AntivirusProducts.has_value());
}

// Sets the flag of stage and hands the snapshot to its waiters, also when a
// listener of the snapshot fails on the change.
void MarkLoaded(HardwareInfoSnapshot& snapshot, HardwareInfoSnapshot::Stage stage) {
    using Stage = HardwareInfoSnapshot::Stage;
    try {
        switch (stage) {
        case Stage::GpuInfo:
            snapshot.SetIsGpuInfoLoaded(true);
            break;
        case Stage::NetworkInfo:
            snapshot.SetIsNetworkInfoLoaded(true);
            break;
        case Stage::HardwareInfo:
            snapshot.SetIsHardwareInfoLoaded(true);
            break;
        }
    } catch (...) {
        threading::LogException(*Log(), std::current_exception(), "Announcing a loaded stage of the inventory failed");
    }
    HardwareInfoMapper::SettleWaiters();
}

// Applies one stage of the inventory on the UI thread, then sets its flag. A
// stage that fails half-way (a listener of the snapshot threw) is logged and
// still counts as loaded with what it got: no page waits for it forever.
template <class Apply>
void ApplyStage(HardwareInfoSnapshot& snapshot, HardwareInfoSnapshot::Stage stage, const char* name, Apply apply) {
    try {
        apply();
    } catch (...) {
        threading::LogException(*Log(), std::current_exception(), "Applying the inventory's {Stage} stage failed",
                                std::string(name));
    }
    MarkLoaded(snapshot, stage);
}

} // namespace

hw::HardwareInfo& HardwareInfoMapper::Hardware() {
    auto& reader = ReaderSlot();
    if (!reader) {
        reader = std::make_unique<hw::HardwareInfo>();
    }
    return *reader;
}

void HardwareInfoMapper::UseHardware(std::unique_ptr<hw::HardwareInfo> reader) {
    std::lock_guard lock(ReaderMutex());
    ReaderSlot() = std::move(reader);
}

SnapshotPtr HardwareInfoMapper::CurrentSnapshot() {
    std::lock_guard lock(Current().Mutex);
    return Current().Snapshot;
}

void HardwareInfoMapper::SetCurrentSnapshot(SnapshotPtr snapshot) {
    SnapshotPtr old;
    {
        std::lock_guard lock(Current().Mutex);
        old = std::exchange(Current().Snapshot, std::move(snapshot));
    }
    // old is released here, outside the lock.
    SettleWaiters();
}

QFuture<SnapshotPtr> HardwareInfoMapper::WhenLoaded(HardwareInfoSnapshot::Stage stage) {
    auto promise = std::make_shared<QPromise<SnapshotPtr>>();
    promise->start();
    QFuture<SnapshotPtr> future = promise->future();
    {
        std::lock_guard lock(StageWaiters().Mutex);
        StageWaiters().List.push_back({stage, std::move(promise)});
    }
    SettleWaiters();
    return future;
}

void HardwareInfoMapper::SettleWaiters() {
    const SnapshotPtr snapshot = CurrentSnapshot();
    if (!snapshot) return;
    std::vector<Waiter> ready;
    {
        std::lock_guard lock(StageWaiters().Mutex);
        auto& list = StageWaiters().List;
        for (auto it = list.begin(); it != list.end();) {
            if (snapshot->IsLoaded(it->Stage)) {
                ready.push_back(std::move(*it));
                it = list.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const Waiter& waiter : ready) {
        waiter.Promise->addResult(snapshot);
        waiter.Promise->finish();
    }
}

bool HardwareInfoMapper::VolumeNameLess(const std::string& a, const std::string& b) {
    QCollator collator; // the current culture's comparison
    return collator.compare(Text(a), Text(b)) < 0;
}

OperatingSystemInfo* HardwareInfoMapper::MapOperatingSystem(const OperatingSystemData& os) {
    auto* record = new OperatingSystemInfo;
    record->SetName(Text(os.Name));
    record->SetVersion(Text(os.Version));
    record->SetIsWin11(os.IsWin11);
    return record;
}

MemoryInfo* HardwareInfoMapper::MapMemory(const hw::MemoryStatus& m) {
    auto* record = new MemoryInfo;
    record->SetTotalPhysical(m.TotalPhysical);
    record->SetAvailablePhysical(m.AvailablePhysical);
    record->SetTotalPageFile(m.TotalPageFile);
    record->SetAvailablePageFile(m.AvailablePageFile);
    record->SetTotalVirtual(m.TotalVirtual);
    record->SetAvailableVirtual(m.AvailableVirtual);
    record->SetAvailableExtendedVirtual(m.AvailableExtendedVirtual);
    return record;
}

namespace {
CpuCoreInfo* MapCpuCore(const hw::CpuCore& core) {
    auto* record = new CpuCoreInfo;
    record->SetName(Text(core.Name));
    record->SetPercentProcessorTime(core.PercentProcessorTime);
    return record;
}
} // namespace

CpuInfo* HardwareInfoMapper::MapCpu(const hw::CPU& c) {
    auto* record = new CpuInfo;
    record->SetCaption(Text(c.Caption));
    record->SetCurrentClockSpeed(c.CurrentClockSpeed);
    record->SetDescription(Text(c.Description));
    record->SetL1InstructionCacheSize(c.L1InstructionCacheSize);
    record->SetL1DataCacheSize(c.L1DataCacheSize);
    record->SetL2CacheSize(c.L2CacheSize);
    record->SetL3CacheSize(c.L3CacheSize);
    record->SetManufacturer(Text(c.Manufacturer));
    record->SetMaxClockSpeed(c.MaxClockSpeed);
    record->SetName(Text(c.Name));
    record->SetNumberOfCores(c.NumberOfCores);
    record->SetNumberOfLogicalProcessors(c.NumberOfLogicalProcessors);
    record->SetProcessorId(Text(c.ProcessorId));
    record->SetSecondLevelAddressTranslationExtensions(c.SecondLevelAddressTranslationExtensions);
    record->SetSocketDesignation(Text(c.SocketDesignation));
    record->SetVirtualizationFirmwareEnabled(c.VirtualizationFirmwareEnabled);
    record->SetVMMonitorModeExtensions(c.VMMonitorModeExtensions);
    record->SetPercentProcessorTime(c.PercentProcessorTime);
    record->SetCpuCoreList(MapList(c.CpuCoreList, &MapCpuCore));
    return record;
}

GpuInfo* HardwareInfoMapper::MapGpu(const hw::VideoController& v) {
    auto* record = new GpuInfo;
    record->SetAdapterRAM(v.AdapterRAM);
    record->SetCaption(Text(v.Caption));
    record->SetCurrentBitsPerPixel(v.CurrentBitsPerPixel);
    record->SetCurrentHorizontalResolution(v.CurrentHorizontalResolution);
    record->SetCurrentNumberOfColors(v.CurrentNumberOfColors);
    record->SetCurrentRefreshRate(v.CurrentRefreshRate);
    record->SetCurrentVerticalResolution(v.CurrentVerticalResolution);
    record->SetDescription(Text(v.Description));
    record->SetDriverDate(Text(v.DriverDate));
    record->SetDriverVersion(Text(v.DriverVersion));
    record->SetManufacturer(Text(v.Manufacturer));
    record->SetMaxRefreshRate(v.MaxRefreshRate);
    record->SetMinRefreshRate(v.MinRefreshRate);
    record->SetName(Text(v.Name));
    record->SetVideoModeDescription(Text(v.VideoModeDescription));
    record->SetVideoProcessor(Text(v.VideoProcessor));
    record->SetPNPDeviceID(Text(v.PNPDeviceID));
    return record;
}

VolumeInfo* HardwareInfoMapper::MapVolume(const hw::Volume& v) {
    auto* record = new VolumeInfo;
    record->SetCaption(Text(v.Caption));
    record->SetCompressed(v.Compressed);
    record->SetDescription(Text(v.Description));
    record->SetFileSystem(Text(v.FileSystem));
    record->SetFreeSpace(v.FreeSpace);
    record->SetName(Text(v.Name));
    record->SetSize(v.Size);
    record->SetVolumeName(Text(v.VolumeName));
    record->SetVolumeSerialNumber(Text(v.VolumeSerialNumber));
    return record;
}

PartitionInfo* HardwareInfoMapper::MapPartition(const hw::Partition& p) {
    auto* record = new PartitionInfo;
    record->SetVolumeList(MapList(p.VolumeList, &MapVolume));
    record->SetBootable(p.Bootable);
    record->SetBootPartition(p.BootPartition);
    record->SetCaption(Text(p.Caption));
    record->SetDescription(Text(p.Description));
    record->SetDiskIndex(p.DiskIndex);
    record->SetIndex(p.Index);
    record->SetName(Text(p.Name));
    record->SetPrimaryPartition(p.PrimaryPartition);
    record->SetSize(p.Size);
    record->SetStartingOffset(p.StartingOffset);
    return record;
}

DiskInfo* HardwareInfoMapper::MapDisk(const hw::Drive& d) {
    auto* record = new DiskInfo;
    record->SetPartitionList(MapList(d.PartitionList, &MapPartition));
    record->SetCaption(Text(d.Caption));
    record->SetDescription(Text(d.Description));
    record->SetFirmwareRevision(Text(d.FirmwareRevision));
    record->SetIndex(d.Index);
    record->SetManufacturer(Text(d.Manufacturer));
    record->SetMediaType(Text(d.MediaType));
    record->SetModel(Text(d.Model));
    record->SetName(Text(d.Name));
    record->SetPartitions(d.Partitions);
    record->SetSerialNumber(Text(d.SerialNumber));
    record->SetSize(d.Size);
    return record;
}

BatteryInfo* HardwareInfoMapper::MapBattery(const hw::Battery& b) {
    auto* record = new BatteryInfo;
    record->SetFullChargeCapacity(b.FullChargeCapacity);
    record->SetDesignCapacity(b.DesignCapacity);
    record->SetBatteryStatus(b.BatteryStatus);
    record->SetEstimatedChargeRemaining(b.EstimatedChargeRemaining);
    record->SetEstimatedRunTime(b.EstimatedRunTime);
    record->SetExpectedLife(b.ExpectedLife);
    record->SetMaxRechargeTime(b.MaxRechargeTime);
    record->SetTimeOnBattery(b.TimeOnBattery);
    record->SetTimeToFullCharge(b.TimeToFullCharge);
    record->SetBatteryStatusDescription(Text(b.BatteryStatusDescription()));
    return record;
}

ComputerSystemInfo* HardwareInfoMapper::MapComputerSystem(const hw::ComputerSystem& s) {
    auto* record = new ComputerSystemInfo;
    record->SetCaption(Text(s.Caption));
    record->SetDescription(Text(s.Description));
    record->SetIdentifyingNumber(Text(s.IdentifyingNumber));
    record->SetName(Text(s.Name));
    record->SetSKUNumber(Text(s.SKUNumber));
    record->SetUUID(Text(s.UUID));
    record->SetVendor(Text(s.Vendor));
    record->SetVersion(Text(s.Version));
    return record;
}

AntivirusProductInfo* HardwareInfoMapper::MapAntivirusProduct(const hw::Components::AntivirusProduct& p) {
    auto* record = new AntivirusProductInfo;
    record->SetDisplayName(Text(p.DisplayName));
    record->SetPathToSignedProductExe(Text(p.PathToSignedProductExe));
    record->SetProductState(p.ProductState);
    return record;
}

NetworkAdapterInfo* HardwareInfoMapper::MapNetworkAdapter(const hw::NetworkAdapter& a) {
    auto* record = new NetworkAdapterInfo;
    record->SetAdapterType(Text(a.AdapterType));
    record->SetCaption(Text(a.Caption));
    record->SetDescription(Text(a.Description));
    record->SetMACAddress(Text(a.MACAddress));
    record->SetManufacturer(Text(a.Manufacturer));
    record->SetName(Text(a.Name));
    record->SetNetConnectionID(Text(a.NetConnectionID));
    record->SetProductName(Text(a.ProductName));
    record->SetSpeed(a.Speed);
    record->SetBytesSentPersec(a.BytesSentPersec);
    record->SetBytesReceivedPersec(a.BytesReceivedPersec);
    record->SetDefaultIPGatewayList(Addresses(a.DefaultIPGatewayList));
    record->SetDHCPServer(a.DHCPServer);
    record->SetDNSServerSearchOrderList(Addresses(a.DNSServerSearchOrderList));
    record->SetIPAddressList(Addresses(a.IPAddressList));
    record->SetIPSubnetList(Addresses(a.IPSubnetList));
    record->SetDriverName(Text(a.DriverName));
    record->SetDriverVersion(Text(a.DriverVersion));
    record->SetDriverProvider(Text(a.DriverProvider));
    record->SetDriverDate(Text(a.DriverDate));
    return record;
}

QFuture<SnapshotPtr> HardwareInfoMapper::CreateSnapshotAsync() {
    auto promise = std::make_shared<QPromise<SnapshotPtr>>();
    promise->start();
    QFuture<SnapshotPtr> future = promise->future();
    // The snapshot of this run, known on the UI thread once its first stage is in.
    auto snapshot = std::make_shared<SnapshotPtr>();

    threading::RunAsync([promise, snapshot] {
        const std::stop_token stop = threading::ShutdownToken();
        InventoryRun::Callbacks callbacks;
        callbacks.VolumeLess = &HardwareInfoMapper::VolumeNameLess;
        callbacks.OnGpuStage = [snapshot](GpuStage stage) {
            if (!stage.Succeeded) {
                Log()->Error("Reading the operating system and graphics adapters failed: {Error}", stage.Error);
            }
            threading::PostToUi([snapshot, stage = std::make_shared<const GpuStage>(std::move(stage))] {
                *snapshot = PublishNew();
                ApplyStage(**snapshot, HardwareInfoSnapshot::Stage::GpuInfo, "graphics",
                           [&] { ApplyGpuStage(**snapshot, stage); });
            });
        };
        callbacks.OnNetworkStage = [snapshot](NetworkStage stage) {
            if (!stage.Succeeded) {
                Log()->Error("Reading the network adapters failed: {Error}", stage.Error);
            }
            threading::PostToUi([snapshot, stage = std::make_shared<const NetworkStage>(std::move(stage))] {
                if (*snapshot) {
                    ApplyStage(**snapshot, HardwareInfoSnapshot::Stage::NetworkInfo, "network",
                               [&] { ApplyNetworkStage(**snapshot, stage); });
                }
            });
        };
        callbacks.OnHardwareStage = [snapshot](HardwareStage stage) {
            for (const auto& error : stage.Errors) {
                Log()->Error("Reading the hardware failed: {Error}", error);
            }
            threading::PostToUi([snapshot, stage = std::make_shared<const HardwareStage>(std::move(stage))] {
                if (*snapshot) {
                    ApplyStage(**snapshot, HardwareInfoSnapshot::Stage::HardwareInfo, "hardware",
                               [&] { ApplyHardwareStage(**snapshot, stage); });
                }
            });
        };
        {
            std::lock_guard lock(ReaderMutex());
            try {
                InventoryRun::Run(Hardware(), callbacks, stop);
            } catch (const std::exception& e) {
                // Only creating the reader can get here; the run catches its own steps.
                Log()->Error(e, "The hardware reader could not be created");
                threading::PostToUi([snapshot] {
                    if (!*snapshot) {
                        *snapshot = PublishNew();
                    }
                    MarkLoaded(**snapshot, HardwareInfoSnapshot::Stage::GpuInfo);
                    MarkLoaded(**snapshot, HardwareInfoSnapshot::Stage::NetworkInfo);
                    MarkLoaded(**snapshot, HardwareInfoSnapshot::Stage::HardwareInfo);
                });
            }
        }
        if (stop.stop_requested()) {
            return; // the program is ending; nobody waits for the result
        }
        try {
            utils::Production::Init();
        } catch (const std::exception& e) {
            Log()->Error(e, "Locating the scanner installation failed");
        }
        threading::PostToUi([promise, snapshot] {
            promise->addResult(*snapshot);
            promise->finish();
        });
    });
    return future;
}

QFuture<bool> HardwareInfoMapper::RefreshVideoControllerListAsync() {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    threading::RunAsync([promise] {
        auto stage = std::make_shared<GpuStage>();
        try {
            std::lock_guard lock(ReaderMutex());
            auto& reader = Hardware();
            reader.RefreshVideoControllerList();
            stage->Gpus = reader.VideoControllerList();
            stage->Succeeded = true;
        } catch (...) {
            threading::LogException(*Log(), std::current_exception(), "Reading the graphics adapters again failed");
            promise->addResult(false);
            promise->finish();
            return;
        }
        threading::PostToUi([promise, stage] {
            bool refilled = false;
            try {
                SnapshotPtr snapshot = CurrentSnapshot();
                if (!snapshot) {
                    snapshot = PublishNew();
                }
                // The rest of the first stage stays as the inventory read it.
                if (const auto previous = snapshot->GpuData()) {
                    stage->OS = previous->OS;
                    stage->IsLaptop = previous->IsLaptop;
                }
                snapshot->SetGpuData(stage);
                // Refilled in place: the dashboard may be showing this collection.
                ObjectListModel* gpus = snapshot->Gpus();
                gpus->Clear();
                for (const auto& controller : stage->Gpus) {
                    gpus->Append(MapGpu(controller));
                }
                snapshot->MarkRead(HardwareInfoSnapshot::Part::Gpus);
                refilled = true;
            } catch (...) {
                threading::LogException(*Log(), std::current_exception(), "Refilling the graphics adapters failed");
            }
            if (const SnapshotPtr current = CurrentSnapshot()) {
                MarkLoaded(*current, HardwareInfoSnapshot::Stage::GpuInfo);
            }
            promise->addResult(refilled);
            promise->finish();
        });
    });
    return future;
}

} // namespace velquist::models::hardware
