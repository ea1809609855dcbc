#include "ViewModels/SmartAppControlViewModel.h"

#include <exception>
#include <utility>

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
    _settled = threading::Then(
        threading::RunAsync([] { return SmartAppControlPolicy::ReadState(); }), this,
        [this](std::optional<int> state) { ShowStored(state); },
        [this](std::exception_ptr error) {
            _logger->Error("Reading the Smart App Control state failed: {Error}", threading::ExceptionText(error));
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
    // The flows before always finish normally, so this one runs after each of them.
    _settled = threading::Then(
        _settled, this, [this, val] { return Write(val); }, [](std::exception_ptr) {});
    return _settled;
}

QFuture<void> SmartAppControlViewModel::Write(int val) {
    // Its outcome arrives after the change in progress (and the radio group's
    // own clearing of the previous button) has run its course.
    return threading::Then(
        threading::RunAsync([val] { SmartAppControlPolicy::WriteState(val); }), this, [this, val] { OnWritten(val); },
        [this](std::exception_ptr error) { OnWriteFailed(error); });
}

void SmartAppControlViewModel::OnWritten(int val) {
    _storedState = val;
    // The box is not waited for.
    messagebox::ShowMessageAsync(_msgBoxService.get(), _logger, QString(),
                                 messagebox::MessageBoxService::GetI18nValue(
                                     QStringLiteral("SmartAppControl.ConfigUpdateSuccess"),
                                     QStringLiteral("Configuration updated successfully. Restart your PC for the "
                                                    "changes to take effect.")),
                                 messagebox::MessageBoxButtons::Ok, messagebox::MessageBoxIcon::Question);
}

void SmartAppControlViewModel::OnWriteFailed(std::exception_ptr error) {
    threading::LogException(*_logger, error, "更改值异常");
    RevertToStored();
}

void SmartAppControlViewModel::RevertToStored() {
    _isReverting = true;
    ShowState(_storedState);
    _isReverting = false;
}

} // namespace velquist::viewmodels
