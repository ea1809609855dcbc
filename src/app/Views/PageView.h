#pragma once
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantMap>

class QQmlEngine;

namespace velquist::views {

// A sidebar page: its item built from a view of the module. Until a page has
// its own view it shows its title only.
class PageView {
public:
    PageView(QQmlEngine& engine, const QString& titleKey, const QString& objectName,
             const QString& fileName = QStringLiteral("EmptyPageView.qml"), QVariantMap initialProperties = {});
    virtual ~PageView();
    PageView(const PageView&) = delete;
    PageView& operator=(const PageView&) = delete;

    QQuickItem* Item() const { return _item; }

private:
    QPointer<QQuickItem> _item;
};

} // namespace velquist::views
