#pragma once
#include <utility>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velquist::viewmodels {

// The observable base of the view models: a setter announces a change before
// and after it (propertyChanging / propertyChanged with the property's name),
// then emits the property's own NOTIFY signal; nothing when the value stays.
class ViewModelBase : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View models come from the service container.")
public:
    explicit ViewModelBase(QObject* parent = nullptr) : QObject(parent) {}

signals:
    void propertyChanging(const QString& name);
    void propertyChanged(const QString& name);

protected:
    template <class TOwner, class T, class U>
    bool SetProperty(T& field, U&& value, const char* name, void (TOwner::*notify)()) {
        if (field == value) {
            return false;
        }
        const QString propertyName = QString::fromLatin1(name);
        emit propertyChanging(propertyName);
        field = std::forward<U>(value);
        emit propertyChanged(propertyName);
        if (notify != nullptr) {
            (static_cast<TOwner*>(this)->*notify)();
        }
        return true;
    }
};

} // namespace velquist::viewmodels
