#pragma once
// The observable records of one inventory, as the pages bind them. Every
// member is a writable property whose setter announces a change only when the
// value really changes. Lists are owned by their record; a record is owned by
// the list or snapshot that holds it. Unsigned and 64-bit members keep their
// exact types in C++ and show to QML as double (a JavaScript number, exact to
// 2^53): Qt 6.4's QML tooling knows no unsigned or 64-bit integer type, so
// bindings over them could be neither checked nor compiled.
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "velquist/hardware/IPAddress.h"
#include "Models/ObjectListModel.h"
#include "Models/ObservableObject.h"

namespace velquist::models::hardware {

// The operating system.
class OperatingSystemInfo : public velquist::models::ObservableObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Records come from the inventory.")
    Q_PROPERTY(QString Name READ Name WRITE SetName NOTIFY NameChanged FINAL)
    Q_PROPERTY(QString Version READ Version WRITE SetVersion NOTIFY VersionChanged FINAL)
    Q_PROPERTY(bool IsWin11 READ IsWin11 WRITE SetIsWin11 NOTIFY IsWin11Changed FINAL)
public:
    using ObservableObject::ObservableObject;

    QString Name() const { return _name; }
    QString Version() const { return _version; }
    bool IsWin11() const { return _isWin11; }
    void SetName(const QString& value) { SetProperty(_name, value, "Name", &OperatingSystemInfo::NameChanged); }
    void SetVersion(const QString& value) {
        SetProperty(_version, value, "Version", &OperatingSystemInfo::VersionChanged);
    }
    void SetIsWin11(bool value) { SetProperty(_isWin11, value, "IsWin11", &OperatingSystemInfo::IsWin11Changed); }

signals:
    void NameChanged();
    void VersionChanged();
    void IsWin11Changed();

private:
    QString _name;
    QString _version;
    bool _isWin11 = false;
};

// The global memory status, in bytes.
class MemoryInfo : public velquist::models::ObservableObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Records come from the inventory.")
    Q_PROPERTY(double TotalPhysical READ TotalPhysical WRITE SetTotalPhysical NOTIFY TotalPhysicalChanged FINAL)
    Q_PROPERTY(double AvailablePhysical READ AvailablePhysical WRITE SetAvailablePhysical NOTIFY
                   AvailablePhysicalChanged FINAL)
    Q_PROPERTY(double TotalPageFile READ TotalPageFile WRITE SetTotalPageFile NOTIFY TotalPageFileChanged FINAL)
    Q_PROPERTY(double AvailablePageFile READ AvailablePageFile WRITE SetAvailablePageFile NOTIFY
                   AvailablePageFileChanged FINAL)
    Q_PROPERTY(double TotalVirtual READ TotalVirtual WRITE SetTotalVirtual NOTIFY TotalVirtualChanged FINAL)
    Q_PROPERTY(
        double AvailableVirtual READ AvailableVirtual WRITE SetAvailableVirtual NOTIFY AvailableVirtualChanged FINAL)
    Q_PROPERTY(double AvailableExtendedVirtual READ AvailableExtendedVirtual WRITE SetAvailableExtendedVirtual NOTIFY
                   AvailableExtendedVirtualChanged FINAL)
public:
    using ObservableObject::ObservableObject;

    quint64 TotalPhysical() const { return _totalPhysical; }
    quint64 AvailablePhysical() const { return _availablePhysical; }
    quint64 TotalPageFile() const { return _totalPageFile; }
    quint64 AvailablePageFile() const { return _availablePageFile; }
    quint64 TotalVirtual() const { return _totalVirtual; }
    quint64 AvailableVirtual() const { return _availableVirtual; }
    quint64 AvailableExtendedVirtual() const { return _availableExtendedVirtual; }
    void SetTotalPhysical(quint64 value) {
        SetProperty(_totalPhysical, value, "TotalPhysical", &MemoryInfo::TotalPhysicalChanged);
    }
    void SetAvailablePhysical(quint64 value) {
        SetProperty(_availablePhysical, value, "AvailablePhysical", &MemoryInfo::AvailablePhysicalChanged);
    }
    void SetTotalPageFile(quint64 value) {
        SetProperty(_totalPageFile, value, "TotalPageFile", &MemoryInfo::TotalPageFileChanged);
    }
    void SetAvailablePageFile(quint64 value) {
        SetProperty(_availablePageFile, value, "AvailablePageFile", &MemoryInfo::AvailablePageFileChanged);
    }
    void SetTotalVirtual(quint64 value) {
        SetProperty(_totalVirtual, value, "TotalVirtual", &MemoryInfo::TotalVirtualChanged);
    }
    void SetAvailableVirtual(quint64 value) {
        SetProperty(_availableVirtual, value, "AvailableVirtual", &MemoryInfo::AvailableVirtualChanged);
    }
    void SetAvailableExtendedVirtual(quint64 value) {
        SetProperty(_availableExtendedVirtual, value, "AvailableExtendedVirtual",
                    &MemoryInfo::AvailableExtendedVirtualChanged);
    }

signals:
    void TotalPhysicalChanged();
    void AvailablePhysicalChanged();
    void TotalPageFileChanged();
    void AvailablePageFileChanged();
    void TotalVirtualChanged();
    void AvailableVirtualChanged();
    void AvailableExtendedVirtualChanged();

private:
    quint64 _totalPhysical = 0;
    quint64 _availablePhysical = 0;
    quint64 _totalPageFile = 0;
    quint64 _availablePageFile = 0;
    quint64 _totalVirtual = 0;
    quint64 _availableVirtual = 0;
    quint64 _availableExtendedVirtual = 0;
};

// One logical processor and its load in percent.
class CpuCoreInfo : public velquist::models::ObservableObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Records come from the inventory.")
    Q_PROPERTY(QString Name READ Name WRITE SetName NOTIFY NameChanged FINAL)
    Q_PROPERTY(double PercentProcessorTime READ PercentProcessorTime WRITE SetPercentProcessorTime NOTIFY
                   PercentProcessorTimeChanged FINAL)
public:
    using ObservableObject::ObservableObject;

    QString Name() const { return _name; }
    quint64 PercentProcessorTime() const { return _percentProcessorTime; }
    void SetName(const QString& value) { SetProperty(_name, value, "Name", &CpuCoreInfo::NameChanged); }
    void SetPercentProcessorTime(quint64 value) {
        SetProperty(_percentProcessorTime, value, "PercentProcessorTime", &CpuCoreInfo::PercentProcessorTimeChanged);
    }

signals:
    void NameChanged();
    void PercentProcessorTimeChanged();

private:
    QString _name;
    quint64 _percentProcessorTime = 0;
};

