#pragma once
#include <QPointer>
#include <QWindow>

#include "MessageBox/IMessageBoxService.h"

namespace velquist::messagebox {

// Shows its dialogs over one owner window.
class MessageBoxService final : public IMessageBoxService {
public:
    explicit MessageBoxService(QWindow* owner) : _owner(owner) {}

    QWindow* Owner() const { return _owner; }

private:
    QPointer<QWindow> _owner;
};

} // namespace velquist::messagebox
