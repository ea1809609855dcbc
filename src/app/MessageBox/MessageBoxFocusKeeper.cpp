#include "MessageBox/MessageBoxFocusKeeper.h"

#include <QGuiApplication>
#include <QWindow>

namespace velquist::messagebox {

namespace {

const QWindow* OwnerOf(const QWindow* window) {
    return window->parent() != nullptr ? window->parent() : window->transientParent();
}

// Whether ancestor is window or one of the windows that own it.
bool IsSelfOrOwner(const QWindow* ancestor, const QWindow* window) {
    for (const QWindow* at = window; at != nullptr; at = OwnerOf(at)) {
        if (at == ancestor) {
            return true;
        }
    }
    return false;
}

} // namespace

MessageBoxFocusKeeper& MessageBoxFocusKeeper::Instance() {
    // The application owns the keeper; once it is gone, so is the keeper, and a
    // later application gets a keeper of its own.
    static QPointer<MessageBoxFocusKeeper> keeper;
    if (keeper.isNull()) {
        keeper = new MessageBoxFocusKeeper();
    }
    return *keeper;
}

MessageBoxFocusKeeper::MessageBoxFocusKeeper() : QObject(QCoreApplication::instance()) {
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &MessageBoxFocusKeeper::OnFocusWindowChanged);
}

bool MessageBoxFocusKeeper::Blocks(const QWindow* box, const QWindow* window) {
    if (box == nullptr || window == nullptr || IsSelfOrOwner(box, window)) {
        return false;
    }
    switch (box->modality()) {
    case Qt::ApplicationModal:
        return true;
    case Qt::WindowModal:
        // Blocked when the window and the box's owners share a window.
        for (const QWindow* owner = OwnerOf(box); owner != nullptr; owner = OwnerOf(owner)) {
            for (const QWindow* at = window; at != nullptr; at = OwnerOf(at)) {
                if (at == owner) {
                    return true;
                }
            }
        }
        return false;
    case Qt::NonModal:
    default:
        return false;
    }
}

void MessageBoxFocusKeeper::Keep(QWindow* box) {
    if (box == nullptr || _boxes.contains(box)) {
        return;
    }
    _boxes.append(box);
    auto forget = [this, box] { _boxes.removeAll(box); };
    connect(box, &QWindow::visibleChanged, this, [box, forget](bool visible) {
        if (!visible) {
            forget();
        }
    });
    connect(box, &QObject::destroyed, this, [this] { _boxes.removeAll(nullptr); });
}

void MessageBoxFocusKeeper::OnFocusWindowChanged(QWindow* window) {
    _boxes.removeAll(nullptr);
    // As Qt blocks input: the newest box that has to do with the window decides,
    // so of two boxes over one owner the newer takes the keyboard.
    for (auto it = _boxes.crbegin(); it != _boxes.crend(); ++it) {
        QWindow* box = *it;
        if (!box->isVisible()) {
            continue;
        }
        if (IsSelfOrOwner(box, window)) {
            return;
        }
        if (Blocks(box, window)) {
            box->requestActivate();
            return;
        }
    }
}

} // namespace velquist::messagebox
