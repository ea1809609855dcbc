#pragma once
#include <QString>
#include <QVariantMap>

class QObject;
class QQmlEngine;

namespace velquist::views {

// Lets engine find the module "Velquist" by its import from any QML text.
void ConfigureEngine(QQmlEngine& engine);

// Creates the root object of a view of the Velquist module ("MainView.qml")
// with its initial properties; InvalidOperationError with the QML errors when
// it does not load. The caller owns the object.
QObject* CreateView(QQmlEngine& engine, const QString& fileName, const QVariantMap& initialProperties = {});

} // namespace velquist::views
