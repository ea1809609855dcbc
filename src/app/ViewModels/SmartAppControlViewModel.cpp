#include "ViewModels/SmartAppControlViewModel.h"

#include <exception>
#include <utility>

#include <QPointer>

#include "MessageBox/IMessageBoxService.h"
#include "MessageBox/MessageBoxService.h"
#include "MessageBox/ShowMessage.h"
#include "Threading/Background.h"
#include "velquist/core/Services/SmartAppControlPolicy.h"

namespace velquist::viewmodels {

using services::SmartAppControlPolicy;

SmartAppControlViewModel::SmartAppControlViewModel(std::shared_ptr<logging::Logger> logger,
                                                   std::shared_ptr<messagebox::IMessageBoxService> msgBoxService,
                                                   QObject* parent)
    : ViewModelBase(parent), _logger(std::move(logger)), _msgBoxService(std::move(msgBoxService)) {
    if (!_logger) _logger = logging::GetLogger("SmartAppControlViewModel");
    Refresh();
}

void SmartAppControlViewModel::Refresh() {
    SetIsBusy(true);
    _settled = threading::Then(
        threading::RunAsync([] { return SmartAppControlPolicy::ReadState(); }), this,
        [this](std::optional<int> state) {
            ShowStored(state);
            SetIsBusy(false);
        },
        [this](std::exception_ptr error) {
            _logger->Error("Reading the Smart App Control state failed: {Error}", threading::ExceptionText(error));
            SetIsBusy(false);
        });
}

void SmartAppControlViewModel::ShowStored(std::optional<int> state) {
    // Absent or no DWORD: no flag is set and choices write nothing.
    if (!state) return;
    ShowState(*state);
    _storedState = *state;
    // Only now: the flags set by the read write nothing back.
    _isInited = true;
}

void SmartAppControlViewModel::ShowState(int state) {
    switch (state) {
    case 0:
        SetIsOn(false);
        SetIsEvaluation(false);
        SetIsOff(true);
        break;
    case 1:
        SetIsOff(false);
        SetIsEvaluation(false);
        SetIsOn(true);
        break;
    case 2:
        SetIsOff(false);
        SetIsOn(false);
        SetIsEvaluation(true);
        break;
    default:
        // Called with a number outside 0 to 2 only to put the flags back.
        if (_isReverting) {
            SetIsOn(false);
            SetIsOff(false);
            SetIsEvaluation(false);
        }
        break;
    }
}

void SmartAppControlViewModel::SetIsBusy(bool value) {
    SetProperty(_isBusy, value, "IsBusy", &SmartAppControlViewModel::IsBusyChanged);
}

void SmartAppControlViewModel::SetIsOn(bool value) {
    SetProperty(_isOn, value, "IsOn", &SmartAppControlViewModel::IsOnChanged, [&] { OnIsOnChanged(value); });
}

void SmartAppControlViewModel::SetIsOff(bool value) {
    SetProperty(_isOff, value, "IsOff", &SmartAppControlViewModel::IsOffChanged, [&] { OnIsOffChanged(value); });
}

void SmartAppControlViewModel::SetIsEvaluation(bool value) {
    SetProperty(_isEvaluation, value, "IsEvaluation", &SmartAppControlViewModel::IsEvaluationChanged,
                [&] { OnIsEvaluationChanged(value); });
}

void SmartAppControlViewModel::OnIsOnChanged(bool value) {
    if (value && _isInited && !_isReverting) IsCheckedChanged(1);
}

void SmartAppControlViewModel::OnIsOffChanged(bool value) {
    if (value && _isInited && !_isReverting) IsCheckedChanged(0);
}

void SmartAppControlViewModel::OnIsEvaluationChanged(bool value) {
    if (value && _isInited && !_isReverting) IsCheckedChanged(2);
}

QFuture<void> SmartAppControlViewModel::IsCheckedChanged(int val) {
    if (_isBusy) {
        // One choice at a time: this one is not written. Once the radio group
        // has cleared the previous button (after this call), the flags go back
        // to the choice being written, or else to the state last read.
        threading::PostToUi(QPointer<QObject>(this), [this] { RevertToStored(); });
        return threading::Finished();
    }
    SetIsBusy(true);
    _choiceUnderWay = val;
    // Settled once the write and its box have ended.
    _settled = threading::Then(
        threading::RunAsync([val] { SmartAppControlPolicy::WriteState(val); }), this,
        [this, val] { return OnWritten(val); }, [this](std::exception_ptr error) { OnWriteFailed(error); });
    return _settled;
}

// The box stays part of the change until it closes: it is modal over the page.
QFuture<void> SmartAppControlViewModel::OnWritten(int val) {
    _storedState = val;
    return threading::Then(
        messagebox::ShowMessageAsync(_msgBoxService.get(), _logger, QString(),
                                     messagebox::MessageBoxService::GetI18nValue(
                                         QStringLiteral("SmartAppControl.ConfigUpdateSuccess"),
                                         QStringLiteral("Configuration updated successfully. Restart your PC for the "
                                                        "changes to take effect.")),
                                     messagebox::MessageBoxButtons::Ok, messagebox::MessageBoxIcon::Question,
                                     messagebox::BoxFailure::Fail),
        this, [this](messagebox::MessageBoxResult) { EndWrite(); },
        [this](std::exception_ptr error) { OnWriteFailed(error); });
}

void SmartAppControlViewModel::OnWriteFailed(std::exception_ptr error) {
    threading::LogException(*_logger, error, "更改值异常");
    EndWrite();
}

// Whatever happened, the flags show what the registry holds now.
void SmartAppControlViewModel::EndWrite() {
    _choiceUnderWay.reset();
    RevertToStored();
    SetIsBusy(false);
}

void SmartAppControlViewModel::RevertToStored() {
    _isReverting = true;
    ShowState(_choiceUnderWay.value_or(_storedState));
    _isReverting = false;
}

} // namespace velquist::viewmodels
