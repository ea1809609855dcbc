#include "Models/ScannerClientListModel.h"

#include "velquist/platform/Errors.h"

namespace velquist::models {

int ScannerClientListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant ScannerClientListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case VersionRole:
        return _items.at(index.row()).Version;
    case FolderRole:
        return _items.at(index.row()).Folder;
    default:
        return {};
    }
}

QHash<int, QByteArray> ScannerClientListModel::roleNames() const {
    return {{VersionRole, "Version"}, {FolderRole, "Folder"}};
}

const ScannerClientInfo& ScannerClientListModel::At(int index) const {
    if (index < 0 || index >= Count()) {
        throw platform::ArgumentOutOfRangeError("index");
    }
    return _items.at(index);
}

void ScannerClientListModel::Append(const ScannerClientInfo& client) {
    beginInsertRows({}, Count(), Count());
    _items.append(client);
    endInsertRows();
    emit countChanged();
}

void ScannerClientListModel::Clear() {
    if (_items.isEmpty()) {
        return;
    }
    beginResetModel();
    _items.clear();
    endResetModel();
    emit countChanged();
}

} // namespace velquist::models
