#include "Models/Hardware/HardwareInfoSnapshot.h"

namespace velquist::models::hardware {

HardwareInfoSnapshot::HardwareInfoSnapshot(QObject* parent)
    : QObject(parent),
      _computerSystems(new ObjectListModel(this)),
      _cpus(new ObjectListModel(this)),
      _gpus(new ObjectListModel(this)),
      _volumes(new ObjectListModel(this)),
      _antivirusProducts(new ObjectListModel(this)),
      _networkAdapterInfos(new ObjectListModel(this)),
      _batterys(new ObjectListModel(this)) {}

// A replaced record goes with deleteLater: a binding may still hold it until
// the change notice has been handled.
void HardwareInfoSnapshot::SetOS(OperatingSystemInfo* os) {
    if (os == _os) {
        return;
    }
    if (os != nullptr) {
        os->setParent(this);
    }
    OperatingSystemInfo* old = _os;
    _os = os;
    emit OSChanged();
    if (old != nullptr) {
        old->deleteLater();
    }
}

void HardwareInfoSnapshot::SetMemory(MemoryInfo* memory) {
    if (memory == _memory) {
        return;
    }
    if (memory != nullptr) {
        memory->setParent(this);
    }
    MemoryInfo* old = _memory;
    _memory = memory;
    emit MemoryChanged();
    if (old != nullptr) {
        old->deleteLater();
    }
}

void HardwareInfoSnapshot::SetIsLaptop(bool value) {
    if (value == _isLaptop) {
        return;
    }
    _isLaptop = value;
    emit IsLaptopChanged();
}

} // namespace velquist::models::hardware
