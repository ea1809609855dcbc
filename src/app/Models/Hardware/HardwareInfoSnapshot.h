#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "Models/Hardware/HardwareModels.h"
#include "Models/ObjectListModel.h"

namespace velquist::models::hardware {

// Which parts of an inventory are in place. Pages on worker threads poll these,
// so they live outside the QObject: a flag is stored with release once its
// members are filled on the UI thread, and read with acquire.
struct SnapshotReadiness {
    std::atomic<bool> IsGpuInfoLoaded{false};
    std::atomic<bool> IsNetworkInfoLoaded{false};
    std::atomic<bool> IsHardwareInfoLoaded{false};
};

// The observable model of one inventory; lives on the UI thread.
class HardwareInfoSnapshot : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Snapshots come from the inventory.")
    Q_PROPERTY(velquist::models::hardware::OperatingSystemInfo* OS READ OS NOTIFY OSChanged)
    Q_PROPERTY(velquist::models::hardware::MemoryInfo* Memory READ Memory NOTIFY MemoryChanged)
    Q_PROPERTY(bool IsLaptop READ IsLaptop NOTIFY IsLaptopChanged)
    Q_PROPERTY(velquist::models::ObjectListModel* ComputerSystems READ ComputerSystems CONSTANT)
    Q_PROPERTY(velquist::models::ObjectListModel* Cpus READ Cpus CONSTANT)
    Q_PROPERTY(velquist::models::ObjectListModel* Gpus READ Gpus CONSTANT)
    Q_PROPERTY(velquist::models::ObjectListModel* Volumes READ Volumes CONSTANT)
    Q_PROPERTY(velquist::models::ObjectListModel* AntivirusProducts READ AntivirusProducts CONSTANT)
    Q_PROPERTY(velquist::models::ObjectListModel* NetworkAdapterInfos READ NetworkAdapterInfos CONSTANT)
    Q_PROPERTY(velquist::models::ObjectListModel* Batterys READ Batterys CONSTANT)
public:
    explicit HardwareInfoSnapshot(QObject* parent = nullptr);

    OperatingSystemInfo* OS() const { return _os; }
    MemoryInfo* Memory() const { return _memory; }
    bool IsLaptop() const { return _isLaptop; }
    ObjectListModel* ComputerSystems() const { return _computerSystems; }
    ObjectListModel* Cpus() const { return _cpus; }
    ObjectListModel* Gpus() const { return _gpus; }
    ObjectListModel* Volumes() const { return _volumes; }
    ObjectListModel* AntivirusProducts() const { return _antivirusProducts; }
    ObjectListModel* NetworkAdapterInfos() const { return _networkAdapterInfos; }
    ObjectListModel* Batterys() const { return _batterys; }

    // Takes ownership of the new record.
    void SetOS(OperatingSystemInfo* os);
    void SetMemory(MemoryInfo* memory);
    void SetIsLaptop(bool value);

    bool IsGpuInfoLoaded() const { return _readiness->IsGpuInfoLoaded.load(std::memory_order_acquire); }
    bool IsNetworkInfoLoaded() const { return _readiness->IsNetworkInfoLoaded.load(std::memory_order_acquire); }
    bool IsHardwareInfoLoaded() const { return _readiness->IsHardwareInfoLoaded.load(std::memory_order_acquire); }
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
    void MarkRead(Part part, bool read = true) {
        _readParts = read ? (_readParts | static_cast<unsigned>(part)) : (_readParts & ~static_cast<unsigned>(part));
    }

    // The capacities in bytes of the memory modules this run read.
    const std::vector<std::uint64_t>& MemoryModuleCapacities() const { return _memoryModuleCapacities; }
    void SetMemoryModuleCapacities(std::vector<std::uint64_t> value) { _memoryModuleCapacities = std::move(value); }

    // A worker may keep this past the snapshot's life.
    std::shared_ptr<SnapshotReadiness> Readiness() const { return _readiness; }

signals:
    void OSChanged();
    void MemoryChanged();
    void IsLaptopChanged();

private:
    OperatingSystemInfo* _os = nullptr;
    MemoryInfo* _memory = nullptr;
    bool _isLaptop = false;
    ObjectListModel* _computerSystems;
    ObjectListModel* _cpus;
    ObjectListModel* _gpus;
    ObjectListModel* _volumes;
    ObjectListModel* _antivirusProducts;
    ObjectListModel* _networkAdapterInfos;
    ObjectListModel* _batterys;
    unsigned _readParts = 0;
    std::vector<std::uint64_t> _memoryModuleCapacities;
    std::shared_ptr<SnapshotReadiness> _readiness = std::make_shared<SnapshotReadiness>();
};

} // namespace velquist::models::hardware
