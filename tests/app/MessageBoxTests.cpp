#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QKeyEvent>
#include <QKeySequence>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>
#include <QThread>

#include "AppTestSupport.h"
#include "X11Client.h"
#include "MessageBox/MessageBoxFocusKeeper.h"
#include "MessageBox/MessageBoxModels.h"
#include "MessageBox/MessageBoxService.h"
#include "Views/QmlLoading.h"
#include "i18n/Localizer.h"
#include "velquist/core/i18n/CompositeFormat.h"
#include "velquist/core/i18n/TextLookup.h"
#include "velquist/platform/Errors.h"

using namespace velquist::messagebox;
using velquist::testsupport::WaitUntil;

namespace {

// The application's X connection, or null off X (the offscreen platform
// answers the X11 interface without one).
xcb_connection_t* X11Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

QQuickWindow* OpenBox() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() == QStringLiteral("MessageBoxWindow") && window->isVisible()) {
            return qobject_cast<QQuickWindow*>(window);
        }
    }
    return nullptr;
}

class MessageBoxTest : public velquist::testsupport::ExpectNoQtWarnings {
protected:
    void SetUp() override {
        velquist::views::ConfigureEngine(engine);
        owner.reset(MakeWindow("Owner"));
    }
    void TearDown() override {
        while (QQuickWindow* box = OpenBox()) {
            box->close();
            QCoreApplication::processEvents();
        }
        velquist::i18n::Localizer::Current()->SetCulture("en-US");
        ExpectNoQtWarnings::TearDown();
    }

    QQuickWindow* MakeWindow(const char* name) {
        QQmlComponent component(&engine);
        component.setData(QByteArray("import QtQuick\nWindow { width: 640; height: 480; visible: true; title: \"") +
                              name + "\" }",
                          QUrl());
        auto* window = qobject_cast<QQuickWindow*>(component.create());
        EXPECT_NE(window, nullptr) << component.errorString().toStdString();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }

    // Opens a box and waits until it is on screen.
    QQuickWindow* Show(MessageBoxService& service, QFuture<MessageBoxResult>& future, MessageBoxButtons buttons,
                       MessageBoxIcon icon = MessageBoxIcon::None) {
        future = service.ShowAsync(QStringLiteral("Title"), QStringLiteral("Message"), buttons, icon);
        EXPECT_TRUE(WaitUntil([] { return OpenBox() != nullptr; }));
        return OpenBox();
    }

