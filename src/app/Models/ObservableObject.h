#pragma once
#include <atomic>
#include <type_traits>
#include <utility>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velquist::models {

namespace detail {
template <class T>
struct IsAtomic : std::false_type {};
template <class T>
struct IsAtomic<std::atomic<T>> : std::true_type {};
} // namespace detail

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
    // No hook: nothing runs between storing the value and the changed notice.
    struct NoHook {
        void operator()() const {}
    };

    // onStored runs after the value is stored and before the changed notice,
    // for state that follows the property and must be current when the notice
    // goes out. A std::atomic field (a flag other threads read) is stored with
    // release order.
    template <class TOwner, class T, class U, class Hook = NoHook>
    bool SetProperty(T& field, U&& value, const char* name, void (TOwner::*notify)(), Hook&& onStored = {}) {
        if constexpr (detail::IsAtomic<T>::value) {
            if (field.load(std::memory_order_relaxed) == value) {
                return false;
            }
        } else if (field == value) {
            return false;
        }
        const QString propertyName = QString::fromLatin1(name);
        emit propertyChanging(propertyName);
        if constexpr (detail::IsAtomic<T>::value) {
            field.store(std::forward<U>(value), std::memory_order_release);
        } else {
            field = std::forward<U>(value);
        }
        std::forward<Hook>(onStored)();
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
