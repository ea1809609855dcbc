// Inventory.h names velquist::hardware unqualified from inside velquist::models,
// so it has to be seen before velquist::models::hardware exists.
#include "Models/Inventory.h"

#include "Models/Hardware/HardwareInfoMapper.h"

#include <exception>
#include <mutex>
#include <utility>

#include <QCoreApplication>
#include <QPromise>

#include "Services/Logging.h"
#include "Threading/Background.h"
#include "Utils/Production.h"

namespace velquist::models::hardware {
namespace {

namespace hw = velquist::hardware;

std::mutex& ReaderMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<hw::HardwareInfo>& ReaderSlot() {
    static std::unique_ptr<hw::HardwareInfo> reader;
    return reader;
}

// Only touched on the UI thread.
QPointer<HardwareInfoSnapshot>& CurrentSlot() {
    static QPointer<HardwareInfoSnapshot> current;
    return current;
}

const std::shared_ptr<logging::Logger>& Log() {
    static const auto logger = logging::GetLogger("HardwareInfoMapper");
    return logger;
}

QString Text(const std::string& value) {
    return QString::fromStdString(value);
}

// Posts work to the UI thread, in the order of the calls.
// Nothing is posted once the application is gone (a run still reading at exit).
template <class F>
void OnUiThread(F&& work) {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(application, std::forward<F>(work), Qt::QueuedConnection);
    }
}

HardwareInfoSnapshot* EnsureCurrent() {
    auto& current = CurrentSlot();
    if (current.isNull()) {
        current = new HardwareInfoSnapshot(QCoreApplication::instance());
    }
    return current.data();
}

GpuInfo* MapGpu(const hw::VideoController& v) {
    auto* gpu = new GpuInfo;
    gpu->setProperty("Name", Text(v.Name));
    gpu->setProperty("Manufacturer", Text(v.Manufacturer));
    gpu->setProperty("DriverVersion", Text(v.DriverVersion));
    gpu->setProperty("DriverDate", Text(v.DriverDate));
    gpu->setProperty("AdapterRAM", QVariant::fromValue<quint64>(v.AdapterRAM));
    gpu->setProperty("CurrentHorizontalResolution", QVariant::fromValue<quint32>(v.CurrentHorizontalResolution));
    gpu->setProperty("CurrentVerticalResolution", QVariant::fromValue<quint32>(v.CurrentVerticalResolution));
    gpu->setProperty("CurrentRefreshRate", QVariant::fromValue<quint32>(v.CurrentRefreshRate));
    return gpu;
}

void FillGpus(ObjectListModel& list, const std::vector<hw::VideoController>& gpus) {
    list.Clear();
    for (const auto& v : gpus) {
        list.Append(MapGpu(v));
    }
}

void ApplyGpuStage(HardwareInfoSnapshot& snapshot, const GpuStage& stage) {
    if (stage.OS) {
        auto* os = new OperatingSystemInfo;
        os->setProperty("Name", Text(stage.OS->Name));
        os->setProperty("Version", Text(stage.OS->Version));
        os->setProperty("IsWin11", stage.OS->IsWin11);
        snapshot.SetOS(os);
    }
    using Part = HardwareInfoSnapshot::Part;
    snapshot.MarkRead(Part::OperatingSystem, stage.OS.has_value());
    snapshot.MarkRead(Part::Gpus, stage.Succeeded);
    snapshot.SetIsLaptop(stage.IsLaptop);
    FillGpus(*snapshot.Gpus(), stage.Gpus);
}

void ApplyNetworkStage(HardwareInfoSnapshot& snapshot, const NetworkStage& stage) {
    snapshot.MarkRead(HardwareInfoSnapshot::Part::NetworkAdapters, stage.Succeeded);
    for (const auto& a : stage.Adapters) {
        auto* adapter = new NetworkAdapterInfo;
        adapter->setProperty("Name", Text(a.Name));
        adapter->setProperty("DriverVersion", Text(a.DriverVersion));
        adapter->setProperty("DriverDate", Text(a.DriverDate));
        snapshot.NetworkAdapterInfos()->Append(adapter);
    }
}

void ApplyHardwareStage(HardwareInfoSnapshot& snapshot, const HardwareStage& stage) {
    using Part = HardwareInfoSnapshot::Part;
    snapshot.MarkRead(Part::Memory, stage.Memory.has_value() && stage.MemoryModuleCapacities.has_value());
    snapshot.MarkRead(Part::Cpus, stage.Cpus.has_value());
    snapshot.MarkRead(Part::Volumes, stage.Volumes.has_value());
    snapshot.MarkRead(Part::Batteries, stage.Batteries.has_value());
    snapshot.MarkRead(Part::ComputerSystems, stage.ComputerSystems.has_value());
    snapshot.MarkRead(Part::AntivirusProducts, stage.AntivirusProducts.has_value());
    snapshot.SetMemoryModuleCapacities(stage.MemoryModuleCapacities.value_or(std::vector<std::uint64_t>{}));
    if (stage.Memory) {
        auto* memory = new MemoryInfo;
        memory->setProperty("TotalPhysical", QVariant::fromValue<quint64>(stage.Memory->TotalPhysical));
        memory->setProperty("AvailablePhysical", QVariant::fromValue<quint64>(stage.Memory->AvailablePhysical));
        snapshot.SetMemory(memory);
    }
    for (const auto& c : stage.Cpus.value_or(std::vector<hw::CPU>{})) {
        auto* cpu = new CpuInfo;
        cpu->setProperty("Name", Text(c.Name));
        cpu->setProperty("Manufacturer", Text(c.Manufacturer));
        cpu->setProperty("NumberOfCores", QVariant::fromValue<quint32>(c.NumberOfCores));
        cpu->setProperty("NumberOfLogicalProcessors", QVariant::fromValue<quint32>(c.NumberOfLogicalProcessors));
        cpu->setProperty("CurrentClockSpeed", QVariant::fromValue<quint32>(c.CurrentClockSpeed));
        cpu->setProperty("MaxClockSpeed", QVariant::fromValue<quint32>(c.MaxClockSpeed));
        cpu->setProperty("PercentProcessorTime", QVariant::fromValue<quint64>(c.PercentProcessorTime));
        snapshot.Cpus()->Append(cpu);
    }
    for (const auto& b : stage.Batteries.value_or(std::vector<hw::Battery>{})) {
        auto* battery = new BatteryInfo;
        battery->setProperty("BatteryStatus", QVariant::fromValue<quint16>(b.BatteryStatus));
        battery->setProperty("EstimatedChargeRemaining", QVariant::fromValue<quint16>(b.EstimatedChargeRemaining));
        battery->setProperty("DesignCapacity", QVariant::fromValue<quint32>(b.DesignCapacity));
        battery->setProperty("FullChargeCapacity", QVariant::fromValue<quint32>(b.FullChargeCapacity));
        snapshot.Batterys()->Append(battery);
    }
    for (const auto& s : stage.ComputerSystems.value_or(std::vector<hw::ComputerSystem>{})) {
        auto* system = new ComputerSystemInfo;
        system->setProperty("Name", Text(s.Name));
        system->setProperty("Vendor", Text(s.Vendor));
        system->setProperty("SKUNumber", Text(s.SKUNumber));
        system->setProperty("UUID", Text(s.UUID));
        snapshot.ComputerSystems()->Append(system);
    }
    for (const auto& v : stage.Volumes.value_or(std::vector<hw::Volume>{})) {
        auto* volume = new VolumeInfo;
        volume->setProperty("Name", Text(v.Name));
        volume->setProperty("VolumeName", Text(v.VolumeName));
        volume->setProperty("FileSystem", Text(v.FileSystem));
        volume->setProperty("FreeSpace", QVariant::fromValue<quint64>(v.FreeSpace));
        volume->setProperty("Size", QVariant::fromValue<quint64>(v.Size));
        snapshot.Volumes()->Append(volume);
    }
    for (const auto& p : stage.AntivirusProducts.value_or(std::vector<hw::Components::AntivirusProduct>{})) {
        auto* product = new AntivirusProductInfo;
        product->setProperty("DisplayName", Text(p.DisplayName));
        snapshot.AntivirusProducts()->Append(product);
    }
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

HardwareInfoSnapshot* HardwareInfoMapper::CurrentSnapshot() {
    return CurrentSlot().data();
}

QFuture<HardwareInfoSnapshot*> HardwareInfoMapper::CreateSnapshotAsync() {
    auto promise = std::make_shared<QPromise<HardwareInfoSnapshot*>>();
    promise->start();
    QFuture<HardwareInfoSnapshot*> future = promise->future();
    // The snapshot of this run, known on the UI thread once its first stage is in.
    auto snapshot = std::make_shared<QPointer<HardwareInfoSnapshot>>();

    threading::RunAsync([promise, snapshot] {
        InventoryRun::Callbacks callbacks;
        callbacks.OnGpuStage = [snapshot](GpuStage stage) {
            if (!stage.Succeeded) {
                Log()->Error("Reading the operating system and graphics adapters failed: {}", stage.Error);
            }
            OnUiThread([snapshot, stage = std::move(stage)] {
                auto* created = new HardwareInfoSnapshot(QCoreApplication::instance());
                *snapshot = created;
                CurrentSlot() = created;
                ApplyGpuStage(*created, stage);
                created->Readiness()->IsGpuInfoLoaded.store(true, std::memory_order_release);
            });
        };
        callbacks.OnNetworkStage = [snapshot](NetworkStage stage) {
            if (!stage.Succeeded) {
                Log()->Error("Reading the network adapters failed: {}", stage.Error);
            }
            OnUiThread([snapshot, stage = std::move(stage)] {
                if (HardwareInfoSnapshot* s = snapshot->data()) {
                    ApplyNetworkStage(*s, stage);
                    s->Readiness()->IsNetworkInfoLoaded.store(true, std::memory_order_release);
                }
            });
        };
        callbacks.OnHardwareStage = [snapshot](HardwareStage stage) {
            for (const auto& error : stage.Errors) {
                Log()->Error("Reading the hardware failed: {}", error);
            }
            OnUiThread([snapshot, stage = std::move(stage)] {
                if (HardwareInfoSnapshot* s = snapshot->data()) {
                    ApplyHardwareStage(*s, stage);
                    s->Readiness()->IsHardwareInfoLoaded.store(true, std::memory_order_release);
                }
            });
        };
        {
            std::lock_guard lock(ReaderMutex());
            try {
                InventoryRun::Run(Hardware(), callbacks);
            } catch (const std::exception& e) {
                // Only creating the reader can get here; the run catches its own steps.
                Log()->Error(e, "The hardware reader could not be created");
                OnUiThread([snapshot] {
                    if (snapshot->isNull()) {
                        auto* created = new HardwareInfoSnapshot(QCoreApplication::instance());
                        *snapshot = created;
                        CurrentSlot() = created;
                    }
                    auto readiness = (*snapshot)->Readiness();
                    readiness->IsGpuInfoLoaded.store(true, std::memory_order_release);
                    readiness->IsNetworkInfoLoaded.store(true, std::memory_order_release);
                    readiness->IsHardwareInfoLoaded.store(true, std::memory_order_release);
                });
            }
        }
        try {
            utils::Production::Init();
        } catch (const std::exception& e) {
            Log()->Error(e, "Locating the scanner installation failed");
        }
        OnUiThread([promise, snapshot] {
            promise->addResult(snapshot->data());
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
        std::vector<hw::VideoController> gpus;
        try {
            std::lock_guard lock(ReaderMutex());
            auto& reader = Hardware();
            reader.RefreshVideoControllerList();
            gpus = reader.VideoControllerList();
        } catch (const std::exception& e) {
            Log()->Error(e, "Reading the graphics adapters again failed");
            promise->addResult(false);
            promise->finish();
            return;
        }
        OnUiThread([promise, gpus = std::move(gpus)] {
            HardwareInfoSnapshot* snapshot = EnsureCurrent();
            FillGpus(*snapshot->Gpus(), gpus);
            snapshot->MarkRead(HardwareInfoSnapshot::Part::Gpus);
            snapshot->Readiness()->IsGpuInfoLoaded.store(true, std::memory_order_release);
            promise->addResult(true);
            promise->finish();
        });
    });
    return future;
}

} // namespace velquist::models::hardware
