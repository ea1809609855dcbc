#include "ViewModels/SmartAppControlViewModel.h"

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <variant>

#include <QMetaObject>

#include "MessageBox/IMessageBoxService.h"
#include "MessageBox/MessageBoxService.h"
#include "velquist/core/Utils/RegistryUtil.h"

namespace velquist::viewmodels {

using utils::RegistryUtil;

SmartAppControlViewModel::SmartAppControlViewModel(std::shared_ptr<logging::Logger> logger,
                                                   std::shared_ptr<messagebox::IMessageBoxService> msgBoxService,
                                                   QObject* parent)
    : ViewModelBase(parent), _logger(std::move(logger)), _msgBoxService(std::move(msgBoxService)) {
    if (!_logger) _logger = logging::GetLogger("SmartAppControlViewModel");
    Refresh();
}

void SmartAppControlViewModel::Refresh() {
    RegistryUtil::RegistryData data;
    RegistryUtil::RegistryValueKind kind = RegistryUtil::RegistryValueKind::Unknown;
    if (!RegistryUtil::TryGetValue(platform::RegistryHive::LocalMachine, PolicyKey, PolicyValue, data, kind,
                                   platform::RegistryView::Registry64) ||
        kind != RegistryUtil::RegistryValueKind::DWord || !std::holds_alternative<std::int32_t>(data)) {
        return;
    }
    const int state = std::get<std::int32_t>(data);
    ShowState(state);
    _storedState = state;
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

void SmartAppControlViewModel::IsCheckedChanged(int val) {
    try {
        RegistryUtil::SetDword(platform::RegistryHive::LocalMachine, PolicyKey, PolicyValue, val,
                               platform::RegistryView::Registry64);
    } catch (const std::exception& e) {
        _logger->Error(e, "更改值异常");
        // After the change in progress (and the radio group's own clearing of
        // the previous button) has run its course.
        QMetaObject::invokeMethod(
            this, [this] { RevertToStored(); }, Qt::QueuedConnection);
        return;
    }
    _storedState = val;
    try {
        // The box is not waited for.
        _msgBoxService->ShowAsync(QString(),
                                  messagebox::MessageBoxService::GetI18nValue(
                                      QStringLiteral("SmartAppControl.ConfigUpdateSuccess"),
                                      QStringLiteral("Configuration updated successfully. Restart your PC for the "
                                                     "changes to take effect.")),
                                  messagebox::MessageBoxButtons::Ok, messagebox::MessageBoxIcon::Question);
    } catch (const std::exception& e) {
        _logger->Error(e, "更改值异常");
    }
}

void SmartAppControlViewModel::RevertToStored() {
    _isReverting = true;
    ShowState(_storedState);
    _isReverting = false;
}

} // namespace velquist::viewmodels