    // A key typed into the box's window, as the user types it: it goes to
    // whatever has the focus in the box.
    void Key(QQuickWindow* box, Qt::Key key) {
        // (isActive() already holds while the owner has the focus.)
        ASSERT_TRUE(WaitUntil([box] { return QGuiApplication::focusWindow() == box; }));
        QTest::keyClick(box, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    }

    QList<QQuickItem*> Buttons(QQuickWindow* box) {
        return velquist::testsupport::FindItems(box->contentItem(), QStringLiteral("MessageBoxButton"));
    }

    MessageBoxResult Await(QFuture<MessageBoxResult>& future) {
        EXPECT_TRUE(WaitUntil([&] { return future.isFinished(); }));
        return future.isFinished() ? future.result() : static_cast<MessageBoxResult>(-1);
    }

    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> owner;
};

// What is wrong with the box's size against its content, or "" when it fits:
// the width is 420 and fixed (minimum = maximum), with no maximise button; each button shows in full, 16 from the right and bottom
// edges; the message is not cut off, not wider than its column, has the
// expected number of lines (0: more than one) and ends 12 above the buttons;
// the height is fixed (minimum = maximum).
std::string FitProblem(QQuickWindow* box, int lines) {
    auto near = [](double a, double b) { return std::abs(a - b) < 0.51; };
    std::string problem;
    auto add = [&](const std::string& text) { problem += (problem.empty() ? "" : "; ") + text; };
    const double width = box->width();
    const double height = box->height();
    const std::string size = std::to_string(box->width()) + "x" + std::to_string(box->height());
    if (box->width() != 420) add("width " + size);
    if (box->minimumWidth() != box->width() || box->maximumWidth() != box->width()) {
        add("width limits " + std::to_string(box->minimumWidth()) + ".." + std::to_string(box->maximumWidth()) +
            " for " + size);
    }
    if (box->flags().testFlag(Qt::WindowMaximizeButtonHint)) add("a maximise button");
    if (box->minimumHeight() != box->height() || box->maximumHeight() != box->height()) {
        add("height limits " + std::to_string(box->minimumHeight()) + ".." + std::to_string(box->maximumHeight()) +
            " for " + size);
    }
    if (!near(box->contentItem()->height(), height)) add("content item height");
    const auto buttons = velquist::testsupport::FindItems(box->contentItem(), QStringLiteral("MessageBoxButton"));
    if (buttons.isEmpty()) add("no buttons");
    double buttonsTop = height;
    for (QQuickItem* button : buttons) {
        const QRectF at = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        buttonsTop = std::min(buttonsTop, at.top());
        if (!near(at.bottom(), height - 16)) {
            add("button bottom " + std::to_string(at.bottom()) + " in " + size);
        }
        if (at.right() > width - 16 + 0.5 || at.left() < 16 - 0.5) add("button outside the sides");
    }
    const auto texts = velquist::testsupport::FindItems(box->contentItem(), QStringLiteral("MessageText"));
    if (texts.size() != 1) return problem + "; no message text";
    QQuickItem* text = texts[0];
    const int lineCount = text->property("lineCount").toInt();
    if (lines > 0 ? lineCount != lines : lineCount < 2) add("lines " + std::to_string(lineCount));
    if (text->property("contentHeight").toDouble() > text->height() + 0.5) add("message cut off below");
    if (text->property("contentWidth").toDouble() > text->width() + 0.5) add("message wider than its column");
    const QRectF textAt = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
    if (textAt.bottom() + 12 > buttonsTop + 0.5) add("message reaches the buttons");
    if (textAt.right() > width - 16 + 0.5) add("message outside the right side");
    return problem;
}

struct ButtonSpec {
    const char* Text;
    MessageBoxResult Result;
    bool IsDefault;
    bool IsCancel;
};

TEST_F(MessageBoxTest, ButtonSetsInOrderWithTheirKeys) {
    const std::pair<int, std::vector<ButtonSpec>> cases[] = {
        {0, {{"OK", MessageBoxResult::Ok, true, false}}},
        {1, {{"Cancel", MessageBoxResult::Cancel, false, true}, {"OK", MessageBoxResult::Ok, true, false}}},
        {2, {{"No", MessageBoxResult::No, false, true}, {"Yes", MessageBoxResult::Yes, true, false}}},
        {3,
         {{"Cancel", MessageBoxResult::Cancel, false, true},
          {"No", MessageBoxResult::No, false, false},
          {"Yes", MessageBoxResult::Yes, true, false}}},
        {7, {{"OK", MessageBoxResult::Ok, true, false}}},
        {-1, {{"OK", MessageBoxResult::Ok, true, false}}},
    };
    for (const auto& [value, expected] : cases) {
        const auto buttons = MessageBoxService::BuildButtons(static_cast<MessageBoxButtons>(value));
        ASSERT_EQ(buttons.size(), static_cast<qsizetype>(expected.size())) << value;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(buttons[i]->Text(), QString::fromUtf8(expected[i].Text)) << value << " " << i;
            EXPECT_EQ(buttons[i]->Result(), expected[i].Result) << value << " " << i;
            EXPECT_EQ(buttons[i]->IsDefault(), expected[i].IsDefault) << value << " " << i;
            EXPECT_EQ(buttons[i]->IsCancel(), expected[i].IsCancel) << value << " " << i;
        }
        qDeleteAll(buttons);
    }
}

TEST_F(MessageBoxTest, ButtonTextsFollowTheCultureAtTheMomentOfTheCall) {
    velquist::i18n::Localizer::Current()->SetCulture("zh-CN");
    auto buttons = MessageBoxService::BuildButtons(MessageBoxButtons::YesNoCancel);
    EXPECT_EQ(buttons[0]->Text(), QStringLiteral("取消"));
    EXPECT_EQ(buttons[1]->Text(), QStringLiteral("否"));
    EXPECT_EQ(buttons[2]->Text(), QStringLiteral("是"));
    qDeleteAll(buttons);
    buttons = MessageBoxService::BuildButtons(MessageBoxButtons::Ok);
    EXPECT_EQ(buttons[0]->Text(), QStringLiteral("确认"));
    qDeleteAll(buttons);
    velquist::i18n::Localizer::Current()->SetCulture("zh-TW");
    EXPECT_EQ(MessageBoxService::GetI18nValue(QStringLiteral("MessageBox.OK"), QStringLiteral("OK")),
              QStringLiteral("確定"));
}

TEST_F(MessageBoxTest, YesNoAnswersByKeysAndTheCloseButtonAnswersNone) {
    MessageBoxService service(owner.get());
    QFuture<MessageBoxResult> future;

    QQuickWindow* box = Show(service, future, MessageBoxButtons::YesNo, MessageBoxIcon::Question);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->transientParent(), owner.get());
    EXPECT_EQ(box->modality(), Qt::WindowModal);
    EXPECT_EQ(box->title(), QStringLiteral("Title"));
    Key(box, Qt::Key_Escape);
    EXPECT_EQ(Await(future), MessageBoxResult::No);

    box = Show(service, future, MessageBoxButtons::YesNo);
    ASSERT_NE(box, nullptr);
    Key(box, Qt::Key_Return);
    EXPECT_EQ(Await(future), MessageBoxResult::Yes);

    box = Show(service, future, MessageBoxButtons::YesNo);
    ASSERT_NE(box, nullptr);
    box->close();
    EXPECT_EQ(Await(future), MessageBoxResult::None);
    EXPECT_TRUE(WaitUntil([] { return OpenBox() == nullptr; }));
}

