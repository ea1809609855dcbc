#pragma once
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class QQuickWindow;

namespace velquist::services {

struct FilePickerOptions {
    QString Title;
    bool AllowMultiple = false;
    // One file type: its name and its patterns ("*.db").
    QString FileTypeName;
    QStringList Patterns;
};

// The file-open picker of a window. The pages get it through this interface,
// so tests can answer with a file or a cancel.
class IFilePicker {
public:
    virtual ~IFilePicker() = default;
    // Completes on the UI thread with the chosen files; empty when cancelled.
    // Fails when the picker cannot be shown. UI thread only.
    virtual QFuture<QList<QUrl>> OpenFilePickerAsync(const FilePickerOptions& options) = 0;
};

// The picker of QtQuick.Dialogs over an owner window.
class FileDialogPicker final : public QObject, public IFilePicker {
    Q_OBJECT
public:
    explicit FileDialogPicker(QQuickWindow* owner, QObject* parent = nullptr);

    QFuture<QList<QUrl>> OpenFilePickerAsync(const FilePickerOptions& options) override;

    // The dialog that is open now, if any (tests answer it).
    QObject* OpenDialog() const { return _dialog; }

    // The dialog's name filter for a file type: "SQLite database (*.db)".
    static QString NameFilter(const QString& fileTypeName, const QStringList& patterns);

private:
    QPointer<QQuickWindow> _owner;
    QPointer<QObject> _dialog;
};

} // namespace velquist::services
