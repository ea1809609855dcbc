#pragma once
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include <QFuture>
#include <QLocale>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "Threading/JobQueue.h"
#include "ViewModels/RelayCommand.h"
#include "ViewModels/ViewModelBase.h"
#include "velquist/core/Services/Logging.h"
#include "velquist/core/Services/PowerOptions.h"
#include "velquist/core/Services/PowerPlanService.h"
#include "velquist/core/Services/VirtualMemoryService.h"

namespace velquist::viewmodels {

// The power page: the High performance scheme, sleep on AC power, Fast
// Startup, hardware GPU scheduling and a fixed page-file size. The start-up
// read waits for the inventory's hardware stage; it and every apply run on the
// worker pool (services::PowerOptions), the applies one after the other;
// every property changes on the UI thread. After each apply the toggles show
// what the system holds, so a write that failed leaves its toggle in the real
// state.
class PowerViewModel : public velquist::viewmodels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View models come from the service container.")
    Q_PROPERTY(bool IsLoading READ IsLoading NOTIFY IsLoadingChanged FINAL)
    Q_PROPERTY(bool PowerPlanHighPerformance READ PowerPlanHighPerformance WRITE SetPowerPlanHighPerformance NOTIFY
                   PowerPlanHighPerformanceChanged FINAL)
    Q_PROPERTY(
        bool DisableSleepMode READ DisableSleepMode WRITE SetDisableSleepMode NOTIFY DisableSleepModeChanged FINAL)
    Q_PROPERTY(
        bool DisableHiberboot READ DisableHiberboot WRITE SetDisableHiberboot NOTIFY DisableHiberbootChanged FINAL)
    Q_PROPERTY(bool DisableGpuHwSchMode READ DisableGpuHwSchMode WRITE SetDisableGpuHwSchMode NOTIFY
                   DisableGpuHwSchModeChanged FINAL)
    Q_PROPERTY(double RecommendVirtualMemoryInitialSize READ RecommendVirtualMemoryInitialSize WRITE
                   SetRecommendVirtualMemoryInitialSize NOTIFY RecommendVirtualMemoryInitialSizeChanged FINAL)
    Q_PROPERTY(double RecommendVirtualMemoryMaximumSize READ RecommendVirtualMemoryMaximumSize WRITE
                   SetRecommendVirtualMemoryMaximumSize NOTIFY RecommendVirtualMemoryMaximumSizeChanged FINAL)
    Q_PROPERTY(
        bool VirtualMemorySet READ VirtualMemorySet WRITE SetVirtualMemorySet NOTIFY VirtualMemorySetChanged FINAL)
    Q_PROPERTY(
        velquist::viewmodels::RelayCommand* OneClickOptimizationCommand READ OneClickOptimizationCommand CONSTANT FINAL)
    Q_PROPERTY(velquist::viewmodels::RelayCommand* PowerPlanHighPerformanceClickCommand READ
                   PowerPlanHighPerformanceClickCommand CONSTANT FINAL)
    Q_PROPERTY(velquist::viewmodels::RelayCommand* DisableSleepModeClickCommand READ DisableSleepModeClickCommand
                   CONSTANT FINAL)
    Q_PROPERTY(velquist::viewmodels::RelayCommand* DisableHiberbootClickCommand READ DisableHiberbootClickCommand
                   CONSTANT FINAL)
    Q_PROPERTY(velquist::viewmodels::RelayCommand* DisableGpuHwSchModeClickCommand READ DisableGpuHwSchModeClickCommand
                   CONSTANT FINAL)
    Q_PROPERTY(velquist::viewmodels::RelayCommand* VirtualMemorySetClickCommand READ VirtualMemorySetClickCommand
                   CONSTANT FINAL)
public:
    // Starts the start-up read; it does not wait for it.
    PowerViewModel(std::shared_ptr<logging::Logger> logger,
                   std::shared_ptr<services::PowerPlanService> powerPlanService,
                   std::shared_ptr<services::VirtualMemoryService> virtualMemoryService);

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

    // The commands: each puts its operation on the apply queue and returns.
    RelayCommand* OneClickOptimizationCommand() const { return _oneClickOptimizationCommand; }
    RelayCommand* PowerPlanHighPerformanceClickCommand() const { return _powerPlanHighPerformanceClickCommand; }
    RelayCommand* DisableSleepModeClickCommand() const { return _disableSleepModeClickCommand; }
    RelayCommand* DisableHiberbootClickCommand() const { return _disableHiberbootClickCommand; }
    RelayCommand* DisableGpuHwSchModeClickCommand() const { return _disableGpuHwSchModeClickCommand; }
    RelayCommand* VirtualMemorySetClickCommand() const { return _virtualMemorySetClickCommand; }

    // The operations the commands run, each with the flags as they are now; each
    // completes on the UI thread once the toggles show the state read back.
    QFuture<void> OneClickOptimization();
    QFuture<void> OnPowerPlanHighPerformanceClick();
    QFuture<void> OnDisableSleepModeClick();
    QFuture<void> OnDisableHiberbootClick();
    QFuture<void> OnDisableGpuHwSchModeClick();
    QFuture<void> OnVirtualMemorySetClick();

    // Completes once the start-up read has been shown (never while the
    // inventory has not loaded the memory modules).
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
    using Option = services::PowerOption;
    using Request = services::PowerOptionRequest;

    void SetIsLoading(bool value);
    // The start-up read's stages: the read on the pool once the memory is
    // known, then its result shown.
    QFuture<void> ReadAtStartup(const std::vector<hardware::Memory>& modules);
    void ShowStartup(const services::PowerStartupState& read);
    void OnStartupReadFailed(std::exception_ptr error);
    Request MakeRequest(Option which) const;
    RelayCommand* MakeCommand(const char* name, QFuture<void> (PowerViewModel::*operation)());
    // Runs the applies, then the reads, after every earlier job on the queue.
    QFuture<void> Enqueue(std::vector<Request> applies, std::vector<Request> readBacks);
    // One job: the applies and reads on the pool, then the state read shown.
    QFuture<void> RunJob(const std::vector<Request>& applies, const std::vector<Request>& readBacks);
    QFuture<void> Apply(const Request& request);
    void Show(const services::PowerOptionsState& state);
    bool SetSizeFromText(const QString& text, void (PowerViewModel::*setter)(double));

    std::shared_ptr<logging::Logger> _logger;
    // Shared with the worker tasks, which may outlive the page.
    std::shared_ptr<const services::PowerOptions> _powerOptions;
    QFuture<void> _startupRead;
    // The apply queue: a job starts once the one before it has shown what it
    // read back.
    threading::JobQueue _applyQueue;

    RelayCommand* _oneClickOptimizationCommand;
    RelayCommand* _powerPlanHighPerformanceClickCommand;
    RelayCommand* _disableSleepModeClickCommand;
    RelayCommand* _disableHiberbootClickCommand;
    RelayCommand* _disableGpuHwSchModeClickCommand;
    RelayCommand* _virtualMemorySetClickCommand;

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
