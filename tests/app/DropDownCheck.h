#pragma once
// A drop-down driven from the keyboard and its open list as it is drawn, for
// the pages' tests.
#include <memory>
#include <string>
#include <vector>

#include <QSize>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace velquist::views {
class MainWindow;
}

namespace velquist::testsupport {

// The program's main window (its palette, its popup layer) holding a page's
// item at size, the window that size too; shown, active and drawn, or null.
std::unique_ptr<views::MainWindow> HostInMainWindow(QQmlEngine& engine, QQuickItem* page, QSize size);

// Opens the drop-down, which has the keyboard focus, with Space and moves the
// arrow keys' row off the current choice, as a keyboard user does: Down, or Up
// from the last row; whether the list opened and that row is the highlighted one.
bool OpenAndMoveTheArrowKeys(QQuickWindow* window, QQuickItem* comboBox);

// What is wrong with an open drop-down's list in any theme variant, in the
// colours it really draws: the row under the arrow keys is the one row drawn
// apart, at least 3:1 on the list, its text at least 4.5:1 on it; every other
// row's text stands at least 4.5:1 on the list; the current choice, and only
// it, is bold. The theme is put back as it was.
std::vector<std::string> OpenListProblems(QQuickItem* comboBox);

// Both, as a keyboard user meets the drop-down: it takes the focus as Tab gives
// it, opens with Space, the arrow keys' row moves off the choice, and its list
// is checked in every theme variant.
std::vector<std::string> KeyboardListProblems(QQuickWindow* window, QQuickItem* comboBox);

} // namespace velquist::testsupport
