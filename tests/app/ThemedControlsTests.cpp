// The theme's own controls and layers, loaded offscreen: the disabled face of
// every control in every theme variant, the text on the accent face, and the
// loading layer that keeps input from what lies below it.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include "AppTestSupport.h"
#include "Themes/Theme.h"
#include "Views/QmlLoading.h"

using velquist::testsupport::FindItems;
using velquist::testsupport::Over;
using velquist::testsupport::WaitUntil;
using velquist::themes::Theme;

namespace {

QColor ColorOf(QObject* object, const char* property = "color") {
    return object != nullptr ? object->property(property).value<QColor>() : QColor();
}

QQuickItem* ItemProperty(QObject* object, const char* property) {
    return object != nullptr ? object->property(property).value<QQuickItem*>() : nullptr;
}

// The colour of the visible text or icon that a control's content item draws.
QColor DrawnTextColor(QQuickItem* control) {
    QQuickItem* content = ItemProperty(control, "contentItem");
    if (content == nullptr) {
        return {};
    }
    if (content->property("color").isValid()) {
        return ColorOf(content);
    }
    for (QQuickItem* child : content->childItems()) {
        if (child->isVisible() && child->property("color").isValid()) {
            return ColorOf(child);
        }
    }
    return {};
}

class ThemedControlsTest : public velquist::testsupport::ExpectNoQtWarnings {
protected:
    void SetUp() override { velquist::views::ConfigureEngine(engine); }
    void TearDown() override {
        Theme::Instance()->setFollowSystem(true);
        ExpectNoQtWarnings::TearDown();
    }

    std::unique_ptr<QObject> Create(const char* qml) {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/ThemedControlsTest.qml")));
        std::unique_ptr<QObject> object(component.create());
        EXPECT_NE(object, nullptr) << component.errorString().toStdString();
        return object;
    }

