#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QDateTime>
#include <QFuture>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "Models/Hardware/HardwareInfoSnapshot.h"
#include "velquist/core/Services/Logging.h"
#include "velquist/core/Services/RequirementsRating.h"
#include "ViewModels/ViewModelBase.h"

namespace velquist::viewmodels {

// The dashboard: one inventory taken at start-up, rated against the scanner
// software's requirements. Every property changes on the UI thread.
class DashboardViewModel : public velquist::viewmodels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View models come from the service container.")
    Q_PROPERTY(velquist::models::hardware::HardwareInfoSnapshot* Snapshot READ Snapshot NOTIFY SnapshotChanged FINAL)
    Q_PROPERTY(velquist::models::hardware::CpuInfo* SelectedCpu READ SelectedCpu WRITE SetSelectedCpu NOTIFY
                   SelectedCpuChanged FINAL)
    Q_PROPERTY(velquist::models::hardware::GpuInfo* SelectedGpu READ SelectedGpu WRITE SetSelectedGpu NOTIFY
                   SelectedGpuChanged FINAL)
    Q_PROPERTY(velquist::models::hardware::BatteryInfo* SelectedBattery READ SelectedBattery WRITE SetSelectedBattery
                   NOTIFY SelectedBatteryChanged FINAL)
    Q_PROPERTY(velquist::models::hardware::ComputerSystemInfo* SelectedComputerSystem READ SelectedComputerSystem WRITE
                   SetSelectedComputerSystem NOTIFY SelectedComputerSystemChanged FINAL)
    Q_PROPERTY(velquist::models::hardware::VolumeInfo* SelectedVolume READ SelectedVolume WRITE SetSelectedVolume NOTIFY
                   SelectedVolumeChanged FINAL)
    Q_PROPERTY(velquist::models::hardware::NetworkAdapterInfo* SelectedNetWorkAdapter READ SelectedNetWorkAdapter WRITE
                   SetSelectedNetWorkAdapter NOTIFY SelectedNetWorkAdapterChanged FINAL)
    Q_PROPERTY(bool IsLoading READ IsLoading NOTIFY IsLoadingChanged FINAL)
    Q_PROPERTY(QString LastRefreshTime READ LastRefreshTime NOTIFY LastRefreshTimeChanged FINAL)
    Q_PROPERTY(int OsRequirementsStatus READ OsRequirementsStatus NOTIFY StatusesChanged FINAL)
    Q_PROPERTY(int MemoryRequirementsStatus READ MemoryRequirementsStatus NOTIFY StatusesChanged FINAL)
    Q_PROPERTY(int CpuRequirementsStatus READ CpuRequirementsStatus NOTIFY StatusesChanged FINAL)
    Q_PROPERTY(int GpuRequirementsStatus READ GpuRequirementsStatus NOTIFY StatusesChanged FINAL)
    Q_PROPERTY(int DiskRequirementsStatus READ DiskRequirementsStatus NOTIFY StatusesChanged FINAL)
    Q_PROPERTY(int AntiVirusRequirementsStatus READ AntiVirusRequirementsStatus NOTIFY StatusesChanged FINAL)
    Q_PROPERTY(int BatteryVirusRequirementsStatus READ BatteryVirusRequirementsStatus NOTIFY StatusesChanged FINAL)
    // Whether the card's category could be read; a card without data is not rated.
    Q_PROPERTY(bool OsHasData READ OsHasData NOTIFY HasDataChanged FINAL)
    Q_PROPERTY(bool MemoryHasData READ MemoryHasData NOTIFY HasDataChanged FINAL)
    Q_PROPERTY(bool CpuHasData READ CpuHasData NOTIFY HasDataChanged FINAL)
    Q_PROPERTY(bool GpuHasData READ GpuHasData NOTIFY HasDataChanged FINAL)
    Q_PROPERTY(bool DiskHasData READ DiskHasData NOTIFY HasDataChanged FINAL)
    Q_PROPERTY(bool AntiVirusHasData READ AntiVirusHasData NOTIFY HasDataChanged FINAL)
    Q_PROPERTY(bool BatteryHasData READ BatteryHasData NOTIFY HasDataChanged FINAL)
public:
    using Snapshot_t = models::hardware::HardwareInfoSnapshot;
    using SnapshotPtr = std::shared_ptr<Snapshot_t>;

    // What the rating reads from outside the snapshot; tests put in their own.
    struct Environment {
        std::function<QFuture<SnapshotPtr>()> CreateSnapshot;
        std::function<int()> OsMajorVersion;
        std::function<std::string()> InstallPath;
        std::function<std::string()> DataPath;
        std::function<std::int64_t(const std::string&)> FreeMiB;
        static Environment Default();
    };

    explicit DashboardViewModel(std::shared_ptr<logging::Logger> logger, QObject* parent = nullptr);
    DashboardViewModel(std::shared_ptr<logging::Logger> logger, Environment environment, QObject* parent = nullptr);

