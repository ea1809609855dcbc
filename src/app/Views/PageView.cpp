#include "Views/PageView.h"

#include "Views/QmlLoading.h"
#include "velquist/platform/Errors.h"

namespace velquist::views {

PageView::PageView(QQmlEngine& engine, const QString& titleKey, const QString& objectName, const QString& fileName,
                   QVariantMap initialProperties) {
    initialProperties.insert(QStringLiteral("titleKey"), titleKey);
    QObject* created = CreateView(engine, fileName, initialProperties);
    _item = qobject_cast<QQuickItem*>(created);
    if (!_item) {
        delete created;
        throw platform::InvalidOperationError(fileName.toStdString() + " is not an item.");
    }
    _item->setObjectName(objectName);
}

PageView::~PageView() {
    delete _item.data();
}

} // namespace velquist::views