TEST_F(MessageBoxTest, OkBoxIgnoresEscapeAndAButtonClickAnswers) {
    MessageBoxService service(owner.get());
    QFuture<MessageBoxResult> future;
    QQuickWindow* box = Show(service, future, MessageBoxButtons::Ok);
    ASSERT_NE(box, nullptr);
    Key(box, Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_FALSE(future.isFinished());
    Key(box, Qt::Key_Return);
    EXPECT_EQ(Await(future), MessageBoxResult::Ok);
    ASSERT_TRUE(WaitUntil([] { return OpenBox() == nullptr; }));

    box = Show(service, future, MessageBoxButtons::YesNoCancel);
    ASSERT_NE(box, nullptr);
    const auto buttons = Buttons(box);
    ASSERT_EQ(buttons.size(), 3);
    QQuickItem* no = buttons[1];
    EXPECT_EQ(no->property("text").toString(), QStringLiteral("No"));
    EXPECT_GE(no->width(), 88);
    const QPointF center = no->mapToScene(QPointF(no->width() / 2, no->height() / 2));
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, center.toPoint());
    EXPECT_EQ(Await(future), MessageBoxResult::No);
}

// The keys answer wherever the focus is in the box: a button that Tab has put
// the focus on answers Enter and Space itself; while no button has the focus
// (as the box opens) Enter answers the default button. Escape answers the
// cancel button wherever the focus is.
TEST_F(MessageBoxTest, KeysAnswerWhereverTheFocusIs) {
    constexpr int StaysOpen = -1;
    struct Case {
        MessageBoxButtons buttons;
        std::vector<Qt::Key> keys;
        int answer;
    };
    const Case cases[] = {
        {MessageBoxButtons::YesNo, {Qt::Key_Escape}, int(MessageBoxResult::No)},
        {MessageBoxButtons::YesNo, {Qt::Key_Return}, int(MessageBoxResult::Yes)},
        {MessageBoxButtons::YesNo, {Qt::Key_Enter}, int(MessageBoxResult::Yes)},
        {MessageBoxButtons::YesNo, {Qt::Key_Tab, Qt::Key_Escape}, int(MessageBoxResult::No)},
        // Focus on No: Enter and Space answer No.
        {MessageBoxButtons::YesNo, {Qt::Key_Tab, Qt::Key_Return}, int(MessageBoxResult::No)},
        {MessageBoxButtons::YesNo, {Qt::Key_Tab, Qt::Key_Enter}, int(MessageBoxResult::No)},
        {MessageBoxButtons::YesNo, {Qt::Key_Tab, Qt::Key_Space}, int(MessageBoxResult::No)},
        // Focus on Yes.
        {MessageBoxButtons::YesNo, {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Escape}, int(MessageBoxResult::No)},
        {MessageBoxButtons::YesNo, {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Enter}, int(MessageBoxResult::Yes)},
        // Round to No again.
        {MessageBoxButtons::YesNo, {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, int(MessageBoxResult::No)},
        {MessageBoxButtons::Ok, {Qt::Key_Escape}, StaysOpen},
        {MessageBoxButtons::Ok, {Qt::Key_Tab, Qt::Key_Escape}, StaysOpen},
        {MessageBoxButtons::Ok, {Qt::Key_Return}, int(MessageBoxResult::Ok)},
        {MessageBoxButtons::Ok, {Qt::Key_Tab, Qt::Key_Return}, int(MessageBoxResult::Ok)},
        {MessageBoxButtons::OkCancel, {Qt::Key_Return}, int(MessageBoxResult::Ok)},
        {MessageBoxButtons::OkCancel, {Qt::Key_Tab, Qt::Key_Escape}, int(MessageBoxResult::Cancel)},
        {MessageBoxButtons::OkCancel, {Qt::Key_Tab, Qt::Key_Return}, int(MessageBoxResult::Cancel)},
        {MessageBoxButtons::OkCancel, {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Escape}, int(MessageBoxResult::Cancel)},
        {MessageBoxButtons::YesNoCancel, {Qt::Key_Escape}, int(MessageBoxResult::Cancel)},
        {MessageBoxButtons::YesNoCancel, {Qt::Key_Return}, int(MessageBoxResult::Yes)},
        {MessageBoxButtons::YesNoCancel, {Qt::Key_Tab, Qt::Key_Return}, int(MessageBoxResult::Cancel)},
        // Focus on No, which is neither the default nor the cancel button.
        {MessageBoxButtons::YesNoCancel, {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Escape}, int(MessageBoxResult::Cancel)},
        {MessageBoxButtons::YesNoCancel, {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, int(MessageBoxResult::No)},
        {MessageBoxButtons::YesNoCancel, {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space}, int(MessageBoxResult::No)},
    };
    MessageBoxService service(owner.get());
    for (const Case& c : cases) {
        std::string keys;
        for (Qt::Key key : c.keys) keys += QKeySequence(key).toString().toStdString() + " ";
        SCOPED_TRACE("buttons " + std::to_string(int(c.buttons)) + ", keys " + keys);
        QFuture<MessageBoxResult> future;
        QQuickWindow* box = Show(service, future, c.buttons);
        ASSERT_NE(box, nullptr);
        int tabs = 0;
        for (Qt::Key key : c.keys) {
            if (key == Qt::Key_Tab) ++tabs;
            Key(box, key);
            if (key == Qt::Key_Tab) {
                // The focus is on a button now: the tab-th from the left.
                const auto buttons = Buttons(box);
                ASSERT_GE(buttons.size(), 1);
                EXPECT_EQ(box->activeFocusItem(), buttons[(tabs - 1) % buttons.size()]);
            }
        }
        if (c.answer == StaysOpen) {
            QTest::qWait(50);
            EXPECT_FALSE(future.isFinished());
            EXPECT_EQ(OpenBox(), box);
            box->close();
            EXPECT_EQ(Await(future), MessageBoxResult::None);
        } else {
            EXPECT_EQ(Await(future), static_cast<MessageBoxResult>(c.answer));
        }
        ASSERT_TRUE(WaitUntil([] { return OpenBox() == nullptr; }));
    }
}

// Asks a Yes/No question when its slot is called (by a button's click).
class QuestionAsker : public QObject {
    Q_OBJECT
public:
    explicit QuestionAsker(MessageBoxService& service) : _service(service) {}
    QFuture<MessageBoxResult> Answer;
public slots:
    void Ask() {
        Answer = _service.ShowAsync(QStringLiteral("Title"), QStringLiteral("Continue?"), MessageBoxButtons::YesNo,
                                    MessageBoxIcon::Question);
    }

private:
    MessageBoxService& _service;
};

// A question asked by a button that Enter pressed (Enter presses a focused
// button on the press) opens while the key is still down: its repeats and its
// release reach the box, which must not take them for an answer. Only a key
// pressed while the box is shown answers it, whichever of Return, the keypad's
// Enter and Escape was held.
TEST_F(MessageBoxTest, AKeyHeldSinceBeforeTheBoxOpenedNeverAnswersIt) {
    struct Case {
        Qt::Key opener; // pressed on the button that asks
        Qt::Key held;   // its repeats and release reach the box
        Qt::Key fresh;  // pressed anew while the box is shown
        MessageBoxResult answer;
    };
    const Case cases[] = {
        {Qt::Key_Return, Qt::Key_Return, Qt::Key_Return, MessageBoxResult::Yes},
        {Qt::Key_Return, Qt::Key_Return, Qt::Key_Escape, MessageBoxResult::No},
        {Qt::Key_Enter, Qt::Key_Enter, Qt::Key_Enter, MessageBoxResult::Yes},
        {Qt::Key_Enter, Qt::Key_Enter, Qt::Key_Escape, MessageBoxResult::No},
        // Escape held from an earlier box into this one.
        {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Return, MessageBoxResult::Yes},
    };
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Velquist\nWindow { width: 320; height: 120; visible: true; "
                      "title: \"Asker\"\n ThemedButton { objectName: \"Ask\"; text: \"Restore\" } }",
                      QUrl());
    std::unique_ptr<QQuickWindow> asker(qobject_cast<QQuickWindow*>(component.create()));
    ASSERT_NE(asker, nullptr) << component.errorString().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(asker.get()));
    QQuickItem* ask = velquist::testsupport::FindItems(asker->contentItem(), QStringLiteral("Ask")).value(0);
    ASSERT_NE(ask, nullptr);
    MessageBoxService service(asker.get());
    QuestionAsker question(service);
    ASSERT_TRUE(QObject::connect(ask, SIGNAL(clicked()), &question, SLOT(Ask())));
    QFuture<MessageBoxResult>& future = question.Answer;

    auto send = [](QEvent::Type type, Qt::Key key, bool autoRepeat) {
        QWindow* to = QGuiApplication::focusWindow();
        ASSERT_NE(to, nullptr);
        QKeyEvent event(type, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier,
                        key == Qt::Key_Escape ? QStringLiteral("\x1b") : QStringLiteral("\r"), autoRepeat);
        QCoreApplication::sendEvent(to, &event);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.opener).toString().toStdString() + " on the button, " +
                     QKeySequence(c.held).toString().toStdString() + " held, " +
                     QKeySequence(c.fresh).toString().toStdString() + " pressed anew");
        asker->requestActivate();
        ASSERT_TRUE(WaitUntil([&] { return QGuiApplication::focusWindow() == asker.get(); }));
        ask->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_TRUE(ask->hasActiveFocus());
        send(QEvent::KeyPress, c.opener, false);
        ASSERT_TRUE(WaitUntil([] { return OpenBox() != nullptr && QGuiApplication::focusWindow() == OpenBox(); }))
            << "no question";
        QQuickWindow* box = OpenBox();
        if (c.held != c.opener) {
            send(QEvent::KeyRelease, c.opener, false);
        }
        for (int i = 0; i < 5; ++i) {
            send(QEvent::KeyPress, c.held, true);
        }
        send(QEvent::KeyRelease, c.held, false);
        // The box handles a key as it is sent: an answer would have closed it.
        EXPECT_EQ(OpenBox(), box) << "the held key answered";
        EXPECT_FALSE(future.isFinished()) << "the held key answered";
        ASSERT_EQ(QGuiApplication::focusWindow(), box);
        send(QEvent::KeyPress, c.fresh, false);
        EXPECT_EQ(Await(future), c.answer);
        ASSERT_TRUE(WaitUntil([] { return OpenBox() == nullptr; }));
    }
}