    Snapshot_t* Snapshot() const { return _snapshot.get(); }
    models::hardware::CpuInfo* SelectedCpu() const { return _selectedCpu; }
    models::hardware::GpuInfo* SelectedGpu() const { return _selectedGpu; }
    models::hardware::BatteryInfo* SelectedBattery() const { return _selectedBattery; }
    models::hardware::ComputerSystemInfo* SelectedComputerSystem() const { return _selectedComputerSystem; }
    models::hardware::VolumeInfo* SelectedVolume() const { return _selectedVolume; }
    models::hardware::NetworkAdapterInfo* SelectedNetWorkAdapter() const { return _selectedNetWorkAdapter; }
    void SetSelectedCpu(models::hardware::CpuInfo* value);
    void SetSelectedGpu(models::hardware::GpuInfo* value);
    void SetSelectedBattery(models::hardware::BatteryInfo* value);
    void SetSelectedComputerSystem(models::hardware::ComputerSystemInfo* value);
    void SetSelectedVolume(models::hardware::VolumeInfo* value);
    void SetSelectedNetWorkAdapter(models::hardware::NetworkAdapterInfo* value);

    bool IsLoading() const { return _isLoading; }
    QString LastRefreshTime() const { return _lastRefreshTime; }

    int OsRequirementsStatus() const { return _os; }
    int MemoryRequirementsStatus() const { return _memory; }
    int CpuRequirementsStatus() const { return _cpu; }
    int GpuRequirementsStatus() const { return _gpu; }
    int DiskRequirementsStatus() const { return _disk; }
    int AntiVirusRequirementsStatus() const { return _antiVirus; }
    int BatteryVirusRequirementsStatus() const { return _battery; }

    bool OsHasData() const { return Read(Snapshot_t::Part::OperatingSystem); }
    bool MemoryHasData() const { return Read(Snapshot_t::Part::Memory); }
    bool CpuHasData() const { return Read(Snapshot_t::Part::Cpus); }
    bool GpuHasData() const { return Read(Snapshot_t::Part::Gpus); }
    bool DiskHasData() const;
    bool AntiVirusHasData() const { return Read(Snapshot_t::Part::AntivirusProducts); }
    bool BatteryHasData() const { return Read(Snapshot_t::Part::Batteries); }

    // The rating of the current snapshot.
    void CheckRequirementsStatus();

    // The model number in a graphics adapter's name ("RTX 4070 Laptop GPU"
    // gives "4070"); "0" when it holds none.
    static QString GetGPUNumber(const QString& name);
    // Free MiB of the drive with that root name; 0 when there is none.
    static std::int64_t GetHardDiskSpace(const std::string& hardDiskName);

    // The refresh time's text: the culture's short date and long time.
    static QString RefreshTimeText(const QDateTime& time, const QLocale& locale);

signals:
    void SnapshotChanged();
    void SelectedCpuChanged();
    void SelectedGpuChanged();
    void SelectedBatteryChanged();
    void SelectedComputerSystemChanged();
    void SelectedVolumeChanged();
    void SelectedNetWorkAdapterChanged();
    void IsLoadingChanged();
    void LastRefreshTimeChanged();
    void StatusesChanged();
    void HasDataChanged();
    // The start-up refresh has ended, well or not.
    void RefreshFinished();

private:
    // The one refresh, started by the constructor; completes after its last stage.
    QFuture<void> RefreshAsync();
    QFuture<void> ReadDataDrive(const SnapshotPtr& snapshot);
    void LogLoadFailure(std::exception_ptr error);
    void EndRefresh();
    void SetIsLoading(bool value);
    void OnLoaded(const SnapshotPtr& snapshot);
    void OnSelectedCpuChanged(models::hardware::CpuInfo* value);
    void SetStatus(int& field, services::RequirementsStatus value);
    bool Read(Snapshot_t::Part part) const { return _snapshot != nullptr && _snapshot->WasRead(part); }

    std::shared_ptr<logging::Logger> _logger;
    Environment _environment;
    SnapshotPtr _snapshot;
    QPointer<models::hardware::CpuInfo> _selectedCpu;
    QPointer<models::hardware::GpuInfo> _selectedGpu;
    QPointer<models::hardware::BatteryInfo> _selectedBattery;
    QPointer<models::hardware::ComputerSystemInfo> _selectedComputerSystem;
    QPointer<models::hardware::VolumeInfo> _selectedVolume;
    QPointer<models::hardware::NetworkAdapterInfo> _selectedNetWorkAdapter;
    std::optional<std::int64_t> _dataDriveFreeMiB; // with the scanner installed and its drive read
    bool _isLoading = false;
    QString _lastRefreshTime;
    int _os = 0, _memory = 0, _cpu = 0, _gpu = 0, _disk = 0, _antiVirus = 0, _battery = 0;
};

} // namespace velquist::viewmodels
