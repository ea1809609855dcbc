#include "ViewModels/AsyncRelayCommand.h"

#include <QPointer>
#include <QPromise>

#include "Threading/Background.h"
#include "Threading/CommandGuard.h"

namespace velquist::viewmodels {

AsyncRelayCommand::AsyncRelayCommand(std::shared_ptr<logging::Logger> logger, QString name, Action action,
                                     Predicate canExecute, QObject* parent)
    : QObject(parent), _logger(std::move(logger)), _name(std::move(name)), _action(std::move(action)),
      _canExecute(std::move(canExecute)) {}

bool AsyncRelayCommand::CanExecute() const {
    if (_running) return false;
    bool result = false;
    threading::Guarded(_logger, _name.toStdString(), [&] { result = !_canExecute || _canExecute(); });
    return result;
}

void AsyncRelayCommand::SetRunning(bool value) {
    if (_running == value) return;
    _running = value;
    emit IsRunningChanged();
    emit CanExecuteChanged();
}

void AsyncRelayCommand::Execute(const QVariant& parameter) { ExecuteAsync(parameter); }

QFuture<void> AsyncRelayCommand::ExecuteAsync(const QVariant& parameter) {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    if (!CanExecute() || !_action) {
        promise->finish();
        return done;
    }
    SetRunning(true);
    const QPointer<AsyncRelayCommand> self(this);
    auto ended = [self, promise] {
        if (self) self->SetRunning(false);
        promise->finish();
    };
    QFuture<void> run;
    if (!threading::Guarded(_logger, _name.toStdString(), [&] { run = _action(parameter); })) {
        ended();
        return done;
    }
    // A failure of the action is logged; one that ends cancelled (its page
    // went away) is no failure. Then's future finishes either way, and with
    // it the run.
    QFuture<void> handled = threading::Then(
        run, this, [] {},
        [logger = _logger, name = _name.toStdString()](std::exception_ptr error) {
            if (logger) logger->Error("{Action} failed: {Error}", name, threading::ExceptionText(error));
        });
    threading::ContinueOn(handled, this, ended);
    return done;
}

} // namespace velquist::viewmodels
