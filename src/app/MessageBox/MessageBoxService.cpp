#include "MessageBox/MessageBoxService.h"

#include <memory>

#include <QPromise>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QThread>

#include "MessageBox/MessageBoxFocusKeeper.h"
#include "MessageBox/MessageBoxModels.h"
#include "Views/QmlLoading.h"
#include "velquist/core/i18n/TextLookup.h"
#include "velquist/platform/Errors.h"

namespace velquist::messagebox {

namespace {

bool IsOpen(const QPointer<QWindow>& window) { return window && window->isVisible(); }

} // namespace

QString MessageBoxService::GetI18nValue(const QString& key, const QString& defaultString) {
    return QString::fromStdString(i18n::TextLookup::Default().Get(key.toStdString(), defaultString.toStdString()));
}

QList<MessageBoxButtonModel*> MessageBoxService::BuildButtons(MessageBoxButtons buttons) {
    auto ok = [](bool isCancel = false) {
        return new MessageBoxButtonModel(GetI18nValue(QStringLiteral("MessageBox.OK"), QStringLiteral("OK")),
                                         MessageBoxResult::Ok, true, isCancel);
    };
    auto cancel = [] {
        return new MessageBoxButtonModel(GetI18nValue(QStringLiteral("MessageBox.Cancel"), QStringLiteral("Cancel")),
                                         MessageBoxResult::Cancel, false, true);
    };
    auto no = [](bool isCancel) {
        return new MessageBoxButtonModel(GetI18nValue(QStringLiteral("MessageBox.No"), QStringLiteral("No")),
                                         MessageBoxResult::No, false, isCancel);
    };
    auto yes = [] {
        return new MessageBoxButtonModel(GetI18nValue(QStringLiteral("MessageBox.Yes"), QStringLiteral("Yes")),
                                         MessageBoxResult::Yes, true, false);
    };
    switch (buttons) {
    case MessageBoxButtons::OkCancel:
        return {cancel(), ok()};
    case MessageBoxButtons::YesNo:
        return {no(true), yes()};
    case MessageBoxButtons::YesNoCancel:
        return {cancel(), no(false), yes()};
    case MessageBoxButtons::Ok:
    default:
        return {ok()};
    }
}

QWindow* MessageBoxService::EffectiveOwner() const {
    if (IsOpen(_owner)) {
        return _owner;
    }
    if (IsOpen(_fallbackOwner)) {
        return _fallbackOwner;
    }
    return nullptr;
}

QFuture<MessageBoxResult> MessageBoxService::ShowAsync(const QString& title, const QString& message,
                                                       MessageBoxButtons buttons, MessageBoxIcon icon,
                                                       std::stop_token ct) {
    auto promise = std::make_shared<QPromise<MessageBoxResult>>();
    QFuture<MessageBoxResult> future = promise->future();
    promise->start();
    if (ct.stop_requested()) {
        promise->setException(
            std::make_exception_ptr(platform::OperationCanceledError("The message box was canceled.")));
        promise->finish();
        return future;
    }
    QWindow* owner = EffectiveOwner();
    QQmlEngine* engine = qmlEngine(owner);
    if (engine == nullptr) {
        engine = qmlEngine(_owner.data());
    }
    if (engine == nullptr) {
        engine = qmlEngine(_fallbackOwner.data());
    }
    if (engine == nullptr) {
        promise->setException(std::make_exception_ptr(
            platform::InvalidOperationError("The message box has no owner window to show over.")));
        promise->finish();
        return future;
    }

    auto* viewModel = new MessageBoxViewModel(title, message, icon, BuildButtons(buttons));
    QQuickWindow* window = nullptr;
    try {
        window = views::CreateViewAs<QQuickWindow>(*engine, QStringLiteral("MessageBoxWindow.qml"),
                                                   {{QStringLiteral("viewModel"), QVariant::fromValue(viewModel)}});
    } catch (...) {
        delete viewModel;
        promise->setException(std::current_exception());
        promise->finish();
        return future;
    }
    viewModel->setParent(window);

    QObject::connect(viewModel, &MessageBoxViewModel::Answered, window, [promise, window](MessageBoxResult result) {
        promise->addResult(result);
        promise->finish();
        window->deleteLater();
    });

    window->setTransientParent(owner);
    window->setModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    if (owner != nullptr) {
        const QRect frame = owner->frameGeometry();
        window->setPosition(frame.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    window->show();
    window->requestActivate();
    MessageBoxFocusKeeper::Instance().Keep(window);
    return future;
}

} // namespace velquist::messagebox
