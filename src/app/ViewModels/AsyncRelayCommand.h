#pragma once
#include <functional>
#include <memory>

#include <QFuture>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace velquist::logging {
class Logger;
}

namespace velquist::viewmodels {

// A command whose action runs asynchronously: while one execution runs, the
// command cannot execute again (one command shared by the rows of a list is
// thus disabled on every row). A failure of the action is logged here, at the
// command's boundary, and goes no further; an action whose future ends
// cancelled (its page went away) ends the run without a log line.
class AsyncRelayCommand : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Commands are created by their view models.")
    Q_PROPERTY(bool CanExecute READ CanExecute NOTIFY CanExecuteChanged FINAL)
    Q_PROPERTY(bool IsRunning READ IsRunning NOTIFY IsRunningChanged FINAL)
public:
    using Action = std::function<QFuture<void>(const QVariant&)>;
    using Predicate = std::function<bool()>;

    AsyncRelayCommand(std::shared_ptr<logging::Logger> logger, QString name, Action action, Predicate canExecute = {},
                      QObject* parent = nullptr);

    bool CanExecute() const;
    bool IsRunning() const { return _running; }

    Q_INVOKABLE void Execute(const QVariant& parameter = {});
    // The execution; a finished future when the command cannot execute. It
    // completes after the command has become executable again, also when the
    // action failed or ended cancelled; it ends cancelled only when the
    // command itself is gone first.
    QFuture<void> ExecuteAsync(const QVariant& parameter = {});

    // To be called when what the predicate reads has changed.
    void NotifyCanExecuteChanged() { emit CanExecuteChanged(); }

signals:
    void CanExecuteChanged();
    void IsRunningChanged();

private:
    void SetRunning(bool value);

    std::shared_ptr<logging::Logger> _logger;
    QString _name;
    Action _action;
    Predicate _canExecute;
    bool _running = false;
};

} // namespace velquist::viewmodels
