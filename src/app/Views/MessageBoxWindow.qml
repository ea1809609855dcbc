import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Velquist

// A message box: icon badge and message over a right-aligned row of buttons.
// Enter presses the default button, Escape the cancel button; closing the
// window answers None.
Window {
    id: box
    objectName: "MessageBoxWindow"
    required property MessageBoxViewModel viewModel
    readonly property MessageBoxIconToGlyphConverter iconConverter: MessageBoxIconToGlyphConverter {}

    title: box.viewModel.Title
    width: 420
    minimumWidth: 360
    maximumWidth: 420
    height: content.implicitHeight + 32
    minimumHeight: height
    maximumHeight: height
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    color: Theme.background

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
    }

    GridLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 16
        columns: 1
        rowSpacing: 12

        Item {
            Layout.preferredHeight: 0
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Rectangle {
                objectName: "IconBadge"
                Layout.alignment: Qt.AlignTop
                implicitWidth: 36
                implicitHeight: 36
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
            Text {
                objectName: "MessageText"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                text: box.viewModel.Message
                wrapMode: Text.WordWrap
                font.pixelSize: 14
                color: Theme.primaryText
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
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