// One processor package. MultithreadRating is set by the dashboard from its rating table.
class CpuInfo : public velquist::models::ObservableObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Records come from the inventory.")
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption NOTIFY CaptionChanged FINAL)
    Q_PROPERTY(double CurrentClockSpeed READ CurrentClockSpeed WRITE SetCurrentClockSpeed NOTIFY
                   CurrentClockSpeedChanged FINAL)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription NOTIFY DescriptionChanged FINAL)
    Q_PROPERTY(double L1InstructionCacheSize READ L1InstructionCacheSize WRITE SetL1InstructionCacheSize NOTIFY
                   L1InstructionCacheSizeChanged FINAL)
    Q_PROPERTY(double L1DataCacheSize READ L1DataCacheSize WRITE SetL1DataCacheSize NOTIFY L1DataCacheSizeChanged FINAL)
    Q_PROPERTY(double L2CacheSize READ L2CacheSize WRITE SetL2CacheSize NOTIFY L2CacheSizeChanged FINAL)
    Q_PROPERTY(double L3CacheSize READ L3CacheSize WRITE SetL3CacheSize NOTIFY L3CacheSizeChanged FINAL)
    Q_PROPERTY(QString Manufacturer READ Manufacturer WRITE SetManufacturer NOTIFY ManufacturerChanged FINAL)
    Q_PROPERTY(double MaxClockSpeed READ MaxClockSpeed WRITE SetMaxClockSpeed NOTIFY MaxClockSpeedChanged FINAL)
    Q_PROPERTY(QString Name READ Name WRITE SetName NOTIFY NameChanged FINAL)
    Q_PROPERTY(double NumberOfCores READ NumberOfCores WRITE SetNumberOfCores NOTIFY NumberOfCoresChanged FINAL)
    Q_PROPERTY(double NumberOfLogicalProcessors READ NumberOfLogicalProcessors WRITE SetNumberOfLogicalProcessors NOTIFY
                   NumberOfLogicalProcessorsChanged FINAL)
    Q_PROPERTY(QString ProcessorId READ ProcessorId WRITE SetProcessorId NOTIFY ProcessorIdChanged FINAL)
    Q_PROPERTY(
        bool SecondLevelAddressTranslationExtensions READ SecondLevelAddressTranslationExtensions WRITE
            SetSecondLevelAddressTranslationExtensions NOTIFY SecondLevelAddressTranslationExtensionsChanged FINAL)
    Q_PROPERTY(QString SocketDesignation READ SocketDesignation WRITE SetSocketDesignation NOTIFY
                   SocketDesignationChanged FINAL)
    Q_PROPERTY(bool VirtualizationFirmwareEnabled READ VirtualizationFirmwareEnabled WRITE
                   SetVirtualizationFirmwareEnabled NOTIFY VirtualizationFirmwareEnabledChanged FINAL)
    Q_PROPERTY(bool VMMonitorModeExtensions READ VMMonitorModeExtensions WRITE SetVMMonitorModeExtensions NOTIFY
                   VMMonitorModeExtensionsChanged FINAL)
    Q_PROPERTY(double PercentProcessorTime READ PercentProcessorTime WRITE SetPercentProcessorTime NOTIFY
                   PercentProcessorTimeChanged FINAL)
    Q_PROPERTY(velquist::models::ObjectListModel* CpuCoreList READ CpuCoreList WRITE SetCpuCoreList NOTIFY
                   CpuCoreListChanged FINAL)
    Q_PROPERTY(
        int MultithreadRating READ MultithreadRating WRITE SetMultithreadRating NOTIFY MultithreadRatingChanged FINAL)
public:
    explicit CpuInfo(QObject* parent = nullptr);

    QString Caption() const { return _caption; }
    quint32 CurrentClockSpeed() const { return _currentClockSpeed; }
    QString Description() const { return _description; }
    quint32 L1InstructionCacheSize() const { return _l1InstructionCacheSize; }
    quint32 L1DataCacheSize() const { return _l1DataCacheSize; }
    quint32 L2CacheSize() const { return _l2CacheSize; }
    quint32 L3CacheSize() const { return _l3CacheSize; }
    QString Manufacturer() const { return _manufacturer; }
    quint32 MaxClockSpeed() const { return _maxClockSpeed; }
    QString Name() const { return _name; }
    quint32 NumberOfCores() const { return _numberOfCores; }
    quint32 NumberOfLogicalProcessors() const { return _numberOfLogicalProcessors; }
    QString ProcessorId() const { return _processorId; }
    bool SecondLevelAddressTranslationExtensions() const { return _secondLevelAddressTranslationExtensions; }
    QString SocketDesignation() const { return _socketDesignation; }
    bool VirtualizationFirmwareEnabled() const { return _virtualizationFirmwareEnabled; }
    bool VMMonitorModeExtensions() const { return _vmMonitorModeExtensions; }
    quint64 PercentProcessorTime() const { return _percentProcessorTime; }
    velquist::models::ObjectListModel* CpuCoreList() const { return _cpuCoreList; }
    qint32 MultithreadRating() const { return _multithreadRating; }
    void SetCaption(const QString& value) { SetProperty(_caption, value, "Caption", &CpuInfo::CaptionChanged); }
    void SetCurrentClockSpeed(quint32 value) {
        SetProperty(_currentClockSpeed, value, "CurrentClockSpeed", &CpuInfo::CurrentClockSpeedChanged);
    }
    void SetDescription(const QString& value) {
        SetProperty(_description, value, "Description", &CpuInfo::DescriptionChanged);
    }
    void SetL1InstructionCacheSize(quint32 value) {
        SetProperty(_l1InstructionCacheSize, value, "L1InstructionCacheSize", &CpuInfo::L1InstructionCacheSizeChanged);
    }
    void SetL1DataCacheSize(quint32 value) {
        SetProperty(_l1DataCacheSize, value, "L1DataCacheSize", &CpuInfo::L1DataCacheSizeChanged);
    }
    void SetL2CacheSize(quint32 value) {
        SetProperty(_l2CacheSize, value, "L2CacheSize", &CpuInfo::L2CacheSizeChanged);
    }
    void SetL3CacheSize(quint32 value) {
        SetProperty(_l3CacheSize, value, "L3CacheSize", &CpuInfo::L3CacheSizeChanged);
    }
    void SetManufacturer(const QString& value) {
        SetProperty(_manufacturer, value, "Manufacturer", &CpuInfo::ManufacturerChanged);
    }
    void SetMaxClockSpeed(quint32 value) {
        SetProperty(_maxClockSpeed, value, "MaxClockSpeed", &CpuInfo::MaxClockSpeedChanged);
    }
    void SetName(const QString& value) { SetProperty(_name, value, "Name", &CpuInfo::NameChanged); }
    void SetNumberOfCores(quint32 value) {
        SetProperty(_numberOfCores, value, "NumberOfCores", &CpuInfo::NumberOfCoresChanged);
    }
    void SetNumberOfLogicalProcessors(quint32 value) {
        SetProperty(_numberOfLogicalProcessors, value, "NumberOfLogicalProcessors",
                    &CpuInfo::NumberOfLogicalProcessorsChanged);
    }
    void SetProcessorId(const QString& value) {
        SetProperty(_processorId, value, "ProcessorId", &CpuInfo::ProcessorIdChanged);
    }
    void SetSecondLevelAddressTranslationExtensions(bool value) {
        SetProperty(_secondLevelAddressTranslationExtensions, value, "SecondLevelAddressTranslationExtensions",
                    &CpuInfo::SecondLevelAddressTranslationExtensionsChanged);
    }
    void SetSocketDesignation(const QString& value) {
        SetProperty(_socketDesignation, value, "SocketDesignation", &CpuInfo::SocketDesignationChanged);
    }
    void SetVirtualizationFirmwareEnabled(bool value) {
        SetProperty(_virtualizationFirmwareEnabled, value, "VirtualizationFirmwareEnabled",
                    &CpuInfo::VirtualizationFirmwareEnabledChanged);
    }
    void SetVMMonitorModeExtensions(bool value) {
        SetProperty(_vmMonitorModeExtensions, value, "VMMonitorModeExtensions",
                    &CpuInfo::VMMonitorModeExtensionsChanged);
    }
    void SetPercentProcessorTime(quint64 value) {
        SetProperty(_percentProcessorTime, value, "PercentProcessorTime", &CpuInfo::PercentProcessorTimeChanged);
    }
    // Takes ownership of the list.
    void SetCpuCoreList(velquist::models::ObjectListModel* value) {
        SetOwned(_cpuCoreList, value, "CpuCoreList", &CpuInfo::CpuCoreListChanged);
    }
    void SetMultithreadRating(qint32 value) {
        SetProperty(_multithreadRating, value, "MultithreadRating", &CpuInfo::MultithreadRatingChanged);
    }

