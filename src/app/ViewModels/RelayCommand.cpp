#include "ViewModels/RelayCommand.h"

#include "Threading/CommandGuard.h"

namespace velquist::viewmodels {

RelayCommand::RelayCommand(std::shared_ptr<logging::Logger> logger, QString name, Action action, Predicate canExecute,
                           QObject* parent)
    : QObject(parent), _logger(std::move(logger)), _name(std::move(name)), _action(std::move(action)),
      _canExecute(std::move(canExecute)) {}

bool RelayCommand::CanExecute() const {
    bool result = false;
    threading::Guarded(_logger, _name.toStdString(), [&] { result = !_canExecute || _canExecute(); });
    return result;
}

void RelayCommand::Execute(const QVariant& parameter) {
    if (!CanExecute() || !_action) {
        return;
    }
    threading::Guarded(_logger, _name.toStdString(), [&] { _action(parameter); });
}

} // namespace velquist::viewmodels
