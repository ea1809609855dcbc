#pragma once
// Takes the inventory of this PC into the observable snapshot. The reading runs
// on the worker pool; each finished stage is handed to the UI thread, which
// builds the records. Nothing here waits on the UI thread, so a caller that
// blocks the UI thread on one of these futures never sees it finish.
#include <memory>
#include <vector>

#include <QFuture>

#include "velquist/hardware/HardwareInfo.h"
#include "Models/Hardware/HardwareInfoSnapshot.h"

namespace velquist::models::hardware {

class HardwareInfoMapper {
public:
    using SnapshotPtr = std::shared_ptr<HardwareInfoSnapshot>;

    // The program's one reader, created on first need with no WMI time-out and
    // never destroyed. Only the inventory tasks use it, one at a time.
    static velquist::hardware::HardwareInfo& Hardware();

    // Puts in the reader the next runs use (tests). Waits for a run that
    // uses the current reader.
    static void UseHardware(std::unique_ptr<velquist::hardware::HardwareInfo> reader);

    // One whole inventory; the result is the new snapshot, which becomes
    // CurrentSnapshot as soon as the first stage is in. A failing step is
    // logged, the later steps still run and every flag is set once its stage
    // has ended. Call it from the UI thread.
    static QFuture<SnapshotPtr> CreateSnapshotAsync();

    // The latest snapshot; null before the first run. Any thread may take it
    // and read its flags; the snapshot lives as long as someone holds it.
    static SnapshotPtr CurrentSnapshot();
    static void SetCurrentSnapshot(SnapshotPtr snapshot);

    // Finishes, on the UI thread, with the current snapshot as soon as it has
    // stage loaded (at once when it has). Nothing waits meanwhile: the future
    // stays open until an inventory gets there. Call it from the UI thread.
    static QFuture<SnapshotPtr> WhenLoaded(HardwareInfoSnapshot::Stage stage);
    // Hands the current snapshot to the waiters whose stage it has; called
    // when the current snapshot or one of its flags changes.
    static void SettleWaiters();

    // Reads the graphics adapters again and refills CurrentSnapshot's Gpus in
    // place (creating an empty snapshot when there is none). False when the
    // read failed; never ends with an exception.
    static QFuture<bool> RefreshVideoControllerListAsync();

    // The records of the reader's values, each new; called on the UI thread.
    static OperatingSystemInfo* MapOperatingSystem(const OperatingSystemData& os);
    static MemoryInfo* MapMemory(const velquist::hardware::MemoryStatus& memory);
    static CpuInfo* MapCpu(const velquist::hardware::CPU& cpu);
    static GpuInfo* MapGpu(const velquist::hardware::VideoController& gpu);
    static DiskInfo* MapDisk(const velquist::hardware::Drive& drive);
    static PartitionInfo* MapPartition(const velquist::hardware::Partition& partition);
    static VolumeInfo* MapVolume(const velquist::hardware::Volume& volume);
    static BatteryInfo* MapBattery(const velquist::hardware::Battery& battery);
    static ComputerSystemInfo* MapComputerSystem(const velquist::hardware::ComputerSystem& system);
    static AntivirusProductInfo* MapAntivirusProduct(const velquist::hardware::Components::AntivirusProduct& product);
    static NetworkAdapterInfo* MapNetworkAdapter(const velquist::hardware::NetworkAdapter& adapter);

    // A new collection with one new record per item, in order.
    template <class TRecord, class TItem>
    static ObjectListModel* MapList(const std::vector<TItem>& items, TRecord* (*map)(const TItem&)) {
        auto* list = new ObjectListModel;
        for (const TItem& item : items) {
            list->Append(map(item));
        }
        return list;
    }

    // Volume names in the current culture's order.
    static bool VolumeNameLess(const std::string& a, const std::string& b);
};

} // namespace velquist::models::hardware