// Which button shows as the one Enter presses (the accent face, "*"): the
// default button while no button has the focus, else the focused one, which
// also shows the focus ring ("[...]") in its face's text colour.
TEST_F(MessageBoxTest, TheButtonThatEnterPressesShowsAsSuch) {
    auto shown = [this](QQuickWindow* box) {
        std::string text;
        for (QQuickItem* button : Buttons(box)) {
            std::string one = button->property("text").toString().toStdString();
            if (button->property("highlighted").toBool()) one += "*";
            const auto rings = velquist::testsupport::FindItems(button, QStringLiteral("FocusRing"));
            if (rings.size() == 1 && rings[0]->isVisible()) {
                auto* border = rings[0]->property("border").value<QObject*>();
                const QColor ring = border != nullptr ? border->property("color").value<QColor>() : QColor();
                const bool inText = ring == button->property("textColor").value<QColor>() &&
                                    ring != button->property("faceColor").value<QColor>();
                one = inText ? "[" + one + "]" : "[" + one + " ring not in the text colour]";
            }
            text += (text.empty() ? "" : " ") + one;
        }
        return text;
    };
    MessageBoxService service(owner.get());
    QFuture<MessageBoxResult> future;
    QQuickWindow* box = Show(service, future, MessageBoxButtons::YesNoCancel);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(shown(box), "Cancel No Yes*");
    const char* afterTab[] = {"[Cancel*] No Yes", "Cancel [No*] Yes", "Cancel No [Yes*]", "[Cancel*] No Yes"};
    for (const char* expected : afterTab) {
        Key(box, Qt::Key_Tab);
        EXPECT_EQ(shown(box), expected);
    }
    box->close();
    EXPECT_EQ(Await(future), MessageBoxResult::None);
}

