#include "DropDownCheck.h"

#include <QColor>
#include <QFont>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "AppTestSupport.h"
#include "Themes/Theme.h"
#include "Views/MainWindow.h"

namespace velquist::testsupport {

namespace {

QObject* PopupOf(QQuickItem* comboBox) { return comboBox->property("popup").value<QObject*>(); }

} // namespace

std::unique_ptr<views::MainWindow> HostInMainWindow(QQmlEngine& engine, QQuickItem* page, QSize size) {
    auto shell = std::make_unique<views::MainWindow>(engine);
    QQuickWindow* window = shell->Window();
    window->setMinimumSize(size);
    window->resize(size);
    page->setParentItem(shell->MainContent());
    page->setSize(QSizeF(size));
    window->show();
    window->requestActivate();
    if (!QTest::qWaitForWindowActive(window) || !AwaitFrames(window)) {
        return nullptr;
    }
    return shell;
}

bool OpenAndMoveTheArrowKeys(QQuickWindow* window, QQuickItem* comboBox) {
    if (!comboBox->hasActiveFocus()) {
        return false;
    }
    QTest::keyClick(window, Qt::Key_Space);
    QObject* popup = PopupOf(comboBox);
    if (popup == nullptr || !WaitUntil([&] { return popup->property("opened").toBool(); })) {
        return false;
    }
    const int before = comboBox->property("highlightedIndex").toInt();
    const bool down = before + 1 < comboBox->property("count").toInt();
    QTest::keyClick(window, down ? Qt::Key_Down : Qt::Key_Up);
    return comboBox->property("highlightedIndex").toInt() == (down ? before + 1 : before - 1) && AwaitFrames(window);
}

std::vector<std::string> OpenListProblems(QQuickItem* comboBox) {
    QObject* popup = PopupOf(comboBox);
    auto* list = popup != nullptr ? popup->property("contentItem").value<QQuickItem*>() : nullptr;
    if (list == nullptr || !popup->property("opened").toBool()) {
        return {"the list is not open"};
    }
    using themes::Theme;
    const bool followed = Theme::Instance()->FollowSystem();
    const QString requested = Theme::Instance()->RequestedVariant();

    std::vector<std::string> problems;
    const int count = comboBox->property("count").toInt();
    const int arrowRow = comboBox->property("highlightedIndex").toInt();
    const int chosen = comboBox->property("currentIndex").toInt();
    for (const QString& variant : Theme::VariantKeys()) {
        Theme::Instance()->requestVariant(variant);
        const QColor listColour = Backdrop(list);
        for (int index = 0; index < count; ++index) {
            const std::string where = variant.toStdString() + ", row " + std::to_string(index) + ": ";
            QQuickItem* row = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
            auto* text = row != nullptr ? row->property("contentItem").value<QQuickItem*>() : nullptr;
            if (text == nullptr) {
                problems.push_back(where + "not shown");
                continue;
            }
            const QColor rowColour = Backdrop(text);
            const QColor ink = text->property("color").value<QColor>();
            const double onList = ContrastRatio(rowColour, listColour);
            const double inkOnRow = ContrastRatio(ink, rowColour);
            const std::string colours =
                (ink.name() + QStringLiteral(" on %1 on the list's %2").arg(rowColour.name(), listColour.name()))
                    .toStdString();
            if (index == arrowRow && onList < 3) {
                problems.push_back(where + "the arrow keys' row stands " + std::to_string(onList) + ":1 on the list (" +
                                   colours + ")");
            }
            if (index != arrowRow && rowColour != listColour) {
                problems.push_back(where + "drawn apart from the list, not under the arrow keys (" + colours + ")");
            }
            if (inkOnRow < 4.5) {
                problems.push_back(where + "its text stands " + std::to_string(inkOnRow) + ":1 (" + colours + ")");
            }
            const bool bold = text->property("font").value<QFont>().weight() >= QFont::DemiBold;
            if (bold != (index == chosen)) {
                problems.push_back(where + (bold ? "bold, not the current choice" : "the current choice, not bold"));
            }
        }
    }
    if (followed) {
        Theme::Instance()->setFollowSystem(true);
    } else {
        Theme::Instance()->requestVariant(requested);
    }
    return problems;
}

std::vector<std::string> KeyboardListProblems(QQuickWindow* window, QQuickItem* comboBox) {
    comboBox->forceActiveFocus(Qt::TabFocusReason);
    if (!OpenAndMoveTheArrowKeys(window, comboBox)) {
        return {"the list did not open from the keyboard with the arrow keys' row moved"};
    }
    return OpenListProblems(comboBox);
}

} // namespace velquist::testsupport
