#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include <QFuture>
#include <QLocale>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "ViewModels/ViewModelBase.h"
#include "velquist/core/Services/Logging.h"
#include "velquist/core/Services/PowerPlanService.h"
#include "velquist/core/Services/VirtualMemoryService.h"
#include "velquist/hardware/Memory.h"

namespace velquist::viewmodels {

struct PowerViewModelOptions {
    // How often the start-up read looks for the inventory's memory modules.
    std::chrono::milliseconds SnapshotPollInterval{1000};
};

// The five options as read from the system; an option left empty was not read.
struct PowerOptionsState {
    std::optional<bool> PowerPlanHighPerformance;
    std::optional<bool> DisableSleepMode;
    std::optional<bool> DisableHiberboot;
    std::optional<bool> DisableGpuHwSchMode;
    std::optional<bool> VirtualMemorySet;
};

// The power page: the High performance scheme, sleep on AC power, Fast
// Startup, hardware GPU scheduling and a fixed page-file size. The power and
// registry calls run on the worker pool, one after the other; every property
// changes on the UI thread. After each apply the toggles show what the system
// holds, so a write that failed leaves its toggle in the real state.
class PowerViewModel : public velquist::viewmodels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View models come from the service container.")
    Q_PROPERTY(bool IsLoading READ IsLoading NOTIFY IsLoadingChanged)
    Q_PROPERTY(bool PowerPlanHighPerformance READ PowerPlanHighPerformance WRITE SetPowerPlanHighPerformance NOTIFY
                   PowerPlanHighPerformanceChanged)
    Q_PROPERTY(bool DisableSleepMode READ DisableSleepMode WRITE SetDisableSleepMode NOTIFY DisableSleepModeChanged)
    Q_PROPERTY(bool DisableHiberboot READ DisableHiberboot WRITE SetDisableHiberboot NOTIFY DisableHiberbootChanged)
    Q_PROPERTY(bool DisableGpuHwSchMode READ DisableGpuHwSchMode WRITE SetDisableGpuHwSchMode NOTIFY
                   DisableGpuHwSchModeChanged)
    Q_PROPERTY(double RecommendVirtualMemoryInitialSize READ RecommendVirtualMemoryInitialSize WRITE
                   SetRecommendVirtualMemoryInitialSize NOTIFY RecommendVirtualMemoryInitialSizeChanged)
    Q_PROPERTY(double RecommendVirtualMemoryMaximumSize READ RecommendVirtualMemoryMaximumSize WRITE
                   SetRecommendVirtualMemoryMaximumSize NOTIFY RecommendVirtualMemoryMaximumSizeChanged)
    Q_PROPERTY(bool VirtualMemorySet READ VirtualMemorySet WRITE SetVirtualMemorySet NOTIFY VirtualMemorySetChanged)
public:
    using Guid = platform::Guid;

    static constexpr const char* PowerKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Power";
    static constexpr const char* HiberbootEnabledValue = "HiberbootEnabled";
    static constexpr const char* FlyoutMenuSettingsKey =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FlyoutMenuSettings";
    static constexpr const char* ShowHibernateOptionValue = "ShowHibernateOption";
    static constexpr const char* GraphicsDriversKey = "SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers";
    static constexpr const char* HwSchModeValue = "HwSchMode";
    // The AC sleep timeout written when sleep is allowed again: 15 minutes.
    static constexpr std::uint32_t DefaultStandbyIdleSeconds = 900;

    // The installed memory in GiB, rounded to one decimal (halves to even).
    static double InstalledMemoryGigabytes(const std::vector<hardware::Memory>& modules);
    // The page-file sizes (initial, maximum) in MB recommended for that memory.
    static std::pair<double, double> RecommendedSizes(const std::vector<hardware::Memory>& modules);

    // Starts the start-up read; it does not wait for it.
    PowerViewModel(std::shared_ptr<logging::Logger> logger,
                   std::shared_ptr<services::PowerPlanService> powerPlanService,
                   std::shared_ptr<services::VirtualMemoryService> virtualMemoryService,
                   PowerViewModelOptions options = {});
    ~PowerViewModel() override;

    bool IsLoading() const { return _isLoading; }
    bool PowerPlanHighPerformance() const { return _powerPlanHighPerformance; }
    void SetPowerPlanHighPerformance(bool value);
    bool DisableSleepMode() const { return _disableSleepMode; }
    void SetDisableSleepMode(bool value);
    bool DisableHiberboot() const { return _disableHiberboot; }
    void SetDisableHiberboot(bool value);
    bool DisableGpuHwSchMode() const { return _disableGpuHwSchMode; }
    void SetDisableGpuHwSchMode(bool value);
    double RecommendVirtualMemoryInitialSize() const { return _recommendVirtualMemoryInitialSize; }
    void SetRecommendVirtualMemoryInitialSize(double value);
    double RecommendVirtualMemoryMaximumSize() const { return _recommendVirtualMemoryMaximumSize; }
    void SetRecommendVirtualMemoryMaximumSize(double value);
    bool VirtualMemorySet() const { return _virtualMemorySet; }
    void SetVirtualMemorySet(bool value);

