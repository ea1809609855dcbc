#pragma once
#include <functional>

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velquist::viewmodels {

// One entry of the sidebar: a page, or a group header (IsStatic) without a
// page. Content asks the factory on every read; the factories hand out
// container singletons, so every read yields the same page.
class TabItemViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Sidebar entries are created by their view models.")
    Q_PROPERTY(QString Header READ Header CONSTANT FINAL)
    Q_PROPERTY(bool IsStatic READ IsStatic CONSTANT FINAL)
    Q_PROPERTY(bool RequiresInnerLogin READ RequiresInnerLogin CONSTANT FINAL)
    Q_PROPERTY(QQuickItem* Content READ Content CONSTANT FINAL)
public:
    using ViewFactory = std::function<QQuickItem*()>;

    TabItemViewModel(QString header, bool isStatic, bool requiresInnerLogin, ViewFactory createView,
                     QObject* parent = nullptr)
        : QObject(parent), _header(std::move(header)), _isStatic(isStatic), _requiresInnerLogin(requiresInnerLogin),
          _createView(std::move(createView)) {}

    QString Header() const { return _header; }
    bool IsStatic() const { return _isStatic; }
    bool RequiresInnerLogin() const { return _requiresInnerLogin; }
    // Read by the view, so a failing factory is logged here and shows no page.
    QQuickItem* Content() const;

private:
    QString _header;
    bool _isStatic;
    bool _requiresInnerLogin;
    ViewFactory _createView;
};

} // namespace velquist::viewmodels