signals:
    void CaptionChanged();
    void CurrentClockSpeedChanged();
    void DescriptionChanged();
    void L1InstructionCacheSizeChanged();
    void L1DataCacheSizeChanged();
    void L2CacheSizeChanged();
    void L3CacheSizeChanged();
    void ManufacturerChanged();
    void MaxClockSpeedChanged();
    void NameChanged();
    void NumberOfCoresChanged();
    void NumberOfLogicalProcessorsChanged();
    void ProcessorIdChanged();
    void SecondLevelAddressTranslationExtensionsChanged();
    void SocketDesignationChanged();
    void VirtualizationFirmwareEnabledChanged();
    void VMMonitorModeExtensionsChanged();
    void PercentProcessorTimeChanged();
    void CpuCoreListChanged();
    void MultithreadRatingChanged();

private:
    QString _caption;
    quint32 _currentClockSpeed = 0;
    QString _description;
    quint32 _l1InstructionCacheSize = 0;
    quint32 _l1DataCacheSize = 0;
    quint32 _l2CacheSize = 0;
    quint32 _l3CacheSize = 0;
    QString _manufacturer;
    quint32 _maxClockSpeed = 0;
    QString _name;
    quint32 _numberOfCores = 0;
    quint32 _numberOfLogicalProcessors = 0;
    QString _processorId;
    bool _secondLevelAddressTranslationExtensions = false;
    QString _socketDesignation;
    bool _virtualizationFirmwareEnabled = false;
    bool _vmMonitorModeExtensions = false;
    quint64 _percentProcessorTime = 0;
    velquist::models::ObjectListModel* _cpuCoreList = nullptr;
    qint32 _multithreadRating = 0;
};

// One graphics adapter; AdapterRAM in bytes (may exceed 4 GB).
class GpuInfo : public velquist::models::ObservableObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Records come from the inventory.")
    Q_PROPERTY(double AdapterRAM READ AdapterRAM WRITE SetAdapterRAM NOTIFY AdapterRAMChanged FINAL)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption NOTIFY CaptionChanged FINAL)
    Q_PROPERTY(double CurrentBitsPerPixel READ CurrentBitsPerPixel WRITE SetCurrentBitsPerPixel NOTIFY
                   CurrentBitsPerPixelChanged FINAL)
    Q_PROPERTY(double CurrentHorizontalResolution READ CurrentHorizontalResolution WRITE SetCurrentHorizontalResolution
                   NOTIFY CurrentHorizontalResolutionChanged FINAL)
    Q_PROPERTY(double CurrentNumberOfColors READ CurrentNumberOfColors WRITE SetCurrentNumberOfColors NOTIFY
                   CurrentNumberOfColorsChanged FINAL)
    Q_PROPERTY(double CurrentRefreshRate READ CurrentRefreshRate WRITE SetCurrentRefreshRate NOTIFY
                   CurrentRefreshRateChanged FINAL)
    Q_PROPERTY(double CurrentVerticalResolution READ CurrentVerticalResolution WRITE SetCurrentVerticalResolution NOTIFY
                   CurrentVerticalResolutionChanged FINAL)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription NOTIFY DescriptionChanged FINAL)
    Q_PROPERTY(QString DriverDate READ DriverDate WRITE SetDriverDate NOTIFY DriverDateChanged FINAL)
    Q_PROPERTY(QString DriverVersion READ DriverVersion WRITE SetDriverVersion NOTIFY DriverVersionChanged FINAL)
    Q_PROPERTY(QString Manufacturer READ Manufacturer WRITE SetManufacturer NOTIFY ManufacturerChanged FINAL)
    Q_PROPERTY(double MaxRefreshRate READ MaxRefreshRate WRITE SetMaxRefreshRate NOTIFY MaxRefreshRateChanged FINAL)
    Q_PROPERTY(double MinRefreshRate READ MinRefreshRate WRITE SetMinRefreshRate NOTIFY MinRefreshRateChanged FINAL)
    Q_PROPERTY(QString Name READ Name WRITE SetName NOTIFY NameChanged FINAL)
    Q_PROPERTY(QString VideoModeDescription READ VideoModeDescription WRITE SetVideoModeDescription NOTIFY
                   VideoModeDescriptionChanged FINAL)
    Q_PROPERTY(QString VideoProcessor READ VideoProcessor WRITE SetVideoProcessor NOTIFY VideoProcessorChanged FINAL)
    Q_PROPERTY(QString PNPDeviceID READ PNPDeviceID WRITE SetPNPDeviceID NOTIFY PNPDeviceIDChanged FINAL)
    // Worked out from DriverVersion on every read; a change of DriverVersion notifies DriverVersion only.
    Q_PROPERTY(QString DriverShortVersion READ DriverShortVersion FINAL)
