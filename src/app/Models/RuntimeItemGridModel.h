#pragma once
#include <vector>

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace velquist::models {

class ObjectListModel;

// The runtime rows as a table: one row per component, one column per field
// (name, installed state, the row's buttons), the columns in the order the
// user arranged them.
class RuntimeItemTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn = 0, StatusColumn = 1, OptionsColumn = 2 };
    enum Roles { ItemRole = Qt::UserRole + 1, SortRole, ColumnKindRole };

    explicit RuntimeItemTableModel(ObjectListModel* rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The column kinds in their shown order.
    const std::vector<Column>& Columns() const { return _columns; }
    // Moves the column at `from` to `to` (shown positions); false when either is out of range.
    bool MoveColumn(int from, int to);
    static QString HeaderKey(Column column);

private:
    void Rewatch();

    QPointer<ObjectListModel> _rows;
    std::vector<Column> _columns{NameColumn, StatusColumn, OptionsColumn};
    std::vector<QMetaObject::Connection> _watches;
};

// The grid of the runtime-library page: the table above, sortable by a click
// on the name or status header (the buttons column does not sort) and with
// columns the user can move.
class RuntimeItemGridModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The grid model is created by its view.")
    Q_PROPERTY(QStringList headerKeys READ HeaderKeys NOTIFY columnsChanged FINAL)
    Q_PROPERTY(QList<int> columnKinds READ ColumnKinds NOTIFY columnsChanged FINAL)
    Q_PROPERTY(int sortedKind READ SortedKind NOTIFY sortChanged FINAL)
    Q_PROPERTY(bool descending READ Descending NOTIFY sortChanged FINAL)
public:
    explicit RuntimeItemGridModel(ObjectListModel* rows, QObject* parent = nullptr);

    QStringList HeaderKeys() const;
    QList<int> ColumnKinds() const;
    // The kind of the column the rows are sorted by; -1 while unsorted (list order).
    int SortedKind() const { return _sortedKind; }
    bool Descending() const { return _descending; }

    // A click on a header: sorts ascending by that column, or flips the order
    // when it already sorts by it. The buttons column is not sortable.
    Q_INVOKABLE void sortByColumn(int column);
    Q_INVOKABLE void moveColumn(int from, int to);
    // The row object shown at that row.
    Q_INVOKABLE QObject* itemAt(int row) const;

signals:
    void columnsChanged();
    void sortChanged();

private:
    void ApplySort();

    RuntimeItemTableModel* _table;
    int _sortedKind = -1;
    bool _descending = false;
};

} // namespace velquist::models
