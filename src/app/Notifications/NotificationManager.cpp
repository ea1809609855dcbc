#include "Notifications/NotificationManager.h"

#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>

#include "Views/QmlLoading.h"
#include "velquist/platform/Errors.h"

namespace velquist::notifications {

namespace {
// The z of Qt Quick Controls' popup layer (QQuickOverlay) in a window's content item.
constexpr qreal PopupLayerZ = 1000001;
} // namespace

int NotificationListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant NotificationListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count()) {
        return {};
    }
    const Row& row = _rows.at(index.row());
    switch (role) {
    case IdRole:
        return QVariant::fromValue(row.Id);
    case TitleRole:
        return row.Content.Title;
    case MessageRole:
        return row.Content.Message;
    case TypeRole:
        return static_cast<int>(row.Content.Type);
    default:
        return {};
    }
}

QHash<int, QByteArray> NotificationListModel::roleNames() const {
    return {{IdRole, "notificationId"}, {TitleRole, "title"}, {MessageRole, "message"}, {TypeRole, "type"}};
}

quint64 NotificationListModel::IdAt(int row) const { return row >= 0 && row < Count() ? _rows.at(row).Id : 0; }

QString NotificationListModel::TitleAt(int row) const {
    return row >= 0 && row < Count() ? _rows.at(row).Content.Title : QString();
}

void NotificationListModel::Append(quint64 id, const Notification& notification) {
    beginInsertRows({}, Count(), Count());
    _rows.append(Row{id, notification});
    endInsertRows();
    emit countChanged();
}

bool NotificationListModel::Remove(quint64 id) {
    for (int i = 0; i < Count(); ++i) {
        if (_rows.at(i).Id == id) {
            beginRemoveRows({}, i, i);
            _rows.removeAt(i);
            endRemoveRows();
            emit countChanged();
            return true;
        }
    }
    return false;
}

NotificationManager::NotificationManager(QObject* parent) : QObject(parent), _items(new NotificationListModel(this)) {}

NotificationManager::~NotificationManager() {
    if (_overlay) {
        delete _overlay.data();
    }
}

void NotificationManager::Install(QQmlEngine& engine, QQuickWindow& host) {
    if (_overlay) {
        throw platform::InvalidOperationError("The notification area is already installed.");
    }
    auto* overlay = views::CreateViewAs<QQuickItem>(engine, QStringLiteral("NotificationOverlay.qml"),
                                                    {{QStringLiteral("manager"), QVariant::fromValue(this)}});
    overlay->setParentItem(host.contentItem());
    QQmlProperty(overlay, QStringLiteral("anchors.fill")).write(QVariant::fromValue(host.contentItem()));
    // Above the layer in which Qt Quick Controls shows popups (the menus, the
    // sign-in card), a child of the content item at z 1000001.
    overlay->setZ(PopupLayerZ + 1);
    _overlay = overlay;
}

quint64 NotificationManager::Show(const Notification& notification) {
    if (QThread::currentThread() != thread()) {
        throw platform::InvalidOperationError("Notifications are shown from the UI thread only.");
    }
    while (_maxItems > 0 && _items->Count() >= _maxItems) {
        Close(_items->IdAt(0));
    }
    const quint64 id = _nextId++;
    _items->Append(id, notification);

    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(notification.Expiration.value_or(_defaultExpiration));
    connect(timer, &QTimer::timeout, this, [this, id] { Close(id); });
    _timers.append({id, timer});
    timer->start();
    return id;
}

void NotificationManager::Close(quint64 id) {
    for (int i = 0; i < _timers.size(); ++i) {
        if (_timers.at(i).first == id) {
            _timers.at(i).second->stop();
            _timers.at(i).second->deleteLater();
            _timers.removeAt(i);
            break;
        }
    }
    _items->Remove(id);
}

void NotificationManager::SetMaxItems(int maxItems) {
    if (maxItems < 1) {
        throw platform::ArgumentOutOfRangeError("maxItems");
    }
    _maxItems = maxItems;
}

} // namespace velquist::notifications