public:
    using ObservableObject::ObservableObject;

    quint64 AdapterRAM() const { return _adapterRAM; }
    QString Caption() const { return _caption; }
    quint32 CurrentBitsPerPixel() const { return _currentBitsPerPixel; }
    quint32 CurrentHorizontalResolution() const { return _currentHorizontalResolution; }
    quint64 CurrentNumberOfColors() const { return _currentNumberOfColors; }
    quint32 CurrentRefreshRate() const { return _currentRefreshRate; }
    quint32 CurrentVerticalResolution() const { return _currentVerticalResolution; }
    QString Description() const { return _description; }
    QString DriverDate() const { return _driverDate; }
    QString DriverVersion() const { return _driverVersion; }
    QString Manufacturer() const { return _manufacturer; }
    quint32 MaxRefreshRate() const { return _maxRefreshRate; }
    quint32 MinRefreshRate() const { return _minRefreshRate; }
    QString Name() const { return _name; }
    QString VideoModeDescription() const { return _videoModeDescription; }
    QString VideoProcessor() const { return _videoProcessor; }
    QString PNPDeviceID() const { return _pnpDeviceID; }
    void SetAdapterRAM(quint64 value) { SetProperty(_adapterRAM, value, "AdapterRAM", &GpuInfo::AdapterRAMChanged); }
    void SetCaption(const QString& value) { SetProperty(_caption, value, "Caption", &GpuInfo::CaptionChanged); }
    void SetCurrentBitsPerPixel(quint32 value) {
        SetProperty(_currentBitsPerPixel, value, "CurrentBitsPerPixel", &GpuInfo::CurrentBitsPerPixelChanged);
    }
    void SetCurrentHorizontalResolution(quint32 value) {
        SetProperty(_currentHorizontalResolution, value, "CurrentHorizontalResolution",
                    &GpuInfo::CurrentHorizontalResolutionChanged);
    }
    void SetCurrentNumberOfColors(quint64 value) {
        SetProperty(_currentNumberOfColors, value, "CurrentNumberOfColors", &GpuInfo::CurrentNumberOfColorsChanged);
    }
    void SetCurrentRefreshRate(quint32 value) {
        SetProperty(_currentRefreshRate, value, "CurrentRefreshRate", &GpuInfo::CurrentRefreshRateChanged);
    }
    void SetCurrentVerticalResolution(quint32 value) {
        SetProperty(_currentVerticalResolution, value, "CurrentVerticalResolution",
                    &GpuInfo::CurrentVerticalResolutionChanged);
    }
    void SetDescription(const QString& value) {
        SetProperty(_description, value, "Description", &GpuInfo::DescriptionChanged);
    }
    void SetDriverDate(const QString& value) {
        SetProperty(_driverDate, value, "DriverDate", &GpuInfo::DriverDateChanged);
    }
    void SetDriverVersion(const QString& value) {
        SetProperty(_driverVersion, value, "DriverVersion", &GpuInfo::DriverVersionChanged);
    }
    void SetManufacturer(const QString& value) {
        SetProperty(_manufacturer, value, "Manufacturer", &GpuInfo::ManufacturerChanged);
    }
    void SetMaxRefreshRate(quint32 value) {
        SetProperty(_maxRefreshRate, value, "MaxRefreshRate", &GpuInfo::MaxRefreshRateChanged);
    }
    void SetMinRefreshRate(quint32 value) {
        SetProperty(_minRefreshRate, value, "MinRefreshRate", &GpuInfo::MinRefreshRateChanged);
    }
    void SetName(const QString& value) { SetProperty(_name, value, "Name", &GpuInfo::NameChanged); }
    void SetVideoModeDescription(const QString& value) {
        SetProperty(_videoModeDescription, value, "VideoModeDescription", &GpuInfo::VideoModeDescriptionChanged);
    }
    void SetVideoProcessor(const QString& value) {
        SetProperty(_videoProcessor, value, "VideoProcessor", &GpuInfo::VideoProcessorChanged);
    }
    void SetPNPDeviceID(const QString& value) {
        SetProperty(_pnpDeviceID, value, "PNPDeviceID", &GpuInfo::PNPDeviceIDChanged);
    }

    QString DriverShortVersion() const { return ShortFromWddm(_driverVersion); }
    // A four-part Windows driver version in the graphics vendor's short form ("31.0.15.3623" gives "536.23").
    static QString ShortFromWddm(const QString& wddm);

signals:
    void AdapterRAMChanged();
    void CaptionChanged();
    void CurrentBitsPerPixelChanged();
    void CurrentHorizontalResolutionChanged();
    void CurrentNumberOfColorsChanged();
    void CurrentRefreshRateChanged();
    void CurrentVerticalResolutionChanged();
    void DescriptionChanged();
    void DriverDateChanged();
    void DriverVersionChanged();
    void ManufacturerChanged();
    void MaxRefreshRateChanged();
    void MinRefreshRateChanged();
    void NameChanged();
    void VideoModeDescriptionChanged();
    void VideoProcessorChanged();
    void PNPDeviceIDChanged();

private:
    quint64 _adapterRAM = 0;
    QString _caption;
    quint32 _currentBitsPerPixel = 0;
    quint32 _currentHorizontalResolution = 0;
    quint64 _currentNumberOfColors = 0;
    quint32 _currentRefreshRate = 0;
    quint32 _currentVerticalResolution = 0;
    QString _description;
    QString _driverDate;
    QString _driverVersion;
    QString _manufacturer;
    quint32 _maxRefreshRate = 0;
    quint32 _minRefreshRate = 0;
    QString _name;
    QString _videoModeDescription;
    QString _videoProcessor;
    QString _pnpDeviceID;
};

// One volume (a drive letter); sizes in bytes.
class VolumeInfo : public velquist::models::ObservableObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Records come from the inventory.")
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption NOTIFY CaptionChanged FINAL)
    Q_PROPERTY(bool Compressed READ Compressed WRITE SetCompressed NOTIFY CompressedChanged FINAL)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription NOTIFY DescriptionChanged FINAL)
    Q_PROPERTY(QString FileSystem READ FileSystem WRITE SetFileSystem NOTIFY FileSystemChanged FINAL)
    Q_PROPERTY(double FreeSpace READ FreeSpace WRITE SetFreeSpace NOTIFY FreeSpaceChanged FINAL)
    Q_PROPERTY(QString Name READ Name WRITE SetName NOTIFY NameChanged FINAL)
    Q_PROPERTY(double Size READ Size WRITE SetSize NOTIFY SizeChanged FINAL)
    Q_PROPERTY(QString VolumeName READ VolumeName WRITE SetVolumeName NOTIFY VolumeNameChanged FINAL)
    Q_PROPERTY(QString VolumeSerialNumber READ VolumeSerialNumber WRITE SetVolumeSerialNumber NOTIFY
                   VolumeSerialNumberChanged FINAL)
public:
    using ObservableObject::ObservableObject;

    QString Caption() const { return _caption; }
    bool Compressed() const { return _compressed; }
    QString Description() const { return _description; }
    QString FileSystem() const { return _fileSystem; }
    quint64 FreeSpace() const { return _freeSpace; }
    QString Name() const { return _name; }
    quint64 Size() const { return _size; }
    QString VolumeName() const { return _volumeName; }
    QString VolumeSerialNumber() const { return _volumeSerialNumber; }
    void SetCaption(const QString& value) { SetProperty(_caption, value, "Caption", &VolumeInfo::CaptionChanged); }
    void SetCompressed(bool value) { SetProperty(_compressed, value, "Compressed", &VolumeInfo::CompressedChanged); }
    void SetDescription(const QString& value) {
        SetProperty(_description, value, "Description", &VolumeInfo::DescriptionChanged);
    }
    void SetFileSystem(const QString& value) {
        SetProperty(_fileSystem, value, "FileSystem", &VolumeInfo::FileSystemChanged);
    }
    void SetFreeSpace(quint64 value) { SetProperty(_freeSpace, value, "FreeSpace", &VolumeInfo::FreeSpaceChanged); }
    void SetName(const QString& value) { SetProperty(_name, value, "Name", &VolumeInfo::NameChanged); }
    void SetSize(quint64 value) { SetProperty(_size, value, "Size", &VolumeInfo::SizeChanged); }
    void SetVolumeName(const QString& value) {
        SetProperty(_volumeName, value, "VolumeName", &VolumeInfo::VolumeNameChanged);
    }
    void SetVolumeSerialNumber(const QString& value) {
        SetProperty(_volumeSerialNumber, value, "VolumeSerialNumber", &VolumeInfo::VolumeSerialNumberChanged);
    }

signals:
    void CaptionChanged();
    void CompressedChanged();
    void DescriptionChanged();
    void FileSystemChanged();
    void FreeSpaceChanged();
    void NameChanged();
    void SizeChanged();
    void VolumeNameChanged();
    void VolumeSerialNumberChanged();

private:
    QString _caption;
    bool _compressed = false;
    QString _description;
    QString _fileSystem;
    quint64 _freeSpace = 0;
    QString _name;
    quint64 _size = 0;
    QString _volumeName;
    QString _volumeSerialNumber;
};