TEST_F(MessageBoxTest, AnswerReachesTheContinuationOnTheUiThread) {
    MessageBoxService service(owner.get());
    QFuture<MessageBoxResult> future;
    QQuickWindow* box = Show(service, future, MessageBoxButtons::YesNo);
    ASSERT_NE(box, nullptr);
    QThread* continuationThread = nullptr;
    MessageBoxResult seen = MessageBoxResult::None;
    QObject context;
    future.then(&context, [&](MessageBoxResult result) {
        continuationThread = QThread::currentThread();
        seen = result;
    });
    Key(box, Qt::Key_Enter);
    ASSERT_TRUE(WaitUntil([&] { return continuationThread != nullptr; }));
    EXPECT_EQ(continuationThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(seen, MessageBoxResult::Yes);
}

TEST_F(MessageBoxTest, CancelledTokenOpensNothing) {
    MessageBoxService service(owner.get());
    std::stop_source source;
    source.request_stop();
    auto future = service.ShowAsync(QStringLiteral("T"), QStringLiteral("M"), MessageBoxButtons::Ok,
                                    MessageBoxIcon::None, source.get_token());
    ASSERT_TRUE(future.isFinished());
    EXPECT_THROW(future.waitForFinished(), velquist::platform::OperationCanceledError);
    QTest::qWait(20);
    EXPECT_EQ(OpenBox(), nullptr);
}

TEST_F(MessageBoxTest, ClosedOwnerShowsOverTheFallbackWindow) {
    std::unique_ptr<QQuickWindow> about(MakeWindow("About"));
    MessageBoxService service(about.get(), owner.get());
    about->close();
    ASSERT_TRUE(WaitUntil([&] { return !about->isVisible(); }));
    QFuture<MessageBoxResult> future;
    QQuickWindow* box = Show(service, future, MessageBoxButtons::Ok);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->transientParent(), owner.get());
    Key(box, Qt::Key_Return);
    EXPECT_EQ(Await(future), MessageBoxResult::Ok);

    // Over the About window while it is open.
    std::unique_ptr<QQuickWindow> openAbout(MakeWindow("About2"));
    MessageBoxService aboutService(openAbout.get(), owner.get());
    box = Show(aboutService, future, MessageBoxButtons::Ok);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->transientParent(), openAbout.get());
}

