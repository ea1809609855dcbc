#include "MessageBox/ShowMessage.h"

#include <QCoreApplication>
#include <QPromise>

#include "Threading/Background.h"
#include "velquist/core/Services/Logging.h"
#include "velquist/platform/Errors.h"

namespace velquist::messagebox {

namespace {

void LogFailure(const std::shared_ptr<logging::Logger>& logger, const std::string& reason, const QString& message) {
    if (logger) {
        logger->Error("The message box failed: {Error}; its message: {Message}", reason, message.toStdString());
    }
}

// Settles answer after the box failed with error, as onFailure says.
void SettleFailed(QPromise<MessageBoxResult>& answer, std::exception_ptr error, BoxFailure onFailure,
                  const std::shared_ptr<logging::Logger>& logger, const QString& message) {
    if (onFailure == BoxFailure::Fail) {
        answer.setException(error);
    } else {
        LogFailure(logger, threading::ExceptionText(error), message);
        answer.addResult(MessageBoxResult::None);
    }
    answer.finish();
}

QFuture<MessageBoxResult> Failed(std::exception_ptr error, BoxFailure onFailure,
                                 const std::shared_ptr<logging::Logger>& logger, const QString& message) {
    QPromise<MessageBoxResult> answer;
    answer.start();
    SettleFailed(answer, error, onFailure, logger, message);
    return answer.future();
}

} // namespace

QFuture<MessageBoxResult> ShowMessageAsync(IMessageBoxService* service, const std::shared_ptr<logging::Logger>& logger,
                                           const QString& title, const QString& message, MessageBoxButtons buttons,
                                           MessageBoxIcon icon, BoxFailure onFailure) {
    QCoreApplication* application = QCoreApplication::instance();
    if (service == nullptr || application == nullptr) {
        return Failed(std::make_exception_ptr(platform::InvalidOperationError("no window to show it over")), onFailure,
                      logger, message);
    }
    QFuture<MessageBoxResult> shown;
    try {
        shown = service->ShowAsync(title, message, buttons, icon);
    } catch (...) {
        return Failed(std::current_exception(), onFailure, logger, message);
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
        [answer, onFailure, logger, message](std::exception_ptr error) {
            SettleFailed(*answer, error, onFailure, logger, message);
        });
    return future;
}

} // namespace velquist::messagebox