// One partition; sizes in bytes.
class PartitionInfo : public velquist::models::ObservableObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Records come from the inventory.")
    Q_PROPERTY(velquist::models::ObjectListModel* VolumeList READ VolumeList WRITE SetVolumeList NOTIFY
                   VolumeListChanged FINAL)
    Q_PROPERTY(bool Bootable READ Bootable WRITE SetBootable NOTIFY BootableChanged FINAL)
    Q_PROPERTY(bool BootPartition READ BootPartition WRITE SetBootPartition NOTIFY BootPartitionChanged FINAL)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption NOTIFY CaptionChanged FINAL)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription NOTIFY DescriptionChanged FINAL)
    Q_PROPERTY(double DiskIndex READ DiskIndex WRITE SetDiskIndex NOTIFY DiskIndexChanged FINAL)
    Q_PROPERTY(double Index READ Index WRITE SetIndex NOTIFY IndexChanged FINAL)
    Q_PROPERTY(QString Name READ Name WRITE SetName NOTIFY NameChanged FINAL)
    Q_PROPERTY(
        bool PrimaryPartition READ PrimaryPartition WRITE SetPrimaryPartition NOTIFY PrimaryPartitionChanged FINAL)
    Q_PROPERTY(double Size READ Size WRITE SetSize NOTIFY SizeChanged FINAL)
    Q_PROPERTY(double StartingOffset READ StartingOffset WRITE SetStartingOffset NOTIFY StartingOffsetChanged FINAL)
public:
    explicit PartitionInfo(QObject* parent = nullptr);

    velquist::models::ObjectListModel* VolumeList() const { return _volumeList; }
    bool Bootable() const { return _bootable; }
    bool BootPartition() const { return _bootPartition; }
    QString Caption() const { return _caption; }
    QString Description() const { return _description; }
    quint32 DiskIndex() const { return _diskIndex; }
    quint32 Index() const { return _index; }
    QString Name() const { return _name; }
    bool PrimaryPartition() const { return _primaryPartition; }
    quint64 Size() const { return _size; }
    quint64 StartingOffset() const { return _startingOffset; }
    // Takes ownership of the list.
    void SetVolumeList(velquist::models::ObjectListModel* value) {
        SetOwned(_volumeList, value, "VolumeList", &PartitionInfo::VolumeListChanged);
    }
    void SetBootable(bool value) { SetProperty(_bootable, value, "Bootable", &PartitionInfo::BootableChanged); }
    void SetBootPartition(bool value) {
        SetProperty(_bootPartition, value, "BootPartition", &PartitionInfo::BootPartitionChanged);
    }
    void SetCaption(const QString& value) { SetProperty(_caption, value, "Caption", &PartitionInfo::CaptionChanged); }
    void SetDescription(const QString& value) {
        SetProperty(_description, value, "Description", &PartitionInfo::DescriptionChanged);
    }
    void SetDiskIndex(quint32 value) { SetProperty(_diskIndex, value, "DiskIndex", &PartitionInfo::DiskIndexChanged); }
    void SetIndex(quint32 value) { SetProperty(_index, value, "Index", &PartitionInfo::IndexChanged); }
    void SetName(const QString& value) { SetProperty(_name, value, "Name", &PartitionInfo::NameChanged); }
    void SetPrimaryPartition(bool value) {
        SetProperty(_primaryPartition, value, "PrimaryPartition", &PartitionInfo::PrimaryPartitionChanged);
    }
    void SetSize(quint64 value) { SetProperty(_size, value, "Size", &PartitionInfo::SizeChanged); }
    void SetStartingOffset(quint64 value) {
        SetProperty(_startingOffset, value, "StartingOffset", &PartitionInfo::StartingOffsetChanged);
    }

signals:
    void VolumeListChanged();
    void BootableChanged();
    void BootPartitionChanged();
    void CaptionChanged();
    void DescriptionChanged();
    void DiskIndexChanged();
    void IndexChanged();
    void NameChanged();
    void PrimaryPartitionChanged();
    void SizeChanged();
    void StartingOffsetChanged();

private:
    velquist::models::ObjectListModel* _volumeList = nullptr;
    bool _bootable = false;
    bool _bootPartition = false;
    QString _caption;
    QString _description;
    quint32 _diskIndex = 0;
    quint32 _index = 0;
    QString _name;
    bool _primaryPartition = false;
    quint64 _size = 0;
    quint64 _startingOffset = 0;
};

// One physical disk; Size in bytes.
class DiskInfo : public velquist::models::ObservableObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Records come from the inventory.")
    Q_PROPERTY(velquist::models::ObjectListModel* PartitionList READ PartitionList WRITE SetPartitionList NOTIFY
                   PartitionListChanged FINAL)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption NOTIFY CaptionChanged FINAL)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription NOTIFY DescriptionChanged FINAL)
    Q_PROPERTY(
        QString FirmwareRevision READ FirmwareRevision WRITE SetFirmwareRevision NOTIFY FirmwareRevisionChanged FINAL)
    Q_PROPERTY(double Index READ Index WRITE SetIndex NOTIFY IndexChanged FINAL)
    Q_PROPERTY(QString Manufacturer READ Manufacturer WRITE SetManufacturer NOTIFY ManufacturerChanged FINAL)
    Q_PROPERTY(QString MediaType READ MediaType WRITE SetMediaType NOTIFY MediaTypeChanged FINAL)
    Q_PROPERTY(QString Model READ Model WRITE SetModel NOTIFY ModelChanged FINAL)
    Q_PROPERTY(QString Name READ Name WRITE SetName NOTIFY NameChanged FINAL)
    Q_PROPERTY(double Partitions READ Partitions WRITE SetPartitions NOTIFY PartitionsChanged FINAL)
    Q_PROPERTY(QString SerialNumber READ SerialNumber WRITE SetSerialNumber NOTIFY SerialNumberChanged FINAL)
    Q_PROPERTY(double Size READ Size WRITE SetSize NOTIFY SizeChanged FINAL)
public:
    explicit DiskInfo(QObject* parent = nullptr);

    velquist::models::ObjectListModel* PartitionList() const { return _partitionList; }
    QString Caption() const { return _caption; }
    QString Description() const { return _description; }
    QString FirmwareRevision() const { return _firmwareRevision; }
    quint32 Index() const { return _index; }
    QString Manufacturer() const { return _manufacturer; }
    QString MediaType() const { return _mediaType; }
    QString Model() const { return _model; }
    QString Name() const { return _name; }
    quint32 Partitions() const { return _partitions; }
    QString SerialNumber() const { return _serialNumber; }
    quint64 Size() const { return _size; }
    // Takes ownership of the list.
    void SetPartitionList(velquist::models::ObjectListModel* value) {
        SetOwned(_partitionList, value, "PartitionList", &DiskInfo::PartitionListChanged);
    }
    void SetCaption(const QString& value) { SetProperty(_caption, value, "Caption", &DiskInfo::CaptionChanged); }
    void SetDescription(const QString& value) {
        SetProperty(_description, value, "Description", &DiskInfo::DescriptionChanged);
    }
    void SetFirmwareRevision(const QString& value) {
        SetProperty(_firmwareRevision, value, "FirmwareRevision", &DiskInfo::FirmwareRevisionChanged);
    }
    void SetIndex(quint32 value) { SetProperty(_index, value, "Index", &DiskInfo::IndexChanged); }
    void SetManufacturer(const QString& value) {
        SetProperty(_manufacturer, value, "Manufacturer", &DiskInfo::ManufacturerChanged);
    }
    void SetMediaType(const QString& value) {
        SetProperty(_mediaType, value, "MediaType", &DiskInfo::MediaTypeChanged);
    }
    void SetModel(const QString& value) { SetProperty(_model, value, "Model", &DiskInfo::ModelChanged); }
    void SetName(const QString& value) { SetProperty(_name, value, "Name", &DiskInfo::NameChanged); }
    void SetPartitions(quint32 value) { SetProperty(_partitions, value, "Partitions", &DiskInfo::PartitionsChanged); }
    void SetSerialNumber(const QString& value) {
        SetProperty(_serialNumber, value, "SerialNumber", &DiskInfo::SerialNumberChanged);
    }
    void SetSize(quint64 value) { SetProperty(_size, value, "Size", &DiskInfo::SizeChanged); }

