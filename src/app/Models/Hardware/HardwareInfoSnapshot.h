#pragma once
#include <atomic>
#include <memory>
#include <mutex>

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "Models/Hardware/HardwareModels.h"
#include "velquist/core/Models/Inventory.h"
#include "Models/ObjectListModel.h"
#include "Models/ObservableObject.h"

namespace velquist::models::hardware {

// The observable model of one inventory. It lives on the UI thread, where its
// members are set and bound. Other threads may hold it (through the shared
// pointer HardwareInfoMapper hands out) and read its three readiness flags
// (pages wait for one through HardwareInfoMapper::WhenLoaded); once a flag is
// set, they read the members it covers on the UI thread, or take the
// plain-data copy of its stage (GpuData, NetworkData, HardwareData).
class HardwareInfoSnapshot : public velquist::models::ObservableObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Snapshots come from the inventory.")
    Q_PROPERTY(velquist::models::hardware::OperatingSystemInfo* OS READ OS WRITE SetOS NOTIFY OSChanged FINAL)
    Q_PROPERTY(velquist::models::hardware::MemoryInfo* Memory READ Memory WRITE SetMemory NOTIFY MemoryChanged FINAL)
    Q_PROPERTY(velquist::models::ObjectListModel* Cpus READ Cpus WRITE SetCpus NOTIFY CpusChanged FINAL)
    Q_PROPERTY(velquist::models::ObjectListModel* Gpus READ Gpus WRITE SetGpus NOTIFY GpusChanged FINAL)
    Q_PROPERTY(velquist::models::ObjectListModel* Disks READ Disks WRITE SetDisks NOTIFY DisksChanged FINAL)
    Q_PROPERTY(velquist::models::ObjectListModel* Batterys READ Batterys WRITE SetBatterys NOTIFY BatterysChanged FINAL)
    Q_PROPERTY(velquist::models::ObjectListModel* ComputerSystems READ ComputerSystems WRITE SetComputerSystems NOTIFY
                   ComputerSystemsChanged FINAL)
    Q_PROPERTY(velquist::models::ObjectListModel* Volumes READ Volumes WRITE SetVolumes NOTIFY VolumesChanged FINAL)
    Q_PROPERTY(velquist::models::ObjectListModel* AntivirusProducts READ AntivirusProducts WRITE SetAntivirusProducts
                   NOTIFY AntivirusProductsChanged FINAL)
    Q_PROPERTY(velquist::models::ObjectListModel* NetworkAdapterInfos READ NetworkAdapterInfos WRITE
                   SetNetworkAdapterInfos NOTIFY NetworkAdapterInfosChanged FINAL)
    Q_PROPERTY(bool IsLaptop READ IsLaptop WRITE SetIsLaptop NOTIFY IsLaptopChanged FINAL)
    Q_PROPERTY(bool IsGpuInfoLoaded READ IsGpuInfoLoaded WRITE SetIsGpuInfoLoaded NOTIFY IsGpuInfoLoadedChanged FINAL)
    Q_PROPERTY(bool IsNetworkInfoLoaded READ IsNetworkInfoLoaded WRITE SetIsNetworkInfoLoaded NOTIFY
                   IsNetworkInfoLoadedChanged FINAL)
    Q_PROPERTY(bool IsHardwareInfoLoaded READ IsHardwareInfoLoaded WRITE SetIsHardwareInfoLoaded NOTIFY
                   IsHardwareInfoLoadedChanged FINAL)
public:
    // An empty snapshot: no OS, no Memory, eight empty collections, every flag clear.
    explicit HardwareInfoSnapshot(QObject* parent = nullptr);

    // A new snapshot for sharing across threads: whichever holder lets go last,
    // the object is deleted on the thread it lives on (the UI thread).
    static std::shared_ptr<HardwareInfoSnapshot> Create();

    OperatingSystemInfo* OS() const { return _os; }
    MemoryInfo* Memory() const { return _memory; }
    ObjectListModel* Cpus() const { return _cpus; }
    ObjectListModel* Gpus() const { return _gpus; }
    ObjectListModel* Disks() const { return _disks; }
    ObjectListModel* Batterys() const { return _batterys; }
    ObjectListModel* ComputerSystems() const { return _computerSystems; }
    ObjectListModel* Volumes() const { return _volumes; }
    ObjectListModel* AntivirusProducts() const { return _antivirusProducts; }
    ObjectListModel* NetworkAdapterInfos() const { return _networkAdapterInfos; }
    bool IsLaptop() const { return _isLaptop; }