    // Shows root, a window, and waits until it is the active one.
    static void ShowActive(const std::unique_ptr<QObject>& root, QQuickWindow*& window) {
        ASSERT_NE(root, nullptr);
        window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_NE(window, nullptr);
        window->show();
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    QQmlEngine engine;
};

// Each control twice, enabled and disabled. A checked toggle and radio button
// show their accent face while enabled.
constexpr const char* ControlPairs = R"(
    import QtQuick
    import QtQuick.Controls.Basic
    import Velquist
    Column {
        ThemedButton { objectName: "ButtonOn"; text: "Download" }
        ThemedButton { objectName: "ButtonOff"; text: "Download"; enabled: false }
        IconBorderlessButton { objectName: "IconOn"; glyph: Icons.language }
        IconBorderlessButton { objectName: "IconOff"; glyph: Icons.language; enabled: false }
        IconBorderlessToggleSwitch { objectName: "IconToggleOn"; glyph: Icons.sidebar; checked: true }
        IconBorderlessToggleSwitch { objectName: "IconToggleOff"; glyph: Icons.sidebar; checked: true; enabled: false }
        ThemedSwitch { objectName: "SwitchOn"; text: "On"; checked: true }
        ThemedSwitch { objectName: "SwitchOff"; text: "On"; checked: true; enabled: false }
        ThemedRadioButton { objectName: "RadioOn"; text: "On"; checked: true }
        ThemedRadioButton { objectName: "RadioOff"; text: "On"; checked: true; enabled: false }
        ThemedMenuItem { objectName: "MenuItemOn"; text: "English"; checkable: true; checked: true }
        ThemedMenuItem { objectName: "MenuItemOff"; text: "English"; checkable: true; checked: true; enabled: false }
    })";

TEST_F(ThemedControlsTest, DisabledControlsTakeTheDisabledColoursOfEveryThemeVariant) {
    auto root = Create(ControlPairs);
    ASSERT_NE(root, nullptr);
    auto* column = qobject_cast<QQuickItem*>(root.get());
    auto control = [&](const char* name) {
        const auto found = FindItems(column, QString::fromLatin1(name));
        return found.isEmpty() ? nullptr : found.first();
    };
    // What a control draws as its face: the button's background, the toggle's
    // shaded square, the switch's track, the radio button's ring, the menu tick.
    struct Face {
        const char* Name;
        std::function<QColor(QQuickItem*)> Of;
    };
    const Face faces[] = {
        {"Button", [](QQuickItem* c) { return ColorOf(ItemProperty(c, "background")); }},
        {"Icon", [](QQuickItem*) { return QColor(); }},
        {"IconToggle", [](QQuickItem* c) { return ColorOf(ItemProperty(c, "background")); }},
        {"Switch", [](QQuickItem* c) { return ColorOf(ItemProperty(c, "indicator")); }},
        {"Radio",
         [](QQuickItem* c) {
             QObject* border = ItemProperty(c, "indicator")->property("border").value<QObject*>();
             return ColorOf(border);
         }},
        {"MenuItem", [](QQuickItem* c) { return ColorOf(ItemProperty(c, "indicator")); }},
    };

    for (const QString& variant : Theme::VariantKeys()) {
        SCOPED_TRACE(variant.toStdString());
        Theme::Instance()->requestVariant(variant);
        const auto& palette = Theme::PaletteOf(variant);
        for (const Face& face : faces) {
            SCOPED_TRACE(face.Name);
            QQuickItem* on = control((std::string(face.Name) + "On").c_str());
            QQuickItem* off = control((std::string(face.Name) + "Off").c_str());
            ASSERT_NE(on, nullptr);
            ASSERT_NE(off, nullptr);
            ASSERT_FALSE(off->isEnabled());
            // The text or icon: the variant's disabled text colour, unlike the enabled one.
            EXPECT_EQ(DrawnTextColor(off), palette.DisabledText);
            EXPECT_NE(DrawnTextColor(on), DrawnTextColor(off));
            // The face differs too, where the control has one.
            if (face.Of(on).isValid()) {
                EXPECT_NE(face.Of(on), face.Of(off));
            }
            // Greyed by its colours, not faded by hand.
            EXPECT_EQ(off->opacity(), 1.0);
        }
        // A disabled push button has the variant's disabled face and edge.
        QQuickItem* background = ItemProperty(control("ButtonOff"), "background");
        EXPECT_EQ(ColorOf(background), palette.DisabledBackground);
        EXPECT_EQ(ColorOf(background->property("border").value<QObject*>()), palette.DisabledBorder);
    }
}

// A default (highlighted) button and a checked one: their text on the accent
// face, as the message box's default and focused buttons show it.
constexpr const char* AccentFaces = R"(
    import QtQuick
    import QtQuick.Controls.Basic
    import Velquist
    Window {
        width: 300
        height: 100
        Row {
            ThemedButton { objectName: "Default"; text: "OK"; highlighted: true }
            ThemedButton { objectName: "Checked"; text: "On"; checkable: true; checked: true }
        }
    })";