signals:
    void PartitionListChanged();
    void CaptionChanged();
    void DescriptionChanged();
    void FirmwareRevisionChanged();
    void IndexChanged();
    void ManufacturerChanged();
    void MediaTypeChanged();
    void ModelChanged();
    void NameChanged();
    void PartitionsChanged();
    void SerialNumberChanged();
    void SizeChanged();

private:
    velquist::models::ObjectListModel* _partitionList = nullptr;
    QString _caption;
    QString _description;
    QString _firmwareRevision;
    quint32 _index = 0;
    QString _manufacturer;
    QString _mediaType;
    QString _model;
    QString _name;
    quint32 _partitions = 0;
    QString _serialNumber;
    quint64 _size = 0;
};

// One battery, in the units of the Win32_Battery property of the same name.
class BatteryInfo : public velquist::models::ObservableObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Records come from the inventory.")
    Q_PROPERTY(double FullChargeCapacity READ FullChargeCapacity WRITE SetFullChargeCapacity NOTIFY
                   FullChargeCapacityChanged FINAL)
    Q_PROPERTY(double DesignCapacity READ DesignCapacity WRITE SetDesignCapacity NOTIFY DesignCapacityChanged FINAL)
    Q_PROPERTY(double BatteryStatus READ BatteryStatus WRITE SetBatteryStatus NOTIFY BatteryStatusChanged FINAL)
    Q_PROPERTY(double EstimatedChargeRemaining READ EstimatedChargeRemaining WRITE SetEstimatedChargeRemaining NOTIFY
                   EstimatedChargeRemainingChanged FINAL)
    Q_PROPERTY(
        double EstimatedRunTime READ EstimatedRunTime WRITE SetEstimatedRunTime NOTIFY EstimatedRunTimeChanged FINAL)
    Q_PROPERTY(double ExpectedLife READ ExpectedLife WRITE SetExpectedLife NOTIFY ExpectedLifeChanged FINAL)
    Q_PROPERTY(double MaxRechargeTime READ MaxRechargeTime WRITE SetMaxRechargeTime NOTIFY MaxRechargeTimeChanged FINAL)
    Q_PROPERTY(double TimeOnBattery READ TimeOnBattery WRITE SetTimeOnBattery NOTIFY TimeOnBatteryChanged FINAL)
    Q_PROPERTY(
        double TimeToFullCharge READ TimeToFullCharge WRITE SetTimeToFullCharge NOTIFY TimeToFullChargeChanged FINAL)
    Q_PROPERTY(QString BatteryStatusDescription READ BatteryStatusDescription WRITE SetBatteryStatusDescription NOTIFY
                   BatteryStatusDescriptionChanged FINAL)
public:
    using ObservableObject::ObservableObject;

    quint32 FullChargeCapacity() const { return _fullChargeCapacity; }
    quint32 DesignCapacity() const { return _designCapacity; }
    quint16 BatteryStatus() const { return _batteryStatus; }
    quint16 EstimatedChargeRemaining() const { return _estimatedChargeRemaining; }
    quint32 EstimatedRunTime() const { return _estimatedRunTime; }
    quint32 ExpectedLife() const { return _expectedLife; }
    quint32 MaxRechargeTime() const { return _maxRechargeTime; }
    quint32 TimeOnBattery() const { return _timeOnBattery; }
    quint32 TimeToFullCharge() const { return _timeToFullCharge; }
    QString BatteryStatusDescription() const { return _batteryStatusDescription; }
    void SetFullChargeCapacity(quint32 value) {
        SetProperty(_fullChargeCapacity, value, "FullChargeCapacity", &BatteryInfo::FullChargeCapacityChanged);
    }
    void SetDesignCapacity(quint32 value) {
        SetProperty(_designCapacity, value, "DesignCapacity", &BatteryInfo::DesignCapacityChanged);
    }
    void SetBatteryStatus(quint16 value) {
        SetProperty(_batteryStatus, value, "BatteryStatus", &BatteryInfo::BatteryStatusChanged);
    }
    void SetEstimatedChargeRemaining(quint16 value) {
        SetProperty(_estimatedChargeRemaining, value, "EstimatedChargeRemaining",
                    &BatteryInfo::EstimatedChargeRemainingChanged);
    }
    void SetEstimatedRunTime(quint32 value) {
        SetProperty(_estimatedRunTime, value, "EstimatedRunTime", &BatteryInfo::EstimatedRunTimeChanged);
    }
    void SetExpectedLife(quint32 value) {
        SetProperty(_expectedLife, value, "ExpectedLife", &BatteryInfo::ExpectedLifeChanged);
    }
    void SetMaxRechargeTime(quint32 value) {
        SetProperty(_maxRechargeTime, value, "MaxRechargeTime", &BatteryInfo::MaxRechargeTimeChanged);
    }
    void SetTimeOnBattery(quint32 value) {
        SetProperty(_timeOnBattery, value, "TimeOnBattery", &BatteryInfo::TimeOnBatteryChanged);
    }
    void SetTimeToFullCharge(quint32 value) {
        SetProperty(_timeToFullCharge, value, "TimeToFullCharge", &BatteryInfo::TimeToFullChargeChanged);
    }
    void SetBatteryStatusDescription(const QString& value) {
        SetProperty(_batteryStatusDescription, value, "BatteryStatusDescription",
                    &BatteryInfo::BatteryStatusDescriptionChanged);
    }

signals:
    void FullChargeCapacityChanged();
    void DesignCapacityChanged();
    void BatteryStatusChanged();
    void EstimatedChargeRemainingChanged();
    void EstimatedRunTimeChanged();
    void ExpectedLifeChanged();
    void MaxRechargeTimeChanged();
    void TimeOnBatteryChanged();
    void TimeToFullChargeChanged();
    void BatteryStatusDescriptionChanged();

private:
    quint32 _fullChargeCapacity = 0;
    quint32 _designCapacity = 0;
    quint16 _batteryStatus = 0;
    quint16 _estimatedChargeRemaining = 0;
    quint32 _estimatedRunTime = 0;
    quint32 _expectedLife = 0;
    quint32 _maxRechargeTime = 0;
    quint32 _timeOnBattery = 0;
    quint32 _timeToFullCharge = 0;
    QString _batteryStatusDescription;
};

