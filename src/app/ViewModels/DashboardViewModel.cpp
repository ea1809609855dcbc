#include "ViewModels/DashboardViewModel.h"

#include <filesystem>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <QOperatingSystemVersion>
#include <QRegularExpression>

#include "Models/Hardware/HardwareInfoMapper.h"
#include "Threading/Background.h"
#include "velquist/core/Utils/GlobalData.h"
#include "velquist/core/Utils/Production.h"

namespace velquist::viewmodels {

namespace hwm = models::hardware;
using services::RequirementsStatus;

DashboardViewModel::Environment DashboardViewModel::Environment::Default() {
    Environment e;
    e.CreateSnapshot = [] { return hwm::HardwareInfoMapper::CreateSnapshotAsync(); };
    // Qt reports 10 on Windows 10 and 11; off Windows the major version is not
    // a Windows one, so the rule fails there, which is the truth.
    e.OsMajorVersion = [] {
        const auto current = QOperatingSystemVersion::current();
        return current.type() == QOperatingSystemVersion::Windows ? current.majorVersion() : 0;
    };
    e.InstallPath = [] { return utils::Production::InstallPath(); };
    e.DataPath = [] { return utils::Production::DataPath(); };
    e.FreeMiB = [](const std::string& root) { return GetHardDiskSpace(root); };
    return e;
}

DashboardViewModel::DashboardViewModel(std::shared_ptr<logging::Logger> logger, QObject* parent)
    : DashboardViewModel(std::move(logger), Environment::Default(), parent) {}

DashboardViewModel::DashboardViewModel(std::shared_ptr<logging::Logger> logger, Environment environment,
                                       QObject* parent)
    : ViewModelBase(parent), _logger(std::move(logger)), _environment(std::move(environment)) {
    RefreshAsync();
}

bool DashboardViewModel::DiskHasData() const {
    // With the scanner software installed the rule reads the data drive, not the volumes.
    if (_snapshot == nullptr) {
        return false;
    }
    if (QString::fromStdString(_environment.InstallPath()).trimmed().isEmpty()) {
        return _snapshot->WasRead(Snapshot_t::Part::Volumes);
    }
    return _dataDriveFreeMiB.has_value();
}

void DashboardViewModel::SetIsLoading(bool value) {
    SetProperty(_isLoading, value, "IsLoading", &DashboardViewModel::IsLoadingChanged);
}

// The inventory -> the data drive's free space on the pool -> the rating (UI)
// -> the end (UI).
QFuture<void> DashboardViewModel::RefreshAsync() {
    SetIsLoading(true);
    QFuture<SnapshotPtr> taken;
    try {
        taken = _environment.CreateSnapshot();
    } catch (const std::exception& e) {
        _logger->Error(e, "加载硬件信息失败");
        EndRefresh();
        return threading::Finished();
    }
    const QFuture<void> loaded = threading::Then(
        taken, this, [this](const SnapshotPtr& snapshot) { return ReadDataDrive(snapshot); },
        [this](std::exception_ptr error) { LogLoadFailure(error); });
    return threading::Then(loaded, this, [this] { EndRefresh(); });
}

// With the scanner software installed, the disk card rates the data drive's
// free space: read on the worker pool, not on the UI thread.
QFuture<void> DashboardViewModel::ReadDataDrive(const SnapshotPtr& snapshot) {
    auto read = threading::RunAsync([environment = _environment, logger = _logger]() -> std::optional<std::int64_t> {
        if (QString::fromStdString(environment.InstallPath()).trimmed().isEmpty()) {
            return std::nullopt;
        }
        try {
            const std::string root = std::filesystem::path(environment.DataPath()).root_path().string();
            return environment.FreeMiB(root);
        } catch (const std::exception& e) {
            logger->Error(e, "Reading the free space of the scanner's data drive failed");
            return std::nullopt;
        }
    });
    return threading::Then(
        read, this,
        [this, snapshot](const std::optional<std::int64_t>& freeMiB) {
            _dataDriveFreeMiB = freeMiB;
            OnLoaded(snapshot);
            const QString now = RefreshTimeText(QDateTime::currentDateTime(), QLocale());
            SetProperty(_lastRefreshTime, now, "LastRefreshTime", &DashboardViewModel::LastRefreshTimeChanged);
        },
        [this](std::exception_ptr error) { LogLoadFailure(error); });
}

void DashboardViewModel::LogLoadFailure(std::exception_ptr error) {
    threading::LogException(*_logger, error, "加载硬件信息失败");
}

void DashboardViewModel::EndRefresh() {
    SetIsLoading(false);
    emit RefreshFinished();
}

QString DashboardViewModel::GetGPUNumber(const QString& name) {
    return QString::fromStdString(services::GetGPUNumber(name.toStdString()));
}

std::int64_t DashboardViewModel::GetHardDiskSpace(const std::string& hardDiskName) {
    return utils::Production::GetHardDiskSpace(hardDiskName);
}

QString DashboardViewModel::RefreshTimeText(const QDateTime& time, const QLocale& locale) {
    // Qt's long time form ends in the time zone, which the refresh time leaves out.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(zone);
    return locale.toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(time.time(), timeFormat.trimmed());
}

void DashboardViewModel::OnLoaded(const SnapshotPtr& snapshot) {
    if (snapshot == nullptr) {
        _logger->Info("加载硬件信息成功");
        return;
    }
    if (_snapshot != snapshot) {
        if (_snapshot) {
            disconnect(_snapshot.get(), nullptr, this, nullptr);
            disconnect(_snapshot->Gpus(), nullptr, this, nullptr);
        }
        SetProperty(_snapshot, snapshot, "Snapshot", &DashboardViewModel::SnapshotChanged);
        emit HasDataChanged();
        // A refill of the graphics adapters marks them read again.
        connect(snapshot.get(), &Snapshot_t::ReadPartsChanged, this, &DashboardViewModel::HasDataChanged);
        // The graphics-driver page refills Gpus in place: the chosen adapter is
        // about to be freed, so the choice is cleared rather than left dangling.
        connect(snapshot->Gpus(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { SetSelectedGpu(nullptr); });
        connect(snapshot->Gpus(), &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { SetSelectedGpu(nullptr); });
    }
    bool rated = true;
    try {
        CheckRequirementsStatus();
        SetSelectedBattery(snapshot->Batterys()->ItemAt<hwm::BatteryInfo>(0));
        SetSelectedComputerSystem(snapshot->ComputerSystems()->ItemAt<hwm::ComputerSystemInfo>(0));
        SetSelectedCpu(snapshot->Cpus()->ItemAt<hwm::CpuInfo>(0));
        OnSelectedCpuChanged(_selectedCpu); // also when the choice stayed (no processor at all)
        hwm::GpuInfo* nvidia = nullptr;
        for (int i = 0; i < snapshot->Gpus()->Count() && nvidia == nullptr; ++i) {
            auto* gpu = snapshot->Gpus()->ItemAt<hwm::GpuInfo>(i);
            if (services::ContainsIgnoreCase(gpu->Name().toStdString(), "nvi")) {
                nvidia = gpu;
            }
        }
        SetSelectedGpu(nvidia);
        SetSelectedVolume(snapshot->Volumes()->ItemAt<hwm::VolumeInfo>(0));
    } catch (const std::exception& e) {
        rated = false;
        _logger->Error(e, "加载硬件信息失败");
    }
    const bool complete = snapshot->IsGpuInfoLoaded() && snapshot->IsHardwareInfoLoaded() && OsHasData() &&
                          MemoryHasData() && CpuHasData() && GpuHasData() && AntiVirusHasData() && BatteryHasData() &&
                          snapshot->WasRead(Snapshot_t::Part::Volumes);
    if (rated && complete) {
        _logger->Info("加载硬件信息成功");
    } else {
        _logger->Warn("The inventory is incomplete; cards without data are not rated");
    }
}

void DashboardViewModel::SetStatus(int& field, RequirementsStatus value) {
    const int v = static_cast<int>(value);
    if (field != v) {
        field = v;
        emit StatusesChanged();
    }
}

void DashboardViewModel::CheckRequirementsStatus() {
    if (_snapshot == nullptr) {
        return;
    }
    auto status = [](int v) { return static_cast<RequirementsStatus>(v); };
    SetStatus(_os, services::RateOperatingSystem(_environment.OsMajorVersion(), status(_os)));
    std::vector<std::uint64_t> capacities;
    if (const auto data = _snapshot->HardwareData(); data && data->MemoryList) {
        for (const auto& module : *data->MemoryList) {
            capacities.push_back(module.Capacity);
        }
    }
    SetStatus(_memory, services::RateMemory(capacities, status(_memory)));

    for (int i = 0; i < _snapshot->Cpus()->Count(); ++i) {
        auto* cpu = _snapshot->Cpus()->ItemAt<hwm::CpuInfo>(i);
        if (auto rating = utils::GlobalData::FindMultithreadRating(cpu->Name().toStdString())) {
            cpu->SetMultithreadRating(*rating);
        }
    }

    std::vector<services::GpuFacts> gpus;
    for (int i = 0; i < _snapshot->Gpus()->Count(); ++i) {
        auto* gpu = _snapshot->Gpus()->ItemAt<hwm::GpuInfo>(i);
        gpus.push_back({gpu->Name().toStdString(), gpu->AdapterRAM()});
    }
    SetStatus(_gpu, services::RateGpus(gpus));

    const QString installPath = QString::fromStdString(_environment.InstallPath()).trimmed();
    if (installPath.isEmpty()) {
        std::vector<std::uint64_t> free;
        for (int i = 0; i < _snapshot->Volumes()->Count(); ++i) {
            free.push_back(_snapshot->Volumes()->ItemAt<hwm::VolumeInfo>(i)->FreeSpace());
        }
        SetStatus(_disk, services::RateDiskWithoutScanner(free));
    } else {
        // Unread (see DiskHasData): the card keeps no rating of its own.
        if (_dataDriveFreeMiB) {
            SetStatus(_disk, services::RateDiskWithScanner(*_dataDriveFreeMiB));
        }
    }

    std::vector<std::string> names;
    for (int i = 0; i < _snapshot->AntivirusProducts()->Count(); ++i) {
        names.push_back(
            _snapshot->AntivirusProducts()->ItemAt<hwm::AntivirusProductInfo>(i)->DisplayName().toStdString());
    }
    SetStatus(_antiVirus, services::RateAntivirus(names));

    std::vector<std::uint16_t> codes;
    for (int i = 0; i < _snapshot->Batterys()->Count(); ++i) {
        codes.push_back(_snapshot->Batterys()->ItemAt<hwm::BatteryInfo>(i)->BatteryStatus());
    }
    SetStatus(_battery, services::RateBattery(codes));
}

void DashboardViewModel::OnSelectedCpuChanged(hwm::CpuInfo* value) {
    SetStatus(_cpu, services::RateCpu(value != nullptr ? std::optional<std::int32_t>(value->MultithreadRating())
                                                       : std::nullopt));
}

void DashboardViewModel::SetSelectedCpu(hwm::CpuInfo* value) {
    SetProperty(_selectedCpu, value, "SelectedCpu", &DashboardViewModel::SelectedCpuChanged,
                [this, value] { OnSelectedCpuChanged(value); });
}
void DashboardViewModel::SetSelectedGpu(hwm::GpuInfo* value) {
    SetProperty(_selectedGpu, value, "SelectedGpu", &DashboardViewModel::SelectedGpuChanged);
}
void DashboardViewModel::SetSelectedBattery(hwm::BatteryInfo* value) {
    SetProperty(_selectedBattery, value, "SelectedBattery", &DashboardViewModel::SelectedBatteryChanged);
}
void DashboardViewModel::SetSelectedComputerSystem(hwm::ComputerSystemInfo* value) {
    SetProperty(_selectedComputerSystem, value, "SelectedComputerSystem",
                &DashboardViewModel::SelectedComputerSystemChanged);
}
void DashboardViewModel::SetSelectedVolume(hwm::VolumeInfo* value) {
    SetProperty(_selectedVolume, value, "SelectedVolume", &DashboardViewModel::SelectedVolumeChanged);
}
void DashboardViewModel::SetSelectedNetWorkAdapter(hwm::NetworkAdapterInfo* value) {
    SetProperty(_selectedNetWorkAdapter, value, "SelectedNetWorkAdapter",
                &DashboardViewModel::SelectedNetWorkAdapterChanged);
}

} // namespace velquist::viewmodels
