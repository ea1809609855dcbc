#include "Models/Hardware/HardwareModels.h"

#include "velquist/core/Models/Inventory.h"

namespace velquist::models::hardware {

CpuInfo::CpuInfo(QObject* parent) : ObservableObject(parent), _cpuCoreList(new ObjectListModel(this)) {}

PartitionInfo::PartitionInfo(QObject* parent) : ObservableObject(parent), _volumeList(new ObjectListModel(this)) {}

DiskInfo::DiskInfo(QObject* parent) : ObservableObject(parent), _partitionList(new ObjectListModel(this)) {}

QString GpuInfo::ShortFromWddm(const QString& wddm) {
    return QString::fromStdString(velquist::models::ShortFromWddm(wddm.toStdString()));
}

QString NetworkAdapterInfo::ToString() const {
    QString text;
    const auto line = [&text](const char* label, const QString& value) {
        text += QLatin1String(label) + value + QStringLiteral("\r\n");
    };
    line("AdapterType: ", _adapterType);
    line("Caption: ", _caption);
    line("Description: ", _description);
    line("MACAddress: ", _macAddress);
    line("Manufacturer: ", _manufacturer);
    line("Name: ", _name);
    line("NetConnectionID: ", _netConnectionID);
    line("ProductName: ", _productName);
    line("Speed: ", QString::number(_speed));
    line("BytesSentPersec: ", QString::number(_bytesSentPersec));
    line("BytesReceivedPersec: ", QString::number(_bytesReceivedPersec));
    line("DriverName: ", _driverName);
    line("DriverVersion: ", _driverVersion);
    line("DriverProvider: ", _driverProvider);
    line("DriverDate: ", _driverDate);
    return text;
}

} // namespace velquist::models::hardware