// The computer-system product identity.
class ComputerSystemInfo : public velquist::models::ObservableObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Records come from the inventory.")
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption NOTIFY CaptionChanged FINAL)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription NOTIFY DescriptionChanged FINAL)
    Q_PROPERTY(QString IdentifyingNumber READ IdentifyingNumber WRITE SetIdentifyingNumber NOTIFY
                   IdentifyingNumberChanged FINAL)
    Q_PROPERTY(QString Name READ Name WRITE SetName NOTIFY NameChanged FINAL)
    Q_PROPERTY(QString SKUNumber READ SKUNumber WRITE SetSKUNumber NOTIFY SKUNumberChanged FINAL)
    Q_PROPERTY(QString UUID READ UUID WRITE SetUUID NOTIFY UUIDChanged FINAL)
    Q_PROPERTY(QString Vendor READ Vendor WRITE SetVendor NOTIFY VendorChanged FINAL)
    Q_PROPERTY(QString Version READ Version WRITE SetVersion NOTIFY VersionChanged FINAL)
public:
    using ObservableObject::ObservableObject;

    QString Caption() const { return _caption; }
    QString Description() const { return _description; }
    QString IdentifyingNumber() const { return _identifyingNumber; }
    QString Name() const { return _name; }
    QString SKUNumber() const { return _skuNumber; }
    QString UUID() const { return _uuid; }
    QString Vendor() const { return _vendor; }
    QString Version() const { return _version; }
    void SetCaption(const QString& value) {
        SetProperty(_caption, value, "Caption", &ComputerSystemInfo::CaptionChanged);
    }
    void SetDescription(const QString& value) {
        SetProperty(_description, value, "Description", &ComputerSystemInfo::DescriptionChanged);
    }
    void SetIdentifyingNumber(const QString& value) {
        SetProperty(_identifyingNumber, value, "IdentifyingNumber", &ComputerSystemInfo::IdentifyingNumberChanged);
    }
    void SetName(const QString& value) { SetProperty(_name, value, "Name", &ComputerSystemInfo::NameChanged); }
    void SetSKUNumber(const QString& value) {
        SetProperty(_skuNumber, value, "SKUNumber", &ComputerSystemInfo::SKUNumberChanged);
    }
    void SetUUID(const QString& value) { SetProperty(_uuid, value, "UUID", &ComputerSystemInfo::UUIDChanged); }
    void SetVendor(const QString& value) { SetProperty(_vendor, value, "Vendor", &ComputerSystemInfo::VendorChanged); }
    void SetVersion(const QString& value) {
        SetProperty(_version, value, "Version", &ComputerSystemInfo::VersionChanged);
    }

signals:
    void CaptionChanged();
    void DescriptionChanged();
    void IdentifyingNumberChanged();
    void NameChanged();
    void SKUNumberChanged();
    void UUIDChanged();
    void VendorChanged();
    void VersionChanged();

private:
    QString _caption;
    QString _description;
    QString _identifyingNumber;
    QString _name;
    QString _skuNumber;
    QString _uuid;
    QString _vendor;
    QString _version;
};

// One antivirus product registered with the security centre.
class AntivirusProductInfo : public velquist::models::ObservableObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Records come from the inventory.")
    Q_PROPERTY(QString DisplayName READ DisplayName WRITE SetDisplayName NOTIFY DisplayNameChanged FINAL)
    Q_PROPERTY(QString PathToSignedProductExe READ PathToSignedProductExe WRITE SetPathToSignedProductExe NOTIFY
                   PathToSignedProductExeChanged FINAL)
    Q_PROPERTY(double ProductState READ ProductState WRITE SetProductState NOTIFY ProductStateChanged FINAL)
public:
    using ObservableObject::ObservableObject;

    QString DisplayName() const { return _displayName; }
    QString PathToSignedProductExe() const { return _pathToSignedProductExe; }
    quint32 ProductState() const { return _productState; }
    void SetDisplayName(const QString& value) {
        SetProperty(_displayName, value, "DisplayName", &AntivirusProductInfo::DisplayNameChanged);
    }
    void SetPathToSignedProductExe(const QString& value) {
        SetProperty(_pathToSignedProductExe, value, "PathToSignedProductExe",
                    &AntivirusProductInfo::PathToSignedProductExeChanged);
    }
    void SetProductState(quint32 value) {
        SetProperty(_productState, value, "ProductState", &AntivirusProductInfo::ProductStateChanged);
    }

signals:
    void DisplayNameChanged();
    void PathToSignedProductExeChanged();
    void ProductStateChanged();

private:
    QString _displayName;
    QString _pathToSignedProductExe;
    quint32 _productState = 0;
};

// One physical network adapter; Speed in bits per second. The IP lists and the DHCP server are not part of ToString; a DHCP server of 255.255.255.255 stands for none.
class NetworkAdapterInfo : public velquist::models::ObservableObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Records come from the inventory.")
    Q_PROPERTY(QString AdapterType READ AdapterType WRITE SetAdapterType NOTIFY AdapterTypeChanged FINAL)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption NOTIFY CaptionChanged FINAL)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription NOTIFY DescriptionChanged FINAL)
    Q_PROPERTY(QString MACAddress READ MACAddress WRITE SetMACAddress NOTIFY MACAddressChanged FINAL)
    Q_PROPERTY(QString Manufacturer READ Manufacturer WRITE SetManufacturer NOTIFY ManufacturerChanged FINAL)
    Q_PROPERTY(QString Name READ Name WRITE SetName NOTIFY NameChanged FINAL)
    Q_PROPERTY(
        QString NetConnectionID READ NetConnectionID WRITE SetNetConnectionID NOTIFY NetConnectionIDChanged FINAL)
    Q_PROPERTY(QString ProductName READ ProductName WRITE SetProductName NOTIFY ProductNameChanged FINAL)
    Q_PROPERTY(double Speed READ Speed WRITE SetSpeed NOTIFY SpeedChanged FINAL)
    Q_PROPERTY(double BytesSentPersec READ BytesSentPersec WRITE SetBytesSentPersec NOTIFY BytesSentPersecChanged FINAL)
    Q_PROPERTY(double BytesReceivedPersec READ BytesReceivedPersec WRITE SetBytesReceivedPersec NOTIFY
                   BytesReceivedPersecChanged FINAL)
    Q_PROPERTY(QList<velquist::hardware::IPAddress> DefaultIPGatewayList READ DefaultIPGatewayList WRITE
                   SetDefaultIPGatewayList NOTIFY DefaultIPGatewayListChanged FINAL)
    Q_PROPERTY(
        velquist::hardware::IPAddress DHCPServer READ DHCPServer WRITE SetDHCPServer NOTIFY DHCPServerChanged FINAL)
    Q_PROPERTY(QList<velquist::hardware::IPAddress> DNSServerSearchOrderList READ DNSServerSearchOrderList WRITE
                   SetDNSServerSearchOrderList NOTIFY DNSServerSearchOrderListChanged FINAL)
    Q_PROPERTY(QList<velquist::hardware::IPAddress> IPAddressList READ IPAddressList WRITE SetIPAddressList NOTIFY
                   IPAddressListChanged FINAL)
    Q_PROPERTY(QList<velquist::hardware::IPAddress> IPSubnetList READ IPSubnetList WRITE SetIPSubnetList NOTIFY
                   IPSubnetListChanged FINAL)
    Q_PROPERTY(QString DriverName READ DriverName WRITE SetDriverName NOTIFY DriverNameChanged FINAL)
    Q_PROPERTY(QString DriverVersion READ DriverVersion WRITE SetDriverVersion NOTIFY DriverVersionChanged FINAL)
    Q_PROPERTY(QString DriverProvider READ DriverProvider WRITE SetDriverProvider NOTIFY DriverProviderChanged FINAL)
    Q_PROPERTY(QString DriverDate READ DriverDate WRITE SetDriverDate NOTIFY DriverDateChanged FINAL)