// Text on the accent face stands at least 4.5:1 on it in every theme variant,
// at rest, with the pointer over it, pressed and with the keyboard focus (whose
// ring inside the edge is drawn in the text colour), in the colours the button
// really draws: its face with the hover or pressed shade laid over it.
TEST_F(ThemedControlsTest, TextOnTheAccentFaceReadsInEveryVariantAndState) {
    auto root = Create(AccentFaces);
    QQuickWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowActive(root, window));

    enum class State { Rest, Hovered, Pressed, Focused };
    const std::pair<State, const char*> states[] = {{State::Rest, "at rest"},
                                                    {State::Hovered, "hovered"},
                                                    {State::Pressed, "pressed"},
                                                    {State::Focused, "focused"}};
    for (const char* name : {"Default", "Checked"}) {
        SCOPED_TRACE(name);
        QQuickItem* button = FindItems(window->contentItem(), QString::fromLatin1(name)).value(0);
        ASSERT_NE(button, nullptr);
        QQuickItem* background = ItemProperty(button, "background");
        ASSERT_NE(background, nullptr);
        QQuickItem* shade = nullptr;
        QQuickItem* ring = nullptr;
        for (QQuickItem* child : background->childItems()) {
            (child->objectName() == QStringLiteral("FocusRing") ? ring : shade) = child;
        }
        ASSERT_TRUE(shade && ring);
        for (const auto& [state, what] : states) {
            SCOPED_TRACE(what);
            const QPoint center = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
            QTest::mouseMove(window, state == State::Hovered ? center : QPoint(299, 99));
            ASSERT_TRUE(WaitUntil([&] { return button->property("hovered").toBool() == (state == State::Hovered); }));
            button->setProperty("down", state == State::Pressed);
            if (state == State::Focused) {
                button->forceActiveFocus(Qt::TabFocusReason);
                ASSERT_TRUE(button->property("visualFocus").toBool());
            }
            for (const QString& variant : Theme::VariantKeys()) {
                Theme::Instance()->requestVariant(variant);
                const QColor face = ColorOf(background);
                EXPECT_EQ(face, Theme::PaletteOf(variant).Accent) << variant.toStdString();
                const QColor ground = Over(ColorOf(shade), 1, face);
                const QColor ink = DrawnTextColor(button);
                EXPECT_GE(velquist::testsupport::ContrastRatio(ink, ground), 4.5)
                    << variant.toStdString() << ": " << ink.name().toStdString() << " on "
                    << ground.name().toStdString();
                if (state == State::Focused) {
                    EXPECT_TRUE(ring->isVisible());
                    EXPECT_EQ(ColorOf(ring->property("border").value<QObject*>()), ink) << variant.toStdString();
                }
            }
            button->setProperty("down", QVariant());
            if (state == State::Focused) {
                button->setFocus(false);
            }
        }
    }
}

// A page under its loading layer: a scrolling list, a button, a text field and
// a right-click area. The layer shows from the start.
constexpr const char* PageUnderLayer = R"(
    import QtQuick
    import QtQuick.Controls.Basic
    import Velquist
    Window {
        width: 400
        height: 300
        Item {
            objectName: "Page"
            anchors.fill: parent
            Flickable {
                objectName: "Scroller"
                anchors.fill: parent
                contentHeight: 2000
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    ThemedButton { objectName: "Below"; width: 200; height: 100; property int clicks: 0; onClicked: clicks++ }
                    TextField { objectName: "Field"; width: 200 }
                }
            }
            MouseArea {
                objectName: "RightClicks"
                anchors.fill: parent
                z: 1
                acceptedButtons: Qt.RightButton
                property int presses: 0
                onPressed: presses++
                onWheel: wheel => wheel.accepted = false
            }
            LoadingLayer {
                objectName: "Layer"
                visible: true
            }
        }
    })";

