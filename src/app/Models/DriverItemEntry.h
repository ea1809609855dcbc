#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "velquist/core/Models/DriverItem.h"

namespace velquist::models {

// A driver of the graphics-driver page's list, as the views see it. The
// values never change after construction.
class DriverItemEntry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Driver entries come from the graphics-driver page.")
    Q_PROPERTY(QString Name READ Name CONSTANT FINAL)
    Q_PROPERTY(QString DownloadUrl READ DownloadUrl CONSTANT FINAL)
    Q_PROPERTY(QString BackupUrl READ BackupUrl CONSTANT FINAL)
public:
    explicit DriverItemEntry(DriverItem item, QObject* parent = nullptr) : QObject(parent), _item(std::move(item)) {}

    const DriverItem& Item() const { return _item; }
    QString Name() const { return QString::fromStdString(_item.Name); }
    QString DownloadUrl() const { return QString::fromStdString(_item.DownloadUrl); }
    QString BackupUrl() const { return QString::fromStdString(_item.BackupUrl); }

private:
    DriverItem _item;
};

} // namespace velquist::models
