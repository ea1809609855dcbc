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

// The pages' one way to open a box: completes on the UI thread with the
// user's answer. It never throws and never fails: without a service, or when
// the box cannot open or fails, the failure is logged and the answer is None.
// UI thread only.
QFuture<MessageBoxResult> ShowMessageAsync(IMessageBoxService* service, const std::shared_ptr<logging::Logger>& logger,
                                           const QString& title, const QString& message,
                                           MessageBoxButtons buttons = MessageBoxButtons::Ok,
                                           MessageBoxIcon icon = MessageBoxIcon::None);

} // namespace velquist::messagebox