TEST_F(ThemedControlsTest, TheLoadingLayerKeepsEveryInputFromThePageBelow) {
    auto root = Create(PageUnderLayer);
    QQuickWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowActive(root, window));
    QQuickItem* content = window->contentItem();
    auto item = [&](const char* name) { return FindItems(content, QString::fromLatin1(name)).value(0); };
    QQuickItem* layer = item("Layer");
    QQuickItem* below = item("Below");
    QQuickItem* field = item("Field");
    QQuickItem* scroller = item("Scroller");
    QQuickItem* rightClicks = item("RightClicks");
    ASSERT_TRUE(layer && below && field && scroller && rightClicks);
    const QPoint onButton(50, 50);
    ulong timestamp = 1000000;
    auto wheel = [&] {
        QWheelEvent event(onButton, window->mapToGlobal(onButton), QPoint(), QPoint(0, -240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        event.setTimestamp(timestamp += 1000); // the list's flick reads the time between wheel turns
        QGuiApplication::sendEvent(window, &event);
    };

    // Its ring turns and its text is the theme's, on the theme's surface.
    QQuickItem* ring = layer->property("ring").value<QQuickItem*>();
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isVisible());
    EXPECT_TRUE(ring->property("indeterminate").toBool());
    EXPECT_EQ(ColorOf(item("LoadingText")), Theme::Instance()->PrimaryText());
    EXPECT_EQ(ColorOf(item("LoadingPlate")), Theme::Instance()->Surface());

    field->forceActiveFocus();
    EXPECT_FALSE(field->hasActiveFocus()) << "the field below gets no keyboard focus";
    QTest::mouseMove(window, onButton);
    EXPECT_FALSE(below->property("hovered").toBool());
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, onButton);
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, onButton);
    wheel();
    QTest::keyClick(window, Qt::Key_Tab);
    QTest::keyClick(window, Qt::Key_Space);
    QTest::qWait(100); // room for a wheel's flick to start
    EXPECT_EQ(below->property("clicks").toInt(), 0);
    EXPECT_EQ(rightClicks->property("presses").toInt(), 0);
    EXPECT_EQ(scroller->property("contentY").toReal(), 0);
    EXPECT_FALSE(below->hasActiveFocus());
    EXPECT_FALSE(field->hasActiveFocus());

    // Once it is gone, the same input reaches the page.
    layer->setVisible(false);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, onButton);
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, onButton);
    wheel();
    EXPECT_EQ(below->property("clicks").toInt(), 1);
    EXPECT_EQ(rightClicks->property("presses").toInt(), 1);
    EXPECT_TRUE(velquist::testsupport::WaitUntil([&] { return scroller->property("contentY").toReal() > 0; }));
    field->forceActiveFocus();
    EXPECT_TRUE(field->hasActiveFocus());

    // Shown again, it takes the keyboard from the field.
    layer->setVisible(true);
    EXPECT_FALSE(field->hasActiveFocus());
    EXPECT_TRUE(layer->hasActiveFocus());
}

// The module's QML files as compiled in.
QStringList ModuleQmlFiles() {
    return QDir(QStringLiteral(":/Velquist")).entryList({QStringLiteral("*.qml")}, QDir::Files);
}

QString SourceOf(const QString& fileName) {
    QFile file(QStringLiteral(":/Velquist/") + fileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST_F(ThemedControlsTest, EveryPageAndTheAboutWindowWaitUnderTheOneLoadingLayer) {
    const QStringList files = ModuleQmlFiles();
    ASSERT_TRUE(files.contains(QStringLiteral("LoadingLayer.qml")));
    // The views that wait: each lays the shared layer over itself.
    for (const char* view :
         {"DashboardView.qml", "RuntimeLibraryView.qml", "VideoDriverView.qml", "PowerView.qml", "FireWallView.qml",
          "NetworkAdapterView.qml", "ColorMenuRestoreView.qml", "AboutWindow.qml"}) {
        EXPECT_TRUE(SourceOf(QString::fromLatin1(view)).contains(QStringLiteral("LoadingLayer {"))) << view;
    }
    // No view keeps a copy of its own: no dimming colour, no busy indicator.
    for (const QString& file : files) {
        if (file == QStringLiteral("LoadingLayer.qml")) {
            continue;
        }
        const QString source = SourceOf(file);
        ASSERT_FALSE(source.isEmpty()) << file.toStdString();
        EXPECT_FALSE(source.contains(QStringLiteral("#32000000"))) << file.toStdString();
        EXPECT_FALSE(source.contains(QStringLiteral("BusyIndicator"))) << file.toStdString();
    }
}

// The program's buttons reached with Tab, each counting its clicks: Return and
// Enter click them as Space does; a checkable one changes its state too.
constexpr const char* KeyButtons = R"(
    import QtQuick
    import QtQuick.Controls.Basic
    import Velquist
    Window {
        width: 400
        height: 100
        Row {
            ThemedButton { objectName: "Plain"; text: "Plain"; property int clicks: 0; onClicked: clicks++ }
            ThemedButton {
                objectName: "Toggle"; text: "Toggle"; checkable: true
                property int clicks: 0; onClicked: clicks++
            }
            IconBorderlessButton { objectName: "Icon"; glyph: Icons.menu; property int clicks: 0; onClicked: clicks++ }
        }
    })";

// A focused button takes Enter (Return or the keypad's Enter) as it takes
// Space, as on Windows; a key held down clicks once.
TEST_F(ThemedControlsTest, AFocusedButtonTakesEnterAsItTakesSpace) {
    auto root = Create(KeyButtons);
    QQuickWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowActive(root, window));

    for (const char* name : {"Plain", "Toggle", "Icon"}) {
        SCOPED_TRACE(name);
        QQuickItem* button = FindItems(window->contentItem(), QString::fromLatin1(name)).value(0);
        ASSERT_NE(button, nullptr);
        button->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasActiveFocus());
        const bool checkable = button->property("checkable").toBool();

        QTest::keyClick(window, Qt::Key_Space);
        ASSERT_EQ(button->property("clicks").toInt(), 1) << "Space, the Basic style's own key";
        QTest::keyClick(window, Qt::Key_Return);
        EXPECT_EQ(button->property("clicks").toInt(), 2) << "Return";
        QTest::keyClick(window, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(button->property("clicks").toInt(), 3) << "the keypad's Enter";
        if (checkable) {
            // Space, Return and Enter: on, off, on.
            EXPECT_TRUE(button->property("checked").toBool());
        }
        // Held down: the first press clicks, the repeats do not.
        QTest::keyPress(window, Qt::Key_Return);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QCoreApplication::sendEvent(window, &repeat);
        QTest::keyRelease(window, Qt::Key_Return);
        EXPECT_EQ(button->property("clicks").toInt(), 4) << "a held Return";
    }
}