public:
    using ObservableObject::ObservableObject;

    QString AdapterType() const { return _adapterType; }
    QString Caption() const { return _caption; }
    QString Description() const { return _description; }
    QString MACAddress() const { return _macAddress; }
    QString Manufacturer() const { return _manufacturer; }
    QString Name() const { return _name; }
    QString NetConnectionID() const { return _netConnectionID; }
    QString ProductName() const { return _productName; }
    quint64 Speed() const { return _speed; }
    quint64 BytesSentPersec() const { return _bytesSentPersec; }
    quint64 BytesReceivedPersec() const { return _bytesReceivedPersec; }
    QList<velquist::hardware::IPAddress> DefaultIPGatewayList() const { return _defaultIPGatewayList; }
    velquist::hardware::IPAddress DHCPServer() const { return _dhcpServer; }
    QList<velquist::hardware::IPAddress> DNSServerSearchOrderList() const { return _dnsServerSearchOrderList; }
    QList<velquist::hardware::IPAddress> IPAddressList() const { return _ipAddressList; }
    QList<velquist::hardware::IPAddress> IPSubnetList() const { return _ipSubnetList; }
    QString DriverName() const { return _driverName; }
    QString DriverVersion() const { return _driverVersion; }
    QString DriverProvider() const { return _driverProvider; }
    QString DriverDate() const { return _driverDate; }
    void SetAdapterType(const QString& value) {
        SetProperty(_adapterType, value, "AdapterType", &NetworkAdapterInfo::AdapterTypeChanged);
    }
    void SetCaption(const QString& value) {
        SetProperty(_caption, value, "Caption", &NetworkAdapterInfo::CaptionChanged);
    }
    void SetDescription(const QString& value) {
        SetProperty(_description, value, "Description", &NetworkAdapterInfo::DescriptionChanged);
    }
    void SetMACAddress(const QString& value) {
        SetProperty(_macAddress, value, "MACAddress", &NetworkAdapterInfo::MACAddressChanged);
    }
    void SetManufacturer(const QString& value) {
        SetProperty(_manufacturer, value, "Manufacturer", &NetworkAdapterInfo::ManufacturerChanged);
    }
    void SetName(const QString& value) { SetProperty(_name, value, "Name", &NetworkAdapterInfo::NameChanged); }
    void SetNetConnectionID(const QString& value) {
        SetProperty(_netConnectionID, value, "NetConnectionID", &NetworkAdapterInfo::NetConnectionIDChanged);
    }
    void SetProductName(const QString& value) {
        SetProperty(_productName, value, "ProductName", &NetworkAdapterInfo::ProductNameChanged);
    }
    void SetSpeed(quint64 value) { SetProperty(_speed, value, "Speed", &NetworkAdapterInfo::SpeedChanged); }
    void SetBytesSentPersec(quint64 value) {
        SetProperty(_bytesSentPersec, value, "BytesSentPersec", &NetworkAdapterInfo::BytesSentPersecChanged);
    }
    void SetBytesReceivedPersec(quint64 value) {
        SetProperty(_bytesReceivedPersec, value, "BytesReceivedPersec",
                    &NetworkAdapterInfo::BytesReceivedPersecChanged);
    }
    void SetDefaultIPGatewayList(const QList<velquist::hardware::IPAddress>& value) {
        SetProperty(_defaultIPGatewayList, value, "DefaultIPGatewayList",
                    &NetworkAdapterInfo::DefaultIPGatewayListChanged);
    }
    void SetDHCPServer(const velquist::hardware::IPAddress& value) {
        SetProperty(_dhcpServer, value, "DHCPServer", &NetworkAdapterInfo::DHCPServerChanged);
    }
    void SetDNSServerSearchOrderList(const QList<velquist::hardware::IPAddress>& value) {
        SetProperty(_dnsServerSearchOrderList, value, "DNSServerSearchOrderList",
                    &NetworkAdapterInfo::DNSServerSearchOrderListChanged);
    }
    void SetIPAddressList(const QList<velquist::hardware::IPAddress>& value) {
        SetProperty(_ipAddressList, value, "IPAddressList", &NetworkAdapterInfo::IPAddressListChanged);
    }
    void SetIPSubnetList(const QList<velquist::hardware::IPAddress>& value) {
        SetProperty(_ipSubnetList, value, "IPSubnetList", &NetworkAdapterInfo::IPSubnetListChanged);
    }
    void SetDriverName(const QString& value) {
        SetProperty(_driverName, value, "DriverName", &NetworkAdapterInfo::DriverNameChanged);
    }
    void SetDriverVersion(const QString& value) {
        SetProperty(_driverVersion, value, "DriverVersion", &NetworkAdapterInfo::DriverVersionChanged);
    }
    void SetDriverProvider(const QString& value) {
        SetProperty(_driverProvider, value, "DriverProvider", &NetworkAdapterInfo::DriverProviderChanged);
    }
    void SetDriverDate(const QString& value) {
        SetProperty(_driverDate, value, "DriverDate", &NetworkAdapterInfo::DriverDateChanged);
    }

    // Fifteen "Label: value" lines, each ending in CR LF; the IP lists are left out.
    Q_INVOKABLE QString ToString() const;

signals:
    void AdapterTypeChanged();
    void CaptionChanged();
    void DescriptionChanged();
    void MACAddressChanged();
    void ManufacturerChanged();
    void NameChanged();
    void NetConnectionIDChanged();
    void ProductNameChanged();
    void SpeedChanged();
    void BytesSentPersecChanged();
    void BytesReceivedPersecChanged();
    void DefaultIPGatewayListChanged();
    void DHCPServerChanged();
    void DNSServerSearchOrderListChanged();
    void IPAddressListChanged();
    void IPSubnetListChanged();
    void DriverNameChanged();
    void DriverVersionChanged();
    void DriverProviderChanged();
    void DriverDateChanged();

private:
    QString _adapterType;
    QString _caption;
    QString _description;
    QString _macAddress;
    QString _manufacturer;
    QString _name;
    QString _netConnectionID;
    QString _productName;
    quint64 _speed = 0;
    quint64 _bytesSentPersec = 0;
    quint64 _bytesReceivedPersec = 0;
    QList<velquist::hardware::IPAddress> _defaultIPGatewayList;
    velquist::hardware::IPAddress _dhcpServer = velquist::hardware::IPAddress::Broadcast();
    QList<velquist::hardware::IPAddress> _dnsServerSearchOrderList;
    QList<velquist::hardware::IPAddress> _ipAddressList;
    QList<velquist::hardware::IPAddress> _ipSubnetList;
    QString _driverName;
    QString _driverVersion;
    QString _driverProvider;
    QString _driverDate;
};

} // namespace velquist::models::hardware
