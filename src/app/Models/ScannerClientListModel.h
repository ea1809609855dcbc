#pragma once
#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include "Models/ScannerClientInfo.h"

namespace velquist::models {

// An observable list of installed scanner clients for the views (roles
// "Version" and "Folder").
class ScannerClientListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists are created by their view models.")
    Q_PROPERTY(int count READ Count NOTIFY countChanged FINAL)
public:
    enum Roles { VersionRole = Qt::UserRole + 1, FolderRole };

    explicit ScannerClientListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int Count() const { return static_cast<int>(_items.size()); }
    // ArgumentOutOfRangeError outside the list.
    const ScannerClientInfo& At(int index) const;
    // The position of the first equal entry, or -1.
    int IndexOf(const ScannerClientInfo& client) const { return static_cast<int>(_items.indexOf(client)); }
    const QList<ScannerClientInfo>& Items() const { return _items; }

    void Append(const ScannerClientInfo& client);
    void Clear();

signals:
    void countChanged();

private:
    QList<ScannerClientInfo> _items;
};

} // namespace velquist::models
