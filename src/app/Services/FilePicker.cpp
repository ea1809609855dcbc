#include "Services/FilePicker.h"

#include <memory>

#include <QPromise>
#include <QQuickItem>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QVariant>
#include <QWindow>

#include "Views/QmlLoading.h"
#include "velquist/platform/Errors.h"

namespace velquist::services {

namespace {

// Hands the dialog's answer to the promise once, then lets the dialog go.
class FilePickerSession final : public QObject {
    Q_OBJECT
public:
    FilePickerSession(QObject* dialog, std::shared_ptr<QPromise<QList<QUrl>>> promise)
        : QObject(dialog), _dialog(dialog), _promise(std::move(promise)) {}
    // A dialog that goes away unanswered counts as cancelled.
    ~FilePickerSession() override {
        if (!_done) {
            _promise->addResult(QList<QUrl>{});
            _promise->finish();
        }
    }

public slots:
    void OnAccepted() { Finish(_dialog->property("selectedFiles").value<QList<QUrl>>()); }
    void OnRejected() { Finish({}); }

private:
    void Finish(const QList<QUrl>& files) {
        if (_done) {
            return;
        }
        _done = true;
        _promise->addResult(files);
        _promise->finish();
        _dialog->deleteLater();
    }

    QObject* _dialog;
    std::shared_ptr<QPromise<QList<QUrl>>> _promise;
    bool _done = false;
};

// The path bars of the pickers shown over a window (in its popup layer).
QList<QQuickItem*> PathBars(QQuickItem* item) {
    QList<QQuickItem*> found;
    for (QQuickItem* child : item->childItems()) {
        if (child->inherits("QQuickFolderBreadcrumbBar")) {
            found << child;
        } else {
            found << PathBars(child);
        }
    }
    return found;
}

} // namespace

FileDialogPicker::FileDialogPicker(QQuickWindow* owner, QObject* parent) : QObject(parent), _owner(owner) {}

QString FileDialogPicker::NameFilter(const QString& fileTypeName, const QStringList& patterns) {
    return fileTypeName + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QFuture<QList<QUrl>> FileDialogPicker::OpenFilePickerAsync(const FilePickerOptions& options) {
    auto promise = std::make_shared<QPromise<QList<QUrl>>>();
    QFuture<QList<QUrl>> future = promise->future();
    promise->start();
    auto fail = [&](std::exception_ptr error) {
        promise->setException(error);
        promise->finish();
        return future;
    };
    QQmlEngine* engine = qmlEngine(_owner.data());
    if (engine == nullptr) {
        return fail(std::make_exception_ptr(platform::InvalidOperationError("The file picker has no owner window.")));
    }
    QObject* dialog = nullptr;
    try {
        const QStringList filters{NameFilter(options.FileTypeName, options.Patterns)};
        dialog = views::CreateView(*engine, QStringLiteral("FilePickerDialog.qml"),
                                   {{QStringLiteral("title"), options.Title},
                                    {QStringLiteral("nameFilters"), filters},
                                    {QStringLiteral("parentWindow"), QVariant::fromValue<QWindow*>(_owner.data())}});
    } catch (...) {
        return fail(std::current_exception());
    }
    // Owned by its window until it is answered, and found there by name.
    dialog->setObjectName(QStringLiteral("FilePickerDialog"));
    dialog->setParent(_owner.data());
    if (options.AllowMultiple) {
        dialog->setProperty("fileMode", 1); // FileDialog.OpenFiles
    }
    auto* session = new FilePickerSession(dialog, promise);
    connect(dialog, SIGNAL(accepted()), session, SLOT(OnAccepted()));
    connect(dialog, SIGNAL(rejected()), session, SLOT(OnRejected()));
    _dialog = dialog;
    // What the dialog's open() does.
    dialog->setProperty("visible", true);
    // Qt's picker is built by now; its path bar takes the theme's colours.
    for (QQuickItem* layer : _owner->contentItem()->childItems()) {
        if (!layer->inherits("QQuickOverlay")) {
            continue;
        }
        for (QQuickItem* pathBar : PathBars(layer)) {
            QMetaObject::invokeMethod(dialog, "themePathBar", Q_ARG(QVariant, QVariant::fromValue<QObject*>(pathBar)));
        }
    }
    return future;
}

} // namespace velquist::services

#include "FilePicker.moc"
