#include "Models/ObjectListModel.h"

#include "velquist/platform/Errors.h"

namespace velquist::models {

ObjectListModel::ObjectListModel(QObject* parent) : QAbstractListModel(parent) {}

int ObjectListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant ObjectListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count() || role != ItemRole) {
        return {};
    }
    return QVariant::fromValue(_items.at(index.row()));
}

QHash<int, QByteArray> ObjectListModel::roleNames() const { return {{ItemRole, "item"}}; }

QObject* ObjectListModel::at(int index) const { return index >= 0 && index < Count() ? _items.at(index) : nullptr; }

void ObjectListModel::Append(QObject* item) { Insert(Count(), item); }

void ObjectListModel::Insert(int index, QObject* item) {
    if (item == nullptr) {
        throw platform::ArgumentError("item");
    }
    if (index < 0 || index > Count()) {
        throw platform::ArgumentOutOfRangeError("index");
    }
    item->setParent(this);
    beginInsertRows({}, index, index);
    _items.insert(index, item);
    endInsertRows();
    emit countChanged();
}

void ObjectListModel::RemoveAt(int index) {
    if (index < 0 || index >= Count()) {
        throw platform::ArgumentOutOfRangeError("index");
    }
    beginRemoveRows({}, index, index);
    QObject* item = _items.takeAt(index);
    endRemoveRows();
    emit countChanged();
    item->deleteLater();
}

void ObjectListModel::Clear() {
    if (_items.isEmpty()) {
        return;
    }
    beginResetModel();
    const auto items = std::exchange(_items, {});
    endResetModel();
    emit countChanged();
    for (QObject* item : items) {
        item->deleteLater();
    }
}

} // namespace velquist::models
