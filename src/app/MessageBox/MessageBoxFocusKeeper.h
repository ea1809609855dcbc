#pragma once
#include <QList>
#include <QObject>
#include <QPointer>

class QWindow;

namespace velquist::messagebox {

// Gives the keyboard back to an open box. Under a window manager a click on a
// window that a box blocks (its owner, the owner's owner) makes that window the
// active one although it takes no input, so Enter and Escape would reach
// nothing: while a box is open, such an activation goes on to the newest box
// that blocks the window. One keeper serves every box of the program.
class MessageBoxFocusKeeper final : public QObject {
public:
    // The keeper of the running application, made on first use as its child.
    // UI thread only, while the application exists.
    static MessageBoxFocusKeeper& Instance();

    // Watches box until it hides or is destroyed. UI thread only.
    void Keep(QWindow* box);

    // Whether box keeps input from window: a window-modal box blocks the
    // windows of its owner's hierarchy, an application-modal one every window;
    // neither blocks itself or what it owns.
    static bool Blocks(const QWindow* box, const QWindow* window);

private:
    MessageBoxFocusKeeper();
    void OnFocusWindowChanged(QWindow* window);

    // The open boxes, oldest first.
    QList<QPointer<QWindow>> _boxes;
};

} // namespace velquist::messagebox
