#include "Views/QmlLoading.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include "velquist/platform/Errors.h"

namespace velquist::views {

void ConfigureEngine(QQmlEngine& engine) {
    // The module's files and qmldir are compiled in under qrc:/Velquist.
    engine.addImportPath(QStringLiteral("qrc:/"));
}

QObject* CreateView(QQmlEngine& engine, const QString& fileName, const QVariantMap& initialProperties) {
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Velquist/") + fileName));
    if (component.isError()) {
        throw platform::InvalidOperationError("Cannot load " + fileName.toStdString() + ": " +
                                              component.errorString().toStdString());
    }
    QObject* object = component.createWithInitialProperties(initialProperties);
    if (object == nullptr) {
        throw platform::InvalidOperationError("Cannot create " + fileName.toStdString() + ": " +
                                              component.errorString().toStdString());
    }
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}

void ThrowWrongRootType(const QString& fileName, const QMetaObject& expected) {
    const std::string kind = expected.inherits(&QQuickWindow::staticMetaObject) ? "a window"
                             : expected.inherits(&QQuickItem::staticMetaObject)
                                 ? "an item"
                                 : std::string("a ") + expected.className();
    throw platform::InvalidOperationError(fileName.toStdString() + " is not " + kind + ".");
}

} // namespace velquist::views
