#pragma once
#include <QList>
#include <QPointer>
#include <QWindow>

#include "MessageBox/IMessageBoxService.h"

namespace velquist::messagebox {

class MessageBoxButtonModel;

// Shows its dialogs over one owner window. When the owner has closed, the box
// sits over the fallback owner (the main window) instead of failing.
class MessageBoxService final : public IMessageBoxService {
public:
    explicit MessageBoxService(QWindow* owner, QWindow* fallbackOwner = nullptr)
        : _owner(owner), _fallbackOwner(fallbackOwner) {}

    QWindow* Owner() const { return _owner; }

    QFuture<MessageBoxResult> ShowAsync(const QString& title, const QString& message,
                                        MessageBoxButtons buttons = MessageBoxButtons::Ok,
                                        MessageBoxIcon icon = MessageBoxIcon::None, std::stop_token ct = {}) override;

    // The buttons of a set, left to right, with their texts looked up now.
    // A value outside the set gives the single OK button.
    static QList<MessageBoxButtonModel*> BuildButtons(MessageBoxButtons buttons);

    // A button text by key; defaultString only while no tables are registered.
    static QString GetI18nValue(const QString& key, const QString& defaultString);

    // The window a new box sits over: the owner while it is open, else the
    // fallback owner while that is open, else none.
    QWindow* EffectiveOwner() const;

private:
    QPointer<QWindow> _owner;
    QPointer<QWindow> _fallbackOwner;
};

} // namespace velquist::messagebox
