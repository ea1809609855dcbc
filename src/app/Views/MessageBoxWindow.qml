import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Velquist

// A message box: icon badge and message over a right-aligned row of buttons.
// Enter presses the default button, Escape the cancel button, wherever the
// focus is in the box; closing the window answers None.
Window {
    id: box
    objectName: "MessageBoxWindow"
    required property MessageBoxViewModel viewModel
    readonly property MessageBoxIconToGlyphConverter iconConverter: MessageBoxIconToGlyphConverter {}

    // The height the content needs at the box's width: the box keeps exactly
    // that, so every button shows in full with the margin below it.
    readonly property int fittedHeight: Math.ceil(content.implicitHeight) + 2 * box.margin
    readonly property int margin: 16

    title: box.viewModel.Title
    width: 420
    minimumWidth: 360
    maximumWidth: 420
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

    // The button that answers Enter (wantDefault) or Escape, or null.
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
    // leaves alone comes up to it.
    Item {
        id: keys
        objectName: "KeyHandler"
        anchors.fill: parent
        focus: true
        Keys.onPressed: event => {
            let button = null;
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                button = box.buttonFor(true);
            else if (event.key === Qt.Key_Escape)
                button = box.buttonFor(false);
            if (button !== null) {
                event.accepted = true;
                box.onButtonClick(button.Result);
            }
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
                    model: box.viewModel.Buttons
                    // Each button closes the box with its result.
                    onItemAdded: (index, item) => {
                        const result = box.viewModel.Buttons[index].Result;
                        (item as Button).clicked.connect(() => box.onButtonClick(result));
                    }
                    delegate: ThemedButton {
                        id: button
                        required property MessageBoxButtonModel modelData
                        objectName: "MessageBoxButton"
                        text: button.modelData.Text
                        property int tag: button.modelData.Result
                        highlighted: button.modelData.IsDefault
                        implicitWidth: Math.max(88, implicitContentWidth + leftPadding + rightPadding)
                    }
                }
            }
        }
    }
}