// Run offscreen, and under a real window manager by the MessageBoxUnderWindowManager test.
TEST_F(MessageBoxTest, TheBoxHeightFollowsItsMessage) {
    const bool managed = std::getenv("VELQUIST_TEST_WINDOW_MANAGER") != nullptr;
    MessageBoxService service(owner.get());
    for (const char* culture : {"en-US", "zh-CN"}) {
        velquist::i18n::Localizer::Current()->SetCulture(culture);
        auto text = [](const char* key) { return MessageBoxService::GetI18nValue(QString::fromLatin1(key), {}); };
        // A deep folder with no blank in its path: the path breaks where it must.
        const velquist::i18n::FormatArgument path = std::string(
            "D:\\Kliniken\\Zahnarztpraxis-am-Marktplatz-Behandlungsraum-3\\Velquist\\Downloads\\566.36\\driver.exe");
        const QString completed = QString::fromStdString(
            velquist::i18n::CompositeFormat(text("VideoDriver.DownloadCompleted").toStdString(), {&path, 1}));
        const struct {
            const char* Name;
            QString Message;
            MessageBoxButtons Buttons;
            int Lines;
        } cases[] = {
            {"one line", text("VideoDriver.DownloadFailed"), MessageBoxButtons::Ok, 1},
            {"five lines",
             QStringList{text("MessageBox.OK"), text("MessageBox.Cancel"), text("MessageBox.Yes"),
                         text("MessageBox.No"), text("VideoDriver.DownloadFailed")}
                 .join(QLatin1Char('\n')),
             MessageBoxButtons::YesNoCancel, 5},
            {"not DCH", text("VideoDriver.NotDCH"), MessageBoxButtons::Ok, 0},
            {"download completed", completed, MessageBoxButtons::Ok, 0},
        };
        int oneLineHeight = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(culture) + ", " + c.Name);
            auto future = service.ShowAsync(QString(), c.Message, c.Buttons);
            QQuickWindow* box = OpenBox();
            ASSERT_NE(box, nullptr);
            const int shownHeight = box->height();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
            // A window manager answers a resize in its own time.
            WaitUntil([&] { return FitProblem(box, c.Lines).empty(); }, std::chrono::seconds(5));
            EXPECT_EQ(FitProblem(box, c.Lines), "");
            // It appears at that height: no resize of a window already on screen.
            EXPECT_EQ(box->height(), shownHeight);
            if (c.Lines == 1) {
                oneLineHeight = box->height();
            } else {
                EXPECT_GT(box->height(), oneLineHeight);
            }
            // Under a window manager the box has its frame.
            if (managed) {
                EXPECT_FALSE(box->frameMargins().isNull());
            }
            box->close();
            EXPECT_EQ(Await(future), MessageBoxResult::None);
            ASSERT_TRUE(WaitUntil([] { return OpenBox() == nullptr; }));
        }
    }
}

