#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "Models/ObjectListModel.h"
#include "ViewModels/RelayCommand.h"

namespace velquist::viewmodels {

// One entry of a header-bar menu. Header is a text key or a literal (the view
// looks it up; a literal shows unchanged). Items holds child entries, or is
// absent for a leaf.
class MenuItemViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Menu entries are created by their view models.")
    Q_PROPERTY(QString Header READ Header CONSTANT FINAL)
    Q_PROPERTY(velquist::viewmodels::RelayCommand* Command READ Command CONSTANT FINAL)
    Q_PROPERTY(QVariant CommandParameter READ CommandParameter CONSTANT FINAL)
    Q_PROPERTY(velquist::models::ObjectListModel* Items READ Items CONSTANT FINAL)
    Q_PROPERTY(bool IsChecked READ IsChecked WRITE SetIsChecked NOTIFY IsCheckedChanged FINAL)
public:
    MenuItemViewModel(QString header, RelayCommand* command, QVariant commandParameter, bool isChecked = false,
                      QObject* parent = nullptr)
        : QObject(parent), _header(std::move(header)), _command(command),
          _commandParameter(std::move(commandParameter)), _isChecked(isChecked) {}

    QString Header() const { return _header; }
    RelayCommand* Command() const { return _command; }
    QVariant CommandParameter() const { return _commandParameter; }

    // Creates the child list on first use; the entry owns it.
    models::ObjectListModel* EnsureItems() {
        if (_items == nullptr) {
            _items = new models::ObjectListModel(this);
        }
        return _items;
    }
    models::ObjectListModel* Items() const { return _items; }

    bool IsChecked() const { return _isChecked; }
    void SetIsChecked(bool value) {
        if (_isChecked != value) {
            _isChecked = value;
            emit IsCheckedChanged();
        }
    }

signals:
    void IsCheckedChanged();

private:
    QString _header;
    QPointer<RelayCommand> _command;
    QVariant _commandParameter;
    models::ObjectListModel* _items = nullptr;
    bool _isChecked;
};

} // namespace velquist::viewmodels
