#pragma once
#include <memory>
#include <optional>

#include <QtQml/qqmlregistration.h>

#include "ViewModels/ViewModelBase.h"
#include "velquist/core/Services/Logging.h"

namespace velquist::messagebox {
class IMessageBoxService;
}

namespace velquist::viewmodels {

// The Smart App Control page: the policy state (off 0, on 1, evaluation 2)
// as three exclusive flags over the registry value. The value is read once, at
// construction; a choice is written at once and a restart message shown.
class SmartAppControlViewModel : public velquist::viewmodels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View models come from the service container.")
    Q_PROPERTY(bool IsOn READ IsOn WRITE SetIsOn NOTIFY IsOnChanged)
    Q_PROPERTY(bool IsOff READ IsOff WRITE SetIsOff NOTIFY IsOffChanged)
    Q_PROPERTY(bool IsEvaluation READ IsEvaluation WRITE SetIsEvaluation NOTIFY IsEvaluationChanged)
public:
    static constexpr const char* PolicyKey = "SYSTEM\\CurrentControlSet\\Control\\CI\\Policy";
    static constexpr const char* PolicyValue = "VerifiedAndReputablePolicyState";

    SmartAppControlViewModel(std::shared_ptr<logging::Logger> logger,
                             std::shared_ptr<messagebox::IMessageBoxService> msgBoxService, QObject* parent = nullptr);

    bool IsOn() const { return _isOn; }
    bool IsOff() const { return _isOff; }
    bool IsEvaluation() const { return _isEvaluation; }
    void SetIsOn(bool value);
    void SetIsOff(bool value);
    void SetIsEvaluation(bool value);

    // Whether the value was read as a DWORD; only then are choices written.
    bool IsInited() const { return _isInited; }

    // Writes val as the new state and shows the restart message. A failed
    // write is logged, and the flags go back to the stored state.
    void IsCheckedChanged(int val);

signals:
    void IsOnChanged();
    void IsOffChanged();
    void IsEvaluationChanged();

private:
    void Refresh();
    void OnIsOnChanged(bool value);
    void OnIsOffChanged(bool value);
    void OnIsEvaluationChanged(bool value);
    // The flags of a stored state; a number outside 0 to 2 clears all three.
    void ShowState(int state);
    void RevertToStored();

    std::shared_ptr<logging::Logger> _logger;
    std::shared_ptr<messagebox::IMessageBoxService> _msgBoxService;
    bool _isOn = false;
    bool _isOff = false;
    bool _isEvaluation = false;
    bool _isInited = false;
    // The state the registry holds, as last read or written.
    int _storedState = -1;
    // Set while the flags are put back after a failed write: that writes nothing.
    bool _isReverting = false;
};

} // namespace velquist::viewmodels