// A click on a window that a box blocks makes that window the active one
// under a window manager, where it takes no keys: the activation goes on to
// the box that blocks it, so Enter and Escape reach the box. Here the window is
// activated as a click activates it (under X the input focus is set on it, as
// openbox does on a click). Run offscreen, and under a real window manager by
// the MessageBoxUnderWindowManager test.
TEST_F(MessageBoxTest, AnActivatedOwnerHandsTheKeyboardBackToTheBox) {
    std::vector<QWindow*> focused;
    QMetaObject::Connection watch = QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged,
                                                     [&focused](QWindow* window) { focused.push_back(window); });
    auto focusOn = [](QWindow* window) {
        return WaitUntil([window] { return QGuiApplication::focusWindow() == window; });
    };
    // Activates window, waits until it had the focus and the focus is back on
    // box, then types key into the window that has the focus.
    xcb_connection_t* x11 = X11Connection();
    auto focusName = [] {
        return QGuiApplication::focusWindow() != nullptr ? QGuiApplication::focusWindow()->title().toStdString()
                                                         : std::string("no window");
    };
    auto activateThenType = [&](QWindow* window, QQuickWindow* box, Qt::Key key) {
        if (x11 != nullptr) {
            // Keys go where the server has the input focus. The request puts it
            // on window (the server answers the query after it has carried out
            // the request), so it is back on the box only once the activation
            // was handed on, whether or not Qt reported the window active.
            velquist::testsupport::X11SetInputFocus(x11, window->winId());
            ASSERT_TRUE(WaitUntil(
                [&] {
                    return velquist::testsupport::X11InputFocus(x11) == box->winId() &&
                           QGuiApplication::focusWindow() == box;
                },
                std::chrono::seconds(10)))
                << "the focus stays on " << focusName();
        } else {
            focused.clear();
            const bool active = QGuiApplication::focusWindow() == window;
            window->requestActivate();
            ASSERT_TRUE(active ||
                        WaitUntil([&] { return std::find(focused.begin(), focused.end(), window) != focused.end(); }))
                << "the window was not activated";
            ASSERT_TRUE(WaitUntil([box] { return QGuiApplication::focusWindow() == box; }, std::chrono::seconds(3)))
                << "the focus stays on " << focusName();
        }
        QTest::keyClick(QGuiApplication::focusWindow(), key);
    };
    MessageBoxService service(owner.get());
    QFuture<MessageBoxResult> future;
    {
        SCOPED_TRACE("one box, Return");
        QQuickWindow* box = Show(service, future, MessageBoxButtons::YesNo);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(focusOn(box));
        activateThenType(owner.get(), box, Qt::Key_Return);
        EXPECT_EQ(Await(future), MessageBoxResult::Yes);
        ASSERT_TRUE(WaitUntil([] { return OpenBox() == nullptr; }));
    }
    {
        SCOPED_TRACE("one box, activated twice, Escape");
        QQuickWindow* box = Show(service, future, MessageBoxButtons::YesNo);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(focusOn(box));
        activateThenType(owner.get(), box, Qt::Key_Tab);
        activateThenType(owner.get(), box, Qt::Key_Escape);
        EXPECT_EQ(Await(future), MessageBoxResult::No);
        ASSERT_TRUE(WaitUntil([] { return OpenBox() == nullptr; }));
    }
    {
        SCOPED_TRACE("two boxes over the owner");
        QFuture<MessageBoxResult> first;
        QQuickWindow* firstBox = Show(service, first, MessageBoxButtons::YesNo);
        ASSERT_NE(firstBox, nullptr);
        ASSERT_TRUE(focusOn(firstBox));
        QFuture<MessageBoxResult> second =
            service.ShowAsync(QStringLiteral("Second"), QStringLiteral("Message"), MessageBoxButtons::YesNo);
        QQuickWindow* secondBox = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
            secondBox = QGuiApplication::focusWindow() != firstBox
                            ? qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow())
                            : nullptr;
            return secondBox != nullptr && secondBox->objectName() == QStringLiteral("MessageBoxWindow");
        }));
        // The newer box takes the keyboard, then the older one once the newer has closed.
        activateThenType(owner.get(), secondBox, Qt::Key_Escape);
        EXPECT_EQ(Await(second), MessageBoxResult::No);
        EXPECT_FALSE(first.isFinished());
        activateThenType(owner.get(), firstBox, Qt::Key_Return);
        EXPECT_EQ(Await(first), MessageBoxResult::Yes);
        ASSERT_TRUE(WaitUntil([] { return OpenBox() == nullptr; }));
    }
    {
        SCOPED_TRACE("a box over a modal window over the owner");
        std::unique_ptr<QQuickWindow> about(MakeWindow("About"));
        about->hide();
        about->setTransientParent(owner.get());
        about->setModality(Qt::WindowModal);
        about->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(about.get()));
        MessageBoxService aboutService(about.get(), owner.get());
        QQuickWindow* box = Show(aboutService, future, MessageBoxButtons::Ok);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(focusOn(box));
        activateThenType(owner.get(), box, Qt::Key_Tab);
        activateThenType(about.get(), box, Qt::Key_Return);
        EXPECT_EQ(Await(future), MessageBoxResult::Ok);
        ASSERT_TRUE(WaitUntil([] { return OpenBox() == nullptr; }));
    }
    QObject::disconnect(watch);
}

