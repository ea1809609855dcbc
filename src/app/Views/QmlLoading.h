#pragma once
#include <QObject>
#include <QString>
#include <QVariantMap>

class QQmlEngine;

namespace velquist::views {

// Lets engine find the module "Velquist" by its import from any QML text.
void ConfigureEngine(QQmlEngine& engine);

// Creates the root object of a view of the Velquist module ("MainView.qml")
// with its initial properties; InvalidOperationError with the QML errors when
// it does not load. The caller owns the object.
QObject* CreateView(QQmlEngine& engine, const QString& fileName, const QVariantMap& initialProperties = {});

// Throws the InvalidOperationError for a view whose root is not the expected type.
[[noreturn]] void ThrowWrongRootType(const QString& fileName, const QMetaObject& expected);

// As CreateView, for a view whose root must be a T (QQuickItem, QQuickWindow...):
// InvalidOperationError when it is something else, which is then deleted.
template <class T>
T* CreateViewAs(QQmlEngine& engine, const QString& fileName, const QVariantMap& initialProperties = {}) {
    QObject* created = CreateView(engine, fileName, initialProperties);
    if (auto* typed = qobject_cast<T*>(created)) {
        return typed;
    }
    delete created;
    ThrowWrongRootType(fileName, T::staticMetaObject);
}

} // namespace velquist::views
