#include "Models/RuntimeItemGridModel.h"

#include "Models/ObjectListModel.h"
#include "Models/RuntimeCheckItemModel.h"

namespace velquist::models {

RuntimeItemTableModel::RuntimeItemTableModel(ObjectListModel* rows, QObject* parent)
    : QAbstractTableModel(parent), _rows(rows) {
    if (rows != nullptr) {
        auto reset = [this] {
            beginResetModel();
            endResetModel();
            Rewatch();
        };
        connect(rows, &QAbstractItemModel::rowsInserted, this, reset);
        connect(rows, &QAbstractItemModel::rowsRemoved, this, reset);
        connect(rows, &QAbstractItemModel::modelReset, this, reset);
        connect(rows, &QAbstractItemModel::rowsMoved, this, reset);
    }
    Rewatch();
}

void RuntimeItemTableModel::Rewatch() {
    for (const auto& watch : _watches) disconnect(watch);
    _watches.clear();
    if (!_rows) return;
    for (int i = 0; i < _rows->Count(); ++i) {
        auto* item = _rows->ItemAt<RuntimeCheckItemModel>(i);
        if (item == nullptr) continue;
        // Sorting follows a row whose name or state changes.
        _watches.push_back(connect(item, &ObservableObject::propertyChanged, this, [this, item](const QString& name) {
            if (name != QLatin1String("Name") && name != QLatin1String("IsInstalled")) return;
            for (int row = 0; _rows && row < _rows->Count(); ++row) {
                if (_rows->at(row) == item) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
            }
        }));
    }
}

int RuntimeItemTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !_rows ? 0 : _rows->Count();
}

int RuntimeItemTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_columns.size());
}

QVariant RuntimeItemTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !_rows || index.column() >= columnCount()) return {};
    auto* item = _rows->ItemAt<RuntimeCheckItemModel>(index.row());
    if (item == nullptr) return {};
    const Column column = _columns[static_cast<std::size_t>(index.column())];
    switch (role) {
    case ItemRole:
        return QVariant::fromValue<QObject*>(item);
    case ColumnKindRole:
        return static_cast<int>(column);
    case Qt::DisplayRole:
    case SortRole:
        if (column == NameColumn) return item->Name();
        if (column == StatusColumn) return item->IsInstalled();
        return {};
    default:
        return {};
    }
}

QVariant RuntimeItemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return QString();
    if (section < 0 || section >= columnCount()) return {};
    return HeaderKey(_columns[static_cast<std::size_t>(section)]);
}

QHash<int, QByteArray> RuntimeItemTableModel::roleNames() const {
    return {{Qt::DisplayRole, "display"}, {ItemRole, "item"}, {ColumnKindRole, "columnKind"}};
}

QString RuntimeItemTableModel::HeaderKey(Column column) {
    switch (column) {
    case NameColumn:
        return QStringLiteral("RuntimeLibrary.Name");
    case StatusColumn:
        return QStringLiteral("RuntimeLibrary.Status");
    case OptionsColumn:
        return QStringLiteral("RuntimeLibrary.Options");
    }
    return {};
}

bool RuntimeItemTableModel::MoveColumn(int from, int to) {
    const int count = columnCount();
    if (from < 0 || from >= count || to < 0 || to >= count) return false;
    if (from == to) return true;
    beginResetModel();
    const Column moved = _columns[static_cast<std::size_t>(from)];
    _columns.erase(_columns.begin() + from);
    _columns.insert(_columns.begin() + to, moved);
    endResetModel();
    return true;
}

RuntimeItemGridModel::RuntimeItemGridModel(ObjectListModel* rows, QObject* parent)
    : QSortFilterProxyModel(parent), _table(new RuntimeItemTableModel(rows, this)) {
    setSourceModel(_table);
    setSortRole(RuntimeItemTableModel::SortRole);
    setDynamicSortFilter(true);
}

QStringList RuntimeItemGridModel::HeaderKeys() const {
    QStringList keys;
    for (const auto column : _table->Columns()) keys.append(RuntimeItemTableModel::HeaderKey(column));
    return keys;
}

QList<int> RuntimeItemGridModel::ColumnKinds() const {
    QList<int> kinds;
    for (const auto column : _table->Columns()) kinds.append(static_cast<int>(column));
    return kinds;
}

void RuntimeItemGridModel::sortByColumn(int column) {
    const auto& columns = _table->Columns();
    if (column < 0 || column >= static_cast<int>(columns.size())) return;
    const int kind = static_cast<int>(columns[static_cast<std::size_t>(column)]);
    if (kind == RuntimeItemTableModel::OptionsColumn) return;
    _descending = kind == _sortedKind ? !_descending : false;
    _sortedKind = kind;
    ApplySort();
    emit sortChanged();
}

void RuntimeItemGridModel::ApplySort() {
    if (_sortedKind < 0) return;
    const auto& columns = _table->Columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (static_cast<int>(columns[i]) == _sortedKind) {
            sort(static_cast<int>(i), _descending ? Qt::DescendingOrder : Qt::AscendingOrder);
            return;
        }
    }
}

void RuntimeItemGridModel::moveColumn(int from, int to) {
    if (from == to || !_table->MoveColumn(from, to)) return;
    // The sorted column keeps sorting at its new place.
    ApplySort();
    emit columnsChanged();
}

QObject* RuntimeItemGridModel::itemAt(int row) const {
    return data(index(row, 0), RuntimeItemTableModel::ItemRole).value<QObject*>();
}

} // namespace velquist::models