// Buttons on cards that stay light in every theme (LightCard): the plain white
// one and the USB adapter page's translucent red over white.
constexpr const char* LightCardButtons = R"(
    import QtQuick
    import QtQuick.Controls.Basic
    import Velquist
    Window {
        width: 360
        height: 140
        color: Theme.background
        Column {
            x: 10
            y: 10
            spacing: 10
            Rectangle {
                width: 340
                height: 60
                color: LightCard.surface
                ThemedButton { objectName: "OnWhite"; x: 10; y: 10; alwaysLight: true; text: "AXIS" }
            }
            Rectangle {
                width: 340
                height: 60
                color: LightCard.surface
                Rectangle { anchors.fill: parent; color: "#33FF3B30" }
                ThemedButton { objectName: "OnRed"; x: 10; y: 10; alwaysLight: true; text: "Realtek" }
            }
        }
        ThemedButton { objectName: "Elsewhere"; x: 250; y: 100; text: "Other" }
    })";

// A button on a light card shows the keyboard focus with an edge that stands
// at least 3:1 against its unfocused edge in every theme variant, measured in
// the pixels along its top edge.
TEST_F(ThemedControlsTest, AButtonsFocusEdgeStandsOutOnALightCardInEveryTheme) {
    auto root = Create(LightCardButtons);
    QQuickWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowActive(root, window));
    QQuickItem* elsewhere = FindItems(window->contentItem(), QStringLiteral("Elsewhere")).value(0);
    ASSERT_NE(elsewhere, nullptr);
    for (const QString& variant : Theme::VariantKeys()) {
        SCOPED_TRACE(variant.toStdString());
        Theme::Instance()->requestVariant(variant);
        for (const char* name : {"OnWhite", "OnRed"}) {
            SCOPED_TRACE(name);
            QQuickItem* button = FindItems(window->contentItem(), QString::fromLatin1(name)).value(0);
            ASSERT_NE(button, nullptr);
            elsewhere->forceActiveFocus(Qt::TabFocusReason);
            const auto unfocused = velquist::testsupport::TopEdgeColours(window, button);
            button->forceActiveFocus(Qt::TabFocusReason);
            ASSERT_TRUE(button->property("visualFocus").toBool());
            const auto focused = velquist::testsupport::TopEdgeColours(window, button);
            ASSERT_FALSE(focused.empty());
            ASSERT_EQ(focused.size(), unfocused.size());
            for (std::size_t i = 0; i < focused.size(); ++i) {
                EXPECT_GE(velquist::testsupport::ContrastRatio(focused[i], unfocused[i]), 3.0)
                    << focused[i].name().toStdString() << " against " << unfocused[i].name().toStdString();
            }
        }
    }
}

} // namespace
