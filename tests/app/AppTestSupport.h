#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QList>
#include <QQuickItem>
#include <QString>

namespace velquist::testsupport {

// The Qt warnings since the last call (or since the test started).
std::vector<std::string> TakeQtWarnings();

// The program folder of this test run (logs land here).
const std::filesystem::path& TestProgramFolder();

// Runs the event loop until condition holds or timeout passes; whether it held.
// (Qt's QTRY_ macros do not fail a GoogleTest test.)
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The visual descendants of root with that objectName (Repeater and ListView
// delegates are found too; they are not QObject children).
QList<QQuickItem*> FindItems(QQuickItem* root, const QString& objectName);

// A fixture base that fails the test when Qt or QML warned during it.
class ExpectNoQtWarnings : public testing::Test {
protected:
    void TearDown() override;
};

} // namespace velquist::testsupport
