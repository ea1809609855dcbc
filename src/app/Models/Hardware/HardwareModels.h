#pragma once
// The observable records of one inventory, as the pages bind them. They are
// created and changed on the UI thread only; a property announces a change
// only when its value really changes (moc's MEMBER write compares first).
#include <cstdint>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velquist::models::hardware {

class OperatingSystemInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Records come from the inventory.")
    Q_PROPERTY(QString Name MEMBER _name NOTIFY NameChanged)
    Q_PROPERTY(QString Version MEMBER _version NOTIFY VersionChanged)
    Q_PROPERTY(bool IsWin11 MEMBER _isWin11 NOTIFY IsWin11Changed)
public:
    using QObject::QObject;
    QString Name() const { return _name; }
    QString Version() const { return _version; }
    bool IsWin11() const { return _isWin11; }
signals:
    void NameChanged();
    void VersionChanged();
    void IsWin11Changed();
private:
    QString _name;
    QString _version;
    bool _isWin11 = false;
};

class MemoryInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Records come from the inventory.")
    Q_PROPERTY(quint64 TotalPhysical MEMBER _totalPhysical NOTIFY TotalPhysicalChanged)
    Q_PROPERTY(quint64 AvailablePhysical MEMBER _availablePhysical NOTIFY AvailablePhysicalChanged)
public:
    using QObject::QObject;
    quint64 TotalPhysical() const { return _totalPhysical; }
    quint64 AvailablePhysical() const { return _availablePhysical; }
signals:
    void TotalPhysicalChanged();
    void AvailablePhysicalChanged();
private:
    quint64 _totalPhysical = 0;
    quint64 _availablePhysical = 0;
};

class ComputerSystemInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Records come from the inventory.")
    Q_PROPERTY(QString Name MEMBER _name NOTIFY NameChanged)
    Q_PROPERTY(QString Vendor MEMBER _vendor NOTIFY VendorChanged)
    Q_PROPERTY(QString SKUNumber MEMBER _skuNumber NOTIFY SKUNumberChanged)
    Q_PROPERTY(QString UUID MEMBER _uuid NOTIFY UUIDChanged)
public:
    using QObject::QObject;
    QString Name() const { return _name; }
    QString Vendor() const { return _vendor; }
signals:
    void NameChanged();
    void VendorChanged();
    void SKUNumberChanged();
    void UUIDChanged();
private:
    QString _name;
    QString _vendor;
    QString _skuNumber;
    QString _uuid;
};

class CpuInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Records come from the inventory.")
    Q_PROPERTY(QString Name MEMBER _name NOTIFY NameChanged)
    Q_PROPERTY(QString Manufacturer MEMBER _manufacturer NOTIFY ManufacturerChanged)
    Q_PROPERTY(quint32 NumberOfCores MEMBER _numberOfCores NOTIFY NumberOfCoresChanged)
    Q_PROPERTY(quint32 NumberOfLogicalProcessors MEMBER _numberOfLogicalProcessors NOTIFY NumberOfLogicalProcessorsChanged)
    Q_PROPERTY(quint32 CurrentClockSpeed MEMBER _currentClockSpeed NOTIFY CurrentClockSpeedChanged)
    Q_PROPERTY(quint32 MaxClockSpeed MEMBER _maxClockSpeed NOTIFY MaxClockSpeedChanged)
    Q_PROPERTY(quint64 PercentProcessorTime MEMBER _percentProcessorTime NOTIFY PercentProcessorTimeChanged)
    Q_PROPERTY(qint32 MultithreadRating MEMBER _multithreadRating NOTIFY MultithreadRatingChanged)
public:
    using QObject::QObject;
    QString Name() const { return _name; }
    quint32 MaxClockSpeed() const { return _maxClockSpeed; }
    qint32 MultithreadRating() const { return _multithreadRating; }
signals:
    void NameChanged();
    void ManufacturerChanged();
    void NumberOfCoresChanged();
    void NumberOfLogicalProcessorsChanged();
    void CurrentClockSpeedChanged();
    void MaxClockSpeedChanged();
    void PercentProcessorTimeChanged();
    void MultithreadRatingChanged();
private:
    QString _name;
    QString _manufacturer;
    quint32 _numberOfCores = 0;
    quint32 _numberOfLogicalProcessors = 0;
    quint32 _currentClockSpeed = 0;
    quint32 _maxClockSpeed = 0;
    quint64 _percentProcessorTime = 0;
    qint32 _multithreadRating = 0;
};

class GpuInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Records come from the inventory.")
    Q_PROPERTY(QString Name MEMBER _name NOTIFY NameChanged)
    Q_PROPERTY(QString Manufacturer MEMBER _manufacturer NOTIFY ManufacturerChanged)
    Q_PROPERTY(QString DriverVersion MEMBER _driverVersion NOTIFY DriverVersionChanged)
    Q_PROPERTY(QString DriverDate MEMBER _driverDate NOTIFY DriverDateChanged)
    Q_PROPERTY(quint64 AdapterRAM MEMBER _adapterRAM NOTIFY AdapterRAMChanged)
    Q_PROPERTY(quint32 CurrentHorizontalResolution MEMBER _currentHorizontalResolution NOTIFY CurrentHorizontalResolutionChanged)
    Q_PROPERTY(quint32 CurrentVerticalResolution MEMBER _currentVerticalResolution NOTIFY CurrentVerticalResolutionChanged)
    Q_PROPERTY(quint32 CurrentRefreshRate MEMBER _currentRefreshRate NOTIFY CurrentRefreshRateChanged)
public:
    using QObject::QObject;
    QString Name() const { return _name; }
    QString DriverVersion() const { return _driverVersion; }
    quint64 AdapterRAM() const { return _adapterRAM; }
signals:
    void NameChanged();
    void ManufacturerChanged();
    void DriverVersionChanged();
    void DriverDateChanged();
    void AdapterRAMChanged();
    void CurrentHorizontalResolutionChanged();
    void CurrentVerticalResolutionChanged();
    void CurrentRefreshRateChanged();
private:
    QString _name;
    QString _manufacturer;
    QString _driverVersion;
    QString _driverDate;
    quint64 _adapterRAM = 0;
    quint32 _currentHorizontalResolution = 0;
    quint32 _currentVerticalResolution = 0;
    quint32 _currentRefreshRate = 0;
};

class VolumeInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Records come from the inventory.")
    Q_PROPERTY(QString Name MEMBER _name NOTIFY NameChanged)
    Q_PROPERTY(QString VolumeName MEMBER _volumeName NOTIFY VolumeNameChanged)
    Q_PROPERTY(QString FileSystem MEMBER _fileSystem NOTIFY FileSystemChanged)
    Q_PROPERTY(quint64 FreeSpace MEMBER _freeSpace NOTIFY FreeSpaceChanged)
    Q_PROPERTY(quint64 Size MEMBER _size NOTIFY SizeChanged)
public:
    using QObject::QObject;
    QString Name() const { return _name; }
    quint64 FreeSpace() const { return _freeSpace; }
    quint64 Size() const { return _size; }
signals:
    void NameChanged();
    void VolumeNameChanged();
    void FileSystemChanged();
    void FreeSpaceChanged();
    void SizeChanged();
private:
    QString _name;
    QString _volumeName;
    QString _fileSystem;
    quint64 _freeSpace = 0;
    quint64 _size = 0;
};

class AntivirusProductInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Records come from the inventory.")
    Q_PROPERTY(QString DisplayName MEMBER _displayName NOTIFY DisplayNameChanged)
public:
    using QObject::QObject;
    QString DisplayName() const { return _displayName; }
signals:
    void DisplayNameChanged();
private:
    QString _displayName;
};

class NetworkAdapterInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Records come from the inventory.")
    Q_PROPERTY(QString Name MEMBER _name NOTIFY NameChanged)
    Q_PROPERTY(QString DriverVersion MEMBER _driverVersion NOTIFY DriverVersionChanged)
    Q_PROPERTY(QString DriverDate MEMBER _driverDate NOTIFY DriverDateChanged)
public:
    using QObject::QObject;
    QString Name() const { return _name; }
signals:
    void NameChanged();
    void DriverVersionChanged();
    void DriverDateChanged();
private:
    QString _name;
    QString _driverVersion;
    QString _driverDate;
};

class BatteryInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Records come from the inventory.")
    Q_PROPERTY(quint16 BatteryStatus MEMBER _batteryStatus NOTIFY BatteryStatusChanged)
    Q_PROPERTY(quint16 EstimatedChargeRemaining MEMBER _estimatedChargeRemaining NOTIFY EstimatedChargeRemainingChanged)
    Q_PROPERTY(quint32 DesignCapacity MEMBER _designCapacity NOTIFY DesignCapacityChanged)
    Q_PROPERTY(quint32 FullChargeCapacity MEMBER _fullChargeCapacity NOTIFY FullChargeCapacityChanged)
public:
    using QObject::QObject;
    quint16 BatteryStatus() const { return _batteryStatus; }
signals:
    void BatteryStatusChanged();
    void EstimatedChargeRemainingChanged();
    void DesignCapacityChanged();
    void FullChargeCapacityChanged();
private:
    quint16 _batteryStatus = 0;
    quint16 _estimatedChargeRemaining = 0;
    quint32 _designCapacity = 0;
    quint32 _fullChargeCapacity = 0;
};

} // namespace velquist::models::hardware
