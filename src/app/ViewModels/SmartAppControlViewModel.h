#pragma once
#include <exception>
#include <memory>
#include <optional>

#include <QFuture>
#include <QtQml/qqmlregistration.h>

#include "ViewModels/ViewModelBase.h"
#include "velquist/core/Services/Logging.h"

namespace velquist::messagebox {
class IMessageBoxService;
}

namespace velquist::viewmodels {

// The Smart App Control page: the policy state (off 0, on 1, evaluation 2)
// as three exclusive flags over the registry value. The value is read once,
// when the page is made; a choice is written at once and a restart message
// shown. The registry work runs on the worker pool (services::SmartAppControlPolicy);
// the flags change on the UI thread. One choice at a time: while the read, or
// a write and its box, are under way (IsBusy), a further choice is neither
// written nor kept.
class SmartAppControlViewModel : public velquist::viewmodels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View models come from the service container.")
    Q_PROPERTY(bool IsOn READ IsOn WRITE SetIsOn NOTIFY IsOnChanged FINAL)
    Q_PROPERTY(bool IsOff READ IsOff WRITE SetIsOff NOTIFY IsOffChanged FINAL)
    Q_PROPERTY(bool IsEvaluation READ IsEvaluation WRITE SetIsEvaluation NOTIFY IsEvaluationChanged FINAL)
    // The view disables the three buttons while it is set.
    Q_PROPERTY(bool IsBusy READ IsBusy NOTIFY IsBusyChanged FINAL)
public:
    // Starts the read; it does not wait for it.
    SmartAppControlViewModel(std::shared_ptr<logging::Logger> logger,
                             std::shared_ptr<messagebox::IMessageBoxService> msgBoxService, QObject* parent = nullptr);

    bool IsOn() const { return _isOn; }
    bool IsOff() const { return _isOff; }
    bool IsEvaluation() const { return _isEvaluation; }
    void SetIsOn(bool value);
    void SetIsOff(bool value);
    void SetIsEvaluation(bool value);
    bool IsBusy() const { return _isBusy; }

    // Whether the value was read as a DWORD; only then are choices written.
    bool IsInited() const { return _isInited; }

    // Writes val as the new state, then shows the restart message; completes
    // once the box has closed. A failed write or box is logged; afterwards the
    // flags show what the registry holds. Refused (a finished future, nothing
    // written, the flags shown again) while the page is busy.
    QFuture<void> IsCheckedChanged(int val);

    // Completes once the read, or the last write and its box, have ended.
    QFuture<void> Settled() const { return _settled; }

signals:
    void IsOnChanged();
    void IsOffChanged();
    void IsEvaluationChanged();
    void IsBusyChanged();

private:
    void Refresh();
    void ShowStored(std::optional<int> state);
    void SetIsBusy(bool value);
    QFuture<void> OnWritten(int val);
    void OnWriteFailed(std::exception_ptr error);
    void EndWrite();
    void OnIsOnChanged(bool value);
    void OnIsOffChanged(bool value);
    void OnIsEvaluationChanged(bool value);
    // The flags of a stored state; a number outside 0 to 2 clears all three.
    void ShowState(int state);
    // Shows the state that holds: the choice being written, else the stored one.
    void RevertToStored();

    std::shared_ptr<logging::Logger> _logger;
    std::shared_ptr<messagebox::IMessageBoxService> _msgBoxService;
    bool _isOn = false;
    bool _isOff = false;
    bool _isEvaluation = false;
    bool _isInited = false;
    bool _isBusy = false;
    // The state the registry holds, as last read or written.
    int _storedState = -1;
    // The choice being written, while its write and box are under way.
    std::optional<int> _choiceUnderWay;
    // Set while the flags are put back: that writes nothing.
    bool _isReverting = false;
    // The last registry flow: the read, or the last write and its box.
    QFuture<void> _settled;
};

} // namespace velquist::viewmodels
