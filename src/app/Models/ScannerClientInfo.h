#pragma once
#include <QObject>
#include <QString>

namespace velquist::models {

// One installed version of the scanner software: a direct sub-folder of its
// install location that holds the scanner's executable.
class ScannerClientInfo {
    Q_GADGET
    Q_PROPERTY(QString Version MEMBER Version FINAL)
    Q_PROPERTY(QString Folder MEMBER Folder FINAL)
public:
    QString Version; // the folder's name, which is the version
    QString Folder;  // the folder's full path

    bool operator==(const ScannerClientInfo&) const = default;
};

} // namespace velquist::models