    // The setters take ownership of the new record or collection.
    void SetOS(OperatingSystemInfo* value) { SetOwned(_os, value, "OS", &HardwareInfoSnapshot::OSChanged); }
    void SetMemory(MemoryInfo* value) { SetOwned(_memory, value, "Memory", &HardwareInfoSnapshot::MemoryChanged); }
    void SetCpus(ObjectListModel* value) { SetOwned(_cpus, value, "Cpus", &HardwareInfoSnapshot::CpusChanged); }
    void SetGpus(ObjectListModel* value) { SetOwned(_gpus, value, "Gpus", &HardwareInfoSnapshot::GpusChanged); }
    void SetDisks(ObjectListModel* value) { SetOwned(_disks, value, "Disks", &HardwareInfoSnapshot::DisksChanged); }
    void SetBatterys(ObjectListModel* value) {
        SetOwned(_batterys, value, "Batterys", &HardwareInfoSnapshot::BatterysChanged);
    }
    void SetComputerSystems(ObjectListModel* value) {
        SetOwned(_computerSystems, value, "ComputerSystems", &HardwareInfoSnapshot::ComputerSystemsChanged);
    }
    void SetVolumes(ObjectListModel* value) {
        SetOwned(_volumes, value, "Volumes", &HardwareInfoSnapshot::VolumesChanged);
    }
    void SetAntivirusProducts(ObjectListModel* value) {
        SetOwned(_antivirusProducts, value, "AntivirusProducts", &HardwareInfoSnapshot::AntivirusProductsChanged);
    }
    void SetNetworkAdapterInfos(ObjectListModel* value) {
        SetOwned(_networkAdapterInfos, value, "NetworkAdapterInfos", &HardwareInfoSnapshot::NetworkAdapterInfosChanged);
    }
    void SetIsLaptop(bool value) { SetProperty(_isLaptop, value, "IsLaptop", &HardwareInfoSnapshot::IsLaptopChanged); }

    // Safe to read from any thread. A flag is set only after the members it
    // covers are final (release), so a reader that sees it (acquire) sees them.
    bool IsGpuInfoLoaded() const { return _isGpuInfoLoaded.load(std::memory_order_acquire); }
    bool IsNetworkInfoLoaded() const { return _isNetworkInfoLoaded.load(std::memory_order_acquire); }
    bool IsHardwareInfoLoaded() const { return _isHardwareInfoLoaded.load(std::memory_order_acquire); }
    void SetIsGpuInfoLoaded(bool value);
    void SetIsNetworkInfoLoaded(bool value);
    void SetIsHardwareInfoLoaded(bool value);

    // The three stages of an inventory, each with its readiness flag.
    enum class Stage { GpuInfo, NetworkInfo, HardwareInfo };
    bool IsLoaded(Stage stage) const;

    // Plain-data copies of each stage as the reader gave it, for worker
    // threads; null until the stage is in. Safe to call from any thread.
    std::shared_ptr<const GpuStage> GpuData() const;
    std::shared_ptr<const NetworkStage> NetworkData() const;
    std::shared_ptr<const HardwareStage> HardwareData() const;
    void SetGpuData(std::shared_ptr<const GpuStage> value);
    void SetNetworkData(std::shared_ptr<const NetworkStage> value);
    void SetHardwareData(std::shared_ptr<const HardwareStage> value);

    // Which categories the run could read (an empty list that was read counts).
    enum class Part : unsigned {
        OperatingSystem = 1u << 0,
        Gpus = 1u << 1,
        NetworkAdapters = 1u << 2,
        Memory = 1u << 3,
        Cpus = 1u << 4,
        Volumes = 1u << 5,
        Batteries = 1u << 6,
        ComputerSystems = 1u << 7,
        AntivirusProducts = 1u << 8,
    };
    bool WasRead(Part part) const { return (_readParts & static_cast<unsigned>(part)) != 0; }
    void MarkRead(Part part, bool read = true);

signals:
    void OSChanged();
    void MemoryChanged();
    void CpusChanged();
    void GpusChanged();
    void DisksChanged();
    void BatterysChanged();
    void ComputerSystemsChanged();
    void VolumesChanged();
    void AntivirusProductsChanged();
    void NetworkAdapterInfosChanged();
    void IsLaptopChanged();
    void IsGpuInfoLoadedChanged();
    void IsNetworkInfoLoadedChanged();
    void IsHardwareInfoLoadedChanged();
    void ReadPartsChanged();

private:
    OperatingSystemInfo* _os = nullptr;
    MemoryInfo* _memory = nullptr;
    ObjectListModel* _cpus;
    ObjectListModel* _gpus;
    ObjectListModel* _disks;
    ObjectListModel* _batterys;
    ObjectListModel* _computerSystems;
    ObjectListModel* _volumes;
    ObjectListModel* _antivirusProducts;
    ObjectListModel* _networkAdapterInfos;
    bool _isLaptop = false;
    std::atomic<bool> _isGpuInfoLoaded{false};
    std::atomic<bool> _isNetworkInfoLoaded{false};
    std::atomic<bool> _isHardwareInfoLoaded{false};
    unsigned _readParts = 0;

    mutable std::mutex _dataMutex;
    std::shared_ptr<const GpuStage> _gpuData;
    std::shared_ptr<const NetworkStage> _networkData;
    std::shared_ptr<const HardwareStage> _hardwareData;
};

} // namespace velquist::models::hardware
