#pragma once
// In-window notifications (toasts) at the top right of a window: title,
// message and type; at most a few at once, each closing after its time.
#include <chrono>
#include <optional>

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class QTimer;

namespace velquist::notifications {

class NotificationType : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("An enumeration.")
public:
    enum Value { Information = 0, Success = 1, Warning = 2, Error = 3 };
    Q_ENUM(Value)
};

struct Notification {
    QString Title;
    QString Message;
    NotificationType::Value Type = NotificationType::Information;
    // Without one the manager's default applies.
    std::optional<std::chrono::milliseconds> Expiration;
};

// The toasts on screen, oldest first.
class NotificationListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the notification manager.")
    Q_PROPERTY(int count READ Count NOTIFY countChanged FINAL)
public:
    enum Roles { IdRole = Qt::UserRole + 1, TitleRole, MessageRole, TypeRole };

    explicit NotificationListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int Count() const { return static_cast<int>(_rows.size()); }
    // Id of the row, or 0.
    quint64 IdAt(int row) const;
    QString TitleAt(int row) const;

    void Append(quint64 id, const Notification& notification);
    bool Remove(quint64 id);

signals:
    void countChanged();

private:
    struct Row {
        quint64 Id;
        Notification Content;
    };
    QList<Row> _rows;
};

class NotificationManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created at start-up.")
    Q_PROPERTY(velquist::notifications::NotificationListModel* Items READ Items CONSTANT FINAL)
public:
    static constexpr int DefaultMaxItems = 3;
    static constexpr std::chrono::milliseconds DefaultExpiration{5000};

    explicit NotificationManager(QObject* parent = nullptr);
    ~NotificationManager() override;

    // Puts the toast area over host's content, top right. Once.
    void Install(QQmlEngine& engine, QQuickWindow& host);
    QQuickItem* Overlay() const { return _overlay; }

    // Shows a toast; the oldest still open closes when the limit is reached.
    // UI thread only (InvalidOperationError otherwise). Returns its id.
    quint64 Show(const Notification& notification);
    Q_INVOKABLE void Close(quint64 id);

    void SetMaxItems(int maxItems);
    int MaxItems() const { return _maxItems; }
    void SetDefaultExpiration(std::chrono::milliseconds expiration) { _defaultExpiration = expiration; }
    std::chrono::milliseconds DefaultExpirationTime() const { return _defaultExpiration; }

    NotificationListModel* Items() const { return _items; }

private:
    NotificationListModel* _items;
    QPointer<QQuickItem> _overlay;
    QList<QPair<quint64, QTimer*>> _timers;
    int _maxItems = DefaultMaxItems;
    std::chrono::milliseconds _defaultExpiration = DefaultExpiration;
    quint64 _nextId = 1;
};

} // namespace velquist::notifications
