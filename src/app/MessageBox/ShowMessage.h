#pragma once
#include <memory>

#include <QFuture>
#include <QString>

#include "MessageBox/IMessageBoxService.h"
#include "MessageBox/MessageBoxTypes.h"

namespace velquist::logging {
class Logger;
}

namespace velquist::messagebox {

// What a box that cannot open (no service, no application) or that fails
// gives its caller.
enum class BoxFailure {
    // The failure is logged here and the answer is None.
    AnswerNone,
    // The future fails with the error, unlogged: for a page that has its own
    // reaction to a failed box (its log text, its status line).
    Fail,
};

// The pages' one way to open a box: completes on the UI thread with the
// user's answer. It never throws; a failure of the box is handled as
// onFailure says. UI thread only.
QFuture<MessageBoxResult> ShowMessageAsync(IMessageBoxService* service, const std::shared_ptr<logging::Logger>& logger,
                                           const QString& title, const QString& message,
                                           MessageBoxButtons buttons = MessageBoxButtons::Ok,
                                           MessageBoxIcon icon = MessageBoxIcon::None,
                                           BoxFailure onFailure = BoxFailure::AnswerNone);

} // namespace velquist::messagebox
