#include "Models/Hardware/HardwareInfoSnapshot.h"

#include "Models/Hardware/HardwareInfoMapper.h"

namespace velquist::models::hardware {

HardwareInfoSnapshot::HardwareInfoSnapshot(QObject* parent)
    : ObservableObject(parent), _cpus(new ObjectListModel(this)), _gpus(new ObjectListModel(this)),
      _disks(new ObjectListModel(this)), _batterys(new ObjectListModel(this)),
      _computerSystems(new ObjectListModel(this)), _volumes(new ObjectListModel(this)),
      _antivirusProducts(new ObjectListModel(this)), _networkAdapterInfos(new ObjectListModel(this)) {}

std::shared_ptr<HardwareInfoSnapshot> HardwareInfoSnapshot::Create() {
    // deleteLater posts the deletion to the object's own thread, whichever
    // thread drops the last reference.
    return {new HardwareInfoSnapshot, [](HardwareInfoSnapshot* snapshot) { snapshot->deleteLater(); }};
}

void HardwareInfoSnapshot::SetIsGpuInfoLoaded(bool value) {
    if (SetProperty(_isGpuInfoLoaded, value, "IsGpuInfoLoaded", &HardwareInfoSnapshot::IsGpuInfoLoadedChanged)) {
        HardwareInfoMapper::SettleWaiters();
    }
}
void HardwareInfoSnapshot::SetIsNetworkInfoLoaded(bool value) {
    if (SetProperty(_isNetworkInfoLoaded, value, "IsNetworkInfoLoaded",
                    &HardwareInfoSnapshot::IsNetworkInfoLoadedChanged)) {
        HardwareInfoMapper::SettleWaiters();
    }
}
void HardwareInfoSnapshot::SetIsHardwareInfoLoaded(bool value) {
    if (SetProperty(_isHardwareInfoLoaded, value, "IsHardwareInfoLoaded",
                    &HardwareInfoSnapshot::IsHardwareInfoLoadedChanged)) {
        HardwareInfoMapper::SettleWaiters();
    }
}

bool HardwareInfoSnapshot::IsLoaded(Stage stage) const {
    switch (stage) {
    case Stage::GpuInfo:
        return IsGpuInfoLoaded();
    case Stage::NetworkInfo:
        return IsNetworkInfoLoaded();
    case Stage::HardwareInfo:
        return IsHardwareInfoLoaded();
    }
    return false;
}

std::shared_ptr<const GpuStage> HardwareInfoSnapshot::GpuData() const {
    std::lock_guard lock(_dataMutex);
    return _gpuData;
}
std::shared_ptr<const NetworkStage> HardwareInfoSnapshot::NetworkData() const {
    std::lock_guard lock(_dataMutex);
    return _networkData;
}
std::shared_ptr<const HardwareStage> HardwareInfoSnapshot::HardwareData() const {
    std::lock_guard lock(_dataMutex);
    return _hardwareData;
}
void HardwareInfoSnapshot::SetGpuData(std::shared_ptr<const GpuStage> value) {
    std::lock_guard lock(_dataMutex);
    _gpuData = std::move(value);
}
void HardwareInfoSnapshot::SetNetworkData(std::shared_ptr<const NetworkStage> value) {
    std::lock_guard lock(_dataMutex);
    _networkData = std::move(value);
}
void HardwareInfoSnapshot::SetHardwareData(std::shared_ptr<const HardwareStage> value) {
    std::lock_guard lock(_dataMutex);
    _hardwareData = std::move(value);
}

void HardwareInfoSnapshot::MarkRead(Part part, bool read) {
    const unsigned bit = static_cast<unsigned>(part);
    const unsigned parts = read ? (_readParts | bit) : (_readParts & ~bit);
    if (parts != _readParts) {
        _readParts = parts;
        emit ReadPartsChanged();
    }
}

} // namespace velquist::models::hardware
