#pragma once
#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace velquist::models {

// An observable list of QObject items for the views (role "item"). The list
// owns the items it holds.
class ObjectListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists are created by their view models.")
    Q_PROPERTY(int count READ Count NOTIFY countChanged FINAL)
public:
    enum Roles { ItemRole = Qt::UserRole + 1 };

    explicit ObjectListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int Count() const { return static_cast<int>(_items.size()); }
    Q_INVOKABLE QObject* at(int index) const;

    template <class T>
    T* ItemAt(int index) const {
        return qobject_cast<T*>(at(index));
    }

    void Append(QObject* item);
    void Insert(int index, QObject* item);
    void RemoveAt(int index);
    void Clear();

signals:
    void countChanged();

private:
    QList<QObject*> _items;
};

} // namespace velquist::models
