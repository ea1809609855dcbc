#pragma once
#include <utility>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velquist::models {

// The observable base of models and view models: a setter announces a change
// before and after it (propertyChanging / propertyChanged with the property's
// name), then emits the property's own NOTIFY signal; nothing when the value
// stays. Texts compare ordinally, numbers by value, objects by identity.
class ObservableObject : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Observable objects are created in C++.")
public:
    explicit ObservableObject(QObject* parent = nullptr) : QObject(parent) {}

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

    // An owned child object (a record or a list): the new one is adopted, the
    // one it replaces goes with deleteLater, since a binding may still hold it
    // until the change notice has been handled.
    template <class TOwner, class T>
    bool SetOwned(T*& field, T* value, const char* name, void (TOwner::*notify)()) {
        if (field == value) {
            return false;
        }
        if (value != nullptr && value->parent() != this) {
            value->setParent(this);
        }
        T* old = field;
        SetProperty(field, value, name, notify);
        if (old != nullptr && old->parent() == this) {
            old->deleteLater();
        }
        return true;
    }
};

} // namespace velquist::models
