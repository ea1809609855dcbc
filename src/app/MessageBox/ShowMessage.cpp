#include "MessageBox/ShowMessage.h"

#include <QCoreApplication>
#include <QPromise>

#include "Threading/Background.h"
#include "velquist/core/Services/Logging.h"

namespace velquist::messagebox {

namespace {

QFuture<MessageBoxResult> Answered(MessageBoxResult result) {
    QPromise<MessageBoxResult> promise;
    promise.start();
    promise.addResult(result);
    promise.finish();
    return promise.future();
}

void LogFailure(const std::shared_ptr<logging::Logger>& logger, const std::string& reason, const QString& message) {
    if (logger) {
        logger->Error("The message box failed: {Error}; its message: {Message}", reason, message.toStdString());
    }
}

} // namespace

QFuture<MessageBoxResult> ShowMessageAsync(IMessageBoxService* service, const std::shared_ptr<logging::Logger>& logger,
                                           const QString& title, const QString& message, MessageBoxButtons buttons,
                                           MessageBoxIcon icon) {
    QCoreApplication* application = QCoreApplication::instance();
    if (service == nullptr || application == nullptr) {
        LogFailure(logger, "no window to show it over", message);
        return Answered(MessageBoxResult::None);
    }
    QFuture<MessageBoxResult> shown;
    try {
        shown = service->ShowAsync(title, message, buttons, icon);
    } catch (...) {
        LogFailure(logger, threading::ExceptionText(std::current_exception()), message);
        return Answered(MessageBoxResult::None);
    }
    auto answer = std::make_shared<QPromise<MessageBoxResult>>();
    answer->start();
    QFuture<MessageBoxResult> future = answer->future();
    threading::ContinueOn(
        shown, application,
        [answer](MessageBoxResult result) {
            answer->addResult(result);
            answer->finish();
        },
        [answer, logger, message](std::exception_ptr error) {
            LogFailure(logger, threading::ExceptionText(error), message);
            answer->addResult(MessageBoxResult::None);
            answer->finish();
        });
    return future;
}

} // namespace velquist::messagebox
