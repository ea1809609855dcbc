#include "Views/ScreenFit.h"

#include <algorithm>

#include <QEvent>
#include <QScreen>
#include <QWindow>

namespace velquist::views {

WindowPlacement PlaceInside(const QRect& available, const QSize& wanted, const QSize& minimum, const QMargins& frame) {
    const QSize room(std::max(0, available.width() - frame.left() - frame.right()),
                     std::max(0, available.height() - frame.top() - frame.bottom()));
    const QSize least = minimum.boundedTo(room);
    const QSize size = wanted.boundedTo(room).expandedTo(least);
    const QSize outer = size.grownBy(frame);
    const QPoint frameTopLeft(available.x() + (available.width() - outer.width()) / 2,
                              available.y() + (available.height() - outer.height()) / 2);
    return {QRect(frameTopLeft + QPoint(frame.left(), frame.top()), size), least};
}

namespace {

// The window's frame as far as the platform knows it. Before a window manager
// has framed the window, Qt's xcb platform can give margins read off a
// half-built window tree, negative ones among them.
QMargins KnownFrame(const QWindow& window) {
    const QMargins frame = window.frameMargins();
    const bool sane = frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0;
    return sane ? frame : QMargins();
}

} // namespace

ScreenFit::ScreenFit(QWindow& window)
    : QObject(&window), _window(window), _wanted(window.size()), _minimum(window.minimumSize()) {}

void ScreenFit::Show(QWindow& window) {
    auto* fit = new ScreenFit(window);
    // Some platforms (Windows) know the frame as soon as the window exists.
    window.create();
    fit->Place(KnownFrame(window));
    window.installEventFilter(fit);
    window.show();
}

void ScreenFit::Place(const QMargins& frame) {
    QScreen* screen = _window.screen();
    if (screen == nullptr) {
        return;
    }
    _placedWith = frame;
    const WindowPlacement placement = PlaceInside(screen->availableGeometry(), _wanted, _minimum, frame);
    // Limits first: a window manager holds a new size to the limits it knows.
    if (_window.minimumSize() != placement.MinimumSize) {
        _window.setMinimumSize(placement.MinimumSize);
    }
    _window.setGeometry(placement.Geometry);
}

void ScreenFit::PlaceOnceFramed() {
    // A window manager frames a window before it maps it.
    const QMargins frame = KnownFrame(_window);
    if (_done || !_window.isExposed() || frame.isNull()) {
        return;
    }
    _done = true;
    _window.removeEventFilter(this);
    if (frame != _placedWith) {
        Place(frame);
    }
    deleteLater();
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == &_window && (type == QEvent::Expose || type == QEvent::Move || type == QEvent::Resize)) {
        // Not while the platform is still handling the event that told the frame.
        QMetaObject::invokeMethod(this, &ScreenFit::PlaceOnceFramed, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velquist::views
