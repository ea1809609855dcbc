#include "Views/PageView.h"

#include "Views/QmlLoading.h"

namespace velquist::views {

QQuickItem* CreatePageItem(QQmlEngine& engine, QStringView titleKey, QStringView objectName, QStringView fileName,
                           QVariantMap initialProperties) {
    initialProperties.insert(QStringLiteral("titleKey"), titleKey.toString());
    QQuickItem* item = CreateViewAs<QQuickItem>(engine, fileName.toString(), initialProperties);
    item->setObjectName(objectName.toString());
    return item;
}

} // namespace velquist::views
