#pragma once
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QWindow;

namespace velquist::views {

// Where a framed window goes on a screen: its client geometry and the least
// client size it may take there.
struct WindowPlacement {
    QRect Geometry;
    QSize MinimumSize;
};

// Centres a window, frame included, in `available`: at `wanted` where that
// fits, otherwise as large as fits. The minimum gives way only on a screen
// that cannot hold it with the frame.
WindowPlacement PlaceInside(const QRect& available, const QSize& wanted, const QSize& minimum, const QMargins& frame);

// Shows a window inside its screen's available area, frame included. A window
// manager tells the frame only once it has framed the shown window, so the
// window is placed before it is shown and once more when its frame is known;
// after that the user's moves and sizes are left alone.
class ScreenFit final : public QObject {
    Q_OBJECT
public:
    static void Show(QWindow& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ScreenFit(QWindow& window);
    void Place(const QMargins& frame);
    void PlaceOnceFramed();

    QWindow& _window;
    const QSize _wanted;
    const QSize _minimum;
    QMargins _placedWith;
    bool _done = false;
};

} // namespace velquist::views