    // The largest page-file size in MB that the registry's entry can hold.
    static constexpr double MaximumSizeMegabytes = 4294967295.0;

    // What a size box sends: a number in the culture of the texts (white space
    // around it and group separators allowed) replaces the size; other text,
    // and sizes that are not finite, below zero or above MaximumSizeMegabytes,
    // leave it as it was. False then.
    Q_INVOKABLE bool SetRecommendVirtualMemoryInitialSizeText(const QString& text);
    Q_INVOKABLE bool SetRecommendVirtualMemoryMaximumSizeText(const QString& text);
    // A size as its box shows it in the culture of the texts: at most two
    // decimals, no group separators. `revision` (Localization.revision) only
    // lets a binding follow a language switch.
    Q_INVOKABLE static QString SizeText(double size, int revision = 0);
    // The two rules in a given culture; the text a size is shown as reads back
    // as that size (rounded to two decimals).
    static QString SizeText(double size, QLocale locale);
    static std::optional<double> ReadSizeText(const QString& text, const QLocale& locale);

    Q_INVOKABLE void OneClickOptimizationCommand();
    Q_INVOKABLE void PowerPlanHighPerformanceClickCommand();
    Q_INVOKABLE void DisableSleepModeClickCommand();
    Q_INVOKABLE void DisableHiberbootClickCommand();
    Q_INVOKABLE void DisableGpuHwSchModeClickCommand();
    Q_INVOKABLE void VirtualMemorySetClickCommand();

    // The operations the commands run; each completes on the UI thread once the
    // toggles show the state read back.
    QFuture<void> OneClickOptimization();
    QFuture<void> OnPowerPlanHighPerformanceClick();
    QFuture<void> OnDisableSleepModeClick();
    QFuture<void> OnDisableHiberbootClick();
    QFuture<void> OnDisableGpuHwSchModeClick();
    QFuture<void> OnVirtualMemorySetClick();

    // The page's own registry values. A read gives false on any failure; a
    // write stops where it fails and gives false; a missing key is not created.
    static bool IsHiberbootEnabled();
    static bool SetHiberbootEnabled(bool disableHiberboot);
    static bool IsGpuHwSchModeEnabled();
    static bool SetGpuHwSchMode(bool disableGpuHwSchMode);

    // Completes once the start-up read has ended (never while the inventory
    // has not loaded the memory modules).
    QFuture<void> StartupRead() const { return _startupRead; }

signals:
    void IsLoadingChanged();
    void PowerPlanHighPerformanceChanged();
    void DisableSleepModeChanged();
    void DisableHiberbootChanged();
    void DisableGpuHwSchModeChanged();
    void RecommendVirtualMemoryInitialSizeChanged();
    void RecommendVirtualMemoryMaximumSizeChanged();
    void VirtualMemorySetChanged();

private:
    enum class Option { HighPerformance, Sleep, Hiberboot, GpuScheduling, VirtualMemory };
    struct Request {
        Option Which;
        bool Flag;
        double InitialSize;
        double MaximumSize;
    };
    struct StartupResult {
        std::optional<std::pair<double, double>> Sizes;
        PowerOptionsState State;
    };

    // What the worker threads use; it outlives the view model while they run.
    struct Workers;

    void SetIsLoading(bool value);
    void StartStartupRead();
    Request MakeRequest(Option which) const;
    // Runs the applies, then the reads, after every earlier job; the state
    // read back is shown on the UI thread.
    QFuture<void> Enqueue(std::vector<Request> applies, std::vector<Request> readBacks);
    // Applies one option and reads it back.
    QFuture<void> Apply(const Request& request);
    void RunNext();
    void Show(const PowerOptionsState& state);
    bool SetSizeFromText(const QString& text, void (PowerViewModel::*setter)(double));

    std::shared_ptr<const Workers> _workers;
    PowerViewModelOptions _options;
    std::stop_source _startupStop;
    QFuture<void> _startupRead;

    struct Job;
    std::deque<std::shared_ptr<Job>> _jobs;
    bool _jobRunning = false;

    bool _isLoading = true;
    bool _powerPlanHighPerformance = false;
    bool _disableSleepMode = false;
    bool _disableHiberboot = false;
    bool _disableGpuHwSchMode = false;
    double _recommendVirtualMemoryInitialSize = 0;
    double _recommendVirtualMemoryMaximumSize = 0;
    bool _virtualMemorySet = false;
};

} // namespace velquist::viewmodels
