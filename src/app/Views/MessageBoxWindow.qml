import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Velquist

// A message box: icon badge and message over a right-aligned row of buttons.
// A button with the keyboard focus (after Tab) answers Enter and Space itself
// and shows as the one Enter presses; while no button has the focus, as when
// the box opens, Enter presses the default button. Escape presses the cancel
// button wherever the focus is; closing the window answers None. The box
// keeps one width and its content's height: it cannot be resized or maximised.
Window {
    id: box
    objectName: "MessageBoxWindow"
    required property MessageBoxViewModel viewModel
    readonly property MessageBoxIconToGlyphConverter iconConverter: MessageBoxIconToGlyphConverter {}

    // The height the content needs at the box's width: the box keeps exactly
    // that, so every button shows in full with the margin below it.
    readonly property int fittedHeight: Math.ceil(content.implicitHeight) + 2 * box.margin
    readonly property int margin: 16

    // 420 wide, or as wide as a narrower screen.
    readonly property int boxWidth: Screen.width > 0 ? Math.min(420, Screen.width) : 420
    // The button that has the keyboard focus, or null.
    readonly property ThemedButton focusedButton: box.activeFocusItem as ThemedButton

    title: box.viewModel.Title
    width: box.boxWidth
    minimumWidth: box.boxWidth
    maximumWidth: box.boxWidth
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    color: Theme.background

    // The height limits move before the height (the maximum first when the box
    // grows, the minimum first when it shrinks): a window manager holds a
    // window to the limits it knows when the resize reaches it.
    function fitHeight() {
        const fitted = box.fittedHeight;
        if (fitted > box.maximumHeight) {
            box.maximumHeight = fitted;
            box.minimumHeight = fitted;
        } else {
            box.minimumHeight = fitted;
            box.maximumHeight = fitted;
        }
        box.height = fitted;
    }

    onFittedHeightChanged: box.fitHeight()
    Component.onCompleted: box.fitHeight()

    // The button that Enter presses: the one with the keyboard focus, else the
    // default one; or null.
    function enterButton(): MessageBoxButtonModel {
        for (let i = 0; i < buttonRepeater.count; ++i) {
            if (buttonRepeater.itemAt(i) === box.focusedButton)
                return box.viewModel.Buttons[i];
        }
        return box.buttonFor(true);
    }

    // The button that is the default (wantDefault) or the cancel one, or null.
    function buttonFor(wantDefault: bool): MessageBoxButtonModel {
        const buttons = box.viewModel.Buttons;
        for (let i = 0; i < buttons.length; ++i) {
            const button = buttons[i];
            if (wantDefault ? button.IsDefault : button.IsCancel)
                return button;
        }
        return null;
    }

    // Closes with the clicked button's result.
    function onButtonClick(result: int) {
        box.viewModel.Answer(result);
        box.close();
    }

    onClosing: box.viewModel.Answer(0)

    // Holds the whole box, so a key that the focused item (a button after Tab)
    // leaves alone comes up to it: Enter and Escape (a button takes only Space).
    // Only a press made while the box is shown answers: the repeats of a key
    // held since before it opened (Enter on the button that asked) and that
    // key's release are taken and do nothing.
    Item {
        id: keys
        objectName: "KeyHandler"
        anchors.fill: parent
        focus: true
        function isAnswerKey(key: int): bool {
            return key === Qt.Key_Return || key === Qt.Key_Enter || key === Qt.Key_Escape;
        }
        Keys.onPressed: event => {
            if (!keys.isAnswerKey(event.key))
                return;
            event.accepted = true;
            if (event.isAutoRepeat)
                return;
            const button = event.key === Qt.Key_Escape ? box.buttonFor(false) : box.enterButton();
            if (button !== null)
                box.onButtonClick(button.Result);
        }
        Keys.onReleased: event => {
            if (keys.isAnswerKey(event.key))
                event.accepted = true;
        }

        // Three rows 12 apart: an empty one, the icon badge with the message, the
        // buttons. Sized from the window's own width (known before it is shown),
        // so the message wraps and the box has its height before it appears.
        Item {
            id: content
            objectName: "MessageBoxContent"
            x: box.margin
            y: box.margin
            width: box.width - 2 * box.margin
            height: box.height - 2 * box.margin
            implicitHeight: messageRow.y + messageRow.height + 12 + buttonRow.implicitHeight

            Item {
                id: messageRow
                y: 12
                width: content.width
                height: Math.max(badge.height, message.implicitHeight)

                Rectangle {
                    id: badge
                    objectName: "IconBadge"
                    width: 36
                    height: 36
                    radius: 18
                    color: Theme.surfaceLow
                    Text {
                        objectName: "IconGlyph"
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.verticalCenter: parent.verticalCenter
                        text: Icons.glyph(box.iconConverter.convert(box.viewModel.Icon))
                        font.family: Theme.iconFontFamily
                        font.pixelSize: 28
                        color: Theme.primaryText
                    }
                }
                // Wraps at word boundaries, and inside a word (a long path) only
                // where the word is wider than the column.
                Text {
                    id: message
                    objectName: "MessageText"
                    x: badge.width + 12
                    width: messageRow.width - message.x
                    anchors.verticalCenter: parent.verticalCenter
                    text: box.viewModel.Message
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    color: Theme.primaryText
                }
            }

            // At the bottom edge whatever the height: the buttons stay whole.
            RowLayout {
                id: buttonRow
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                spacing: 8

                Repeater {
                    id: buttonRepeater
                    model: box.viewModel.Buttons
                    // Each button closes the box with its result, and shows as
                    // the default one while Enter presses it.
                    onItemAdded: (index, item) => {
                        const model = box.viewModel.Buttons[index];
                        const result = model.Result;
                        const isDefault = model.IsDefault;
                        const button = item as Button;
                        button.clicked.connect(() => box.onButtonClick(result));
                        button.highlighted = Qt.binding(() => box.focusedButton !== null ? button.activeFocus : isDefault);
                    }
                    delegate: ThemedButton {
                        id: button
                        required property MessageBoxButtonModel modelData
                        objectName: "MessageBoxButton"
                        text: button.modelData.Text
                        property int tag: button.modelData.Result
                        implicitWidth: Math.max(88, implicitContentWidth + leftPadding + rightPadding)
                    }
                }
            }
        }
    }
}