// What the window manager offers for a box (the MessageBoxUnderWindowManager
// test): moving and closing, neither resizing nor maximising; a resize asked
// of it leaves the box's size. An empty title shows the program's name, Qt's
// caption for a window without one.
TEST_F(MessageBoxTest, TheWindowManagerOffersNeitherResizeNorMaximise) {
    xcb_connection_t* x11 = X11Connection();
    if (std::getenv("VELQUIST_TEST_WINDOW_MANAGER") == nullptr || x11 == nullptr) {
        GTEST_SKIP() << "needs a window manager on X";
    }
    MessageBoxService service(owner.get());
    auto future = service.ShowAsync(QString(), QStringLiteral("Message"), MessageBoxButtons::YesNo);
    QQuickWindow* box = OpenBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    QStringList actions;
    ASSERT_TRUE(WaitUntil([&] {
        actions = velquist::testsupport::X11AtomListProperty(x11, box->winId(), "_NET_WM_ALLOWED_ACTIONS");
        return actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"));
    })) << actions.join(' ').toStdString();
    EXPECT_TRUE(actions.contains(QStringLiteral("_NET_WM_ACTION_MOVE"))) << actions.join(' ').toStdString();
    for (const char* refused :
         {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"}) {
        EXPECT_FALSE(actions.contains(QString::fromLatin1(refused))) << refused;
    }
    EXPECT_EQ(velquist::testsupport::X11Utf8Property(x11, box->winId(), "_NET_WM_NAME"),
              QCoreApplication::applicationName());

    const QSize size = box->size();
    box->resize(size.width() - 40, size.height() + 40);
    QTest::qWait(500);
    EXPECT_EQ(box->width(), size.width());
    EXPECT_EQ(box->height(), size.height());
    box->close();
    EXPECT_EQ(Await(future), MessageBoxResult::None);
}

// The keeper belongs to the application: when its owner destroys it, the next
// box gets a keeper of its own that still hands the keyboard back.
TEST_F(MessageBoxTest, TheFocusKeeperLivesWithItsOwner) {
    MessageBoxFocusKeeper* keeper = &MessageBoxFocusKeeper::Instance();
    EXPECT_EQ(keeper->parent(), QCoreApplication::instance());
    delete keeper; // what the application does with its children when it goes

    MessageBoxService service(owner.get());
    QFuture<MessageBoxResult> future;
    QQuickWindow* box = Show(service, future, MessageBoxButtons::YesNo);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxFocusKeeper::Instance().parent(), QCoreApplication::instance());
    ASSERT_TRUE(WaitUntil([box] { return QGuiApplication::focusWindow() == box; }));
    bool ownerActivated = false;
    QMetaObject::Connection watch =
        QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged,
                         [&](QWindow* window) { ownerActivated = ownerActivated || window == owner.get(); });
    owner->requestActivate();
    EXPECT_TRUE(WaitUntil([&] { return ownerActivated; })) << "the owner was not activated";
    EXPECT_TRUE(WaitUntil([box] { return QGuiApplication::focusWindow() == box; }, std::chrono::seconds(3)))
        << "the owner keeps the keyboard";
    QObject::disconnect(watch);
    Key(box, Qt::Key_Return);
    EXPECT_EQ(Await(future), MessageBoxResult::Yes);
}

TEST_F(MessageBoxTest, IconGlyphs) {
    MessageBoxService service(owner.get());
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Velquist\nQtObject { property string uploadError: Icons.uploadError;"
                      " property string helpCircle: Icons.helpCircle; property string infoCircle: Icons.infoCircle }",
                      QUrl());
    std::unique_ptr<QObject> icons(component.create());
    ASSERT_NE(icons, nullptr) << component.errorString().toStdString();
    const std::pair<int, const char*> cases[] = {{3, "uploadError"}, {4, "helpCircle"}, {0, "infoCircle"},
                                                 {1, "infoCircle"},  {2, "infoCircle"}, {9, "infoCircle"}};
    for (const auto& [icon, key] : cases) {
        QFuture<MessageBoxResult> future;
        QQuickWindow* box = Show(service, future, MessageBoxButtons::Ok, static_cast<MessageBoxIcon>(icon));
        ASSERT_NE(box, nullptr);
        const auto glyphs = velquist::testsupport::FindItems(box->contentItem(), QStringLiteral("IconGlyph"));
        ASSERT_EQ(glyphs.size(), 1);
        const QString expected = icons->property(key).toString();
        EXPECT_FALSE(expected.isEmpty()) << key;
        EXPECT_EQ(glyphs[0]->property("text").toString(), expected) << icon;
        box->close();
        EXPECT_EQ(Await(future), MessageBoxResult::None);
        ASSERT_TRUE(WaitUntil([] { return OpenBox() == nullptr; }));
    }
    EXPECT_THROW(MessageBoxIconToGlyphConverter::ConvertBack(QVariant()), velquist::platform::InvalidOperationError);
}

} // namespace

#include "MessageBoxTests.moc"
