#pragma once
#include <functional>
#include <memory>

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace velquist::logging {
class Logger;
}

namespace velquist::viewmodels {

// A command object for views that carry a command with a parameter (menu
// entries). Execute runs the action only while CanExecute holds; a failure is
// logged, never thrown into the view.
class RelayCommand : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Commands are created by their view models.")
    Q_PROPERTY(bool CanExecute READ CanExecute NOTIFY CanExecuteChanged FINAL)
public:
    using Action = std::function<void(const QVariant&)>;
    using Predicate = std::function<bool()>;

    RelayCommand(std::shared_ptr<logging::Logger> logger, QString name, Action action, Predicate canExecute = {},
                 QObject* parent = nullptr);

    bool CanExecute() const;
    Q_INVOKABLE void Execute(const QVariant& parameter = {});

    // To be called when what the predicate reads has changed.
    void NotifyCanExecuteChanged() { emit CanExecuteChanged(); }

signals:
    void CanExecuteChanged();

private:
    std::shared_ptr<logging::Logger> _logger;
    QString _name;
    Action _action;
    Predicate _canExecute;
};

} // namespace velquist::viewmodels
