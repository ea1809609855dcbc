#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QColor>
#include <QList>
#include <QQuickItem>
#include <QString>

class QQuickWindow;

#include "LogMark.h"

namespace velquist::testsupport {

// The Qt warnings since the last call (or since the test started).
std::vector<std::string> TakeQtWarnings();

// The program folder of this test run (logs land here).
const std::filesystem::path& TestProgramFolder();

// The whole content of a file (empty when it cannot be read).
std::string ReadText(const std::filesystem::path& path);

// Everything the program has logged in this run so far.
std::string LogText();

// A mark at the end of the program's log as it is now: a test that counts log
// lines counts from one made at its start.
LogMark MarkLog();

// How often part occurs in text, without overlaps.
std::size_t Count(const std::string& text, const std::string& part);

// Runs the event loop until condition holds or timeout passes; whether it held.
// (Qt's QTRY_ macros do not fail a GoogleTest test.)
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Runs the event loop until the window has drawn two more frames (the items
// are polished, layouts and lists laid out, before each), at most timeout;
// whether it did.
bool AwaitFrames(QQuickWindow* window, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The visual descendants of root with that objectName (Repeater and ListView
// delegates are found too; they are not QObject children).
QList<QQuickItem*> FindItems(QQuickItem* root, const QString& objectName);

// The colours the window draws along an item's top edge (its first row of
// pixels), every 8 pixels and 8 in from either end (a rounded corner left
// out), once it has drawn two more frames; empty when it drew none.
std::vector<QColor> TopEdgeColours(QQuickWindow* window, QQuickItem* item);

// The WCAG contrast ratio of two opaque colours (1 to 21).
double ContrastRatio(const QColor& a, const QColor& b);

// The opaque colour that top, drawn with its alpha and an item's opacity,
// makes over the opaque colour below.
QColor Over(const QColor& top, qreal opacity, const QColor& below);

// The colour an item is drawn on: walking up from it, its own background (a
// control's) and every enclosing rectangle or control background, the
// translucent ones laid over the first opaque one.
QColor Backdrop(QQuickItem* item);

// A fixture base that fails the test when Qt or QML warned during it.
class ExpectNoQtWarnings : public testing::Test {
protected:
    void TearDown() override;
};

} // namespace velquist::testsupport
