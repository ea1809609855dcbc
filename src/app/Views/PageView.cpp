#include "Views/PageView.h"

#include "Views/QmlLoading.h"

namespace velquist::views {

PageView::PageView(QQmlEngine& engine, const QString& titleKey, const QString& objectName, const QString& fileName,
                   QVariantMap initialProperties) {
    initialProperties.insert(QStringLiteral("titleKey"), titleKey);
    _item = CreateViewAs<QQuickItem>(engine, fileName, initialProperties);
    _item->setObjectName(objectName);
}

PageView::~PageView() { delete _item.data(); }

} // namespace velquist::views
