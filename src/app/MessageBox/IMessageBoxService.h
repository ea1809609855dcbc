#pragma once
#include <stop_token>

#include <QFuture>
#include <QString>

#include "MessageBox/MessageBoxTypes.h"

namespace velquist::messagebox {

// The modal message box of the program, one service per owner window. The
// pages receive it through this interface.
class IMessageBoxService {
public:
    virtual ~IMessageBoxService() = default;

    // Opens a new modal box and completes, on the UI thread, with the user's
    // answer (None when closed without a button). A token already stopped
    // fails the future with OperationCanceledError and opens nothing; a later
    // stop is not watched. UI thread only.
    virtual QFuture<MessageBoxResult> ShowAsync(const QString& title, const QString& message,
                                                MessageBoxButtons buttons = MessageBoxButtons::Ok,
                                                MessageBoxIcon icon = MessageBoxIcon::None,
                                                std::stop_token ct = {}) = 0;
};

} // namespace velquist::messagebox
