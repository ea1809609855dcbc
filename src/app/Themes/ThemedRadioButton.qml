import QtQuick
import QtQuick.Controls.Basic
import Velquist

// A radio button in the theme's colours (the Basic style's is hard to read on
// dark themes), greyed in the theme's disabled colours while it cannot be used.
RadioButton {
    id: radio
    font.pixelSize: 14

    readonly property color textColor: radio.enabled ? Theme.primaryText : Theme.disabledText
    readonly property color markColor: !radio.enabled ? Theme.disabledText
                                     : radio.checked ? Theme.accent : Theme.secondaryText

    indicator: Rectangle {
        implicitWidth: 20
        implicitHeight: 20
        x: radio.leftPadding
        y: radio.topPadding + (radio.availableHeight - height) / 2
        radius: 10
        color: radio.enabled ? "transparent" : Theme.disabledBackground
        border.width: 2
        border.color: radio.markColor
        Rectangle {
            anchors.centerIn: parent
            width: 10
            height: 10
            radius: 5
            color: radio.markColor
            visible: radio.checked
        }
    }
    contentItem: Text {
        leftPadding: radio.indicator.width + radio.spacing
        text: radio.text
        font: radio.font
        color: radio.textColor
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
