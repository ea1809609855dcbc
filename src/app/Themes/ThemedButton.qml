import QtQuick
import Velquist

// A push button drawn in the theme's colours: its face, hover and pressed
// shades, the accent face of a default (highlighted) button, a focus edge (a
// ring inside the edge on an accent face), and a disabled face whose text,
// face and edge are the theme's disabled colours.
// Sizes stay those of the Basic style's button.
EnterKeyButton {
    id: control
    // On a card that stays light in every theme (LightCard) the button stays light too.
    property bool alwaysLight: false
    hoverEnabled: true

    readonly property color textColor: !control.enabled ? (control.alwaysLight ? LightCard.disabledText : Theme.disabledText)
                                     : control.highlighted || control.checked ? Theme.accentText
                                     : control.alwaysLight ? LightCard.text : Theme.primaryText
    readonly property color faceColor: !control.enabled ? (control.alwaysLight ? LightCard.disabledField : Theme.disabledBackground)
                                     : control.highlighted || control.checked ? Theme.accent
                                     : control.alwaysLight ? LightCard.field : Theme.surfaceLow
    readonly property color edgeColor: !control.enabled ? (control.alwaysLight ? LightCard.disabledBorder : Theme.disabledBorder)
                                     : control.visualFocus ? (control.alwaysLight ? LightCard.focusEdge : Theme.accent)
                                     : control.alwaysLight ? LightCard.fieldBorder : Theme.border

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.textColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: 100
        implicitHeight: 40
        radius: 4
        color: control.faceColor
        border.width: control.visualFocus && control.enabled ? 2 : 1
        border.color: control.edgeColor
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: control.enabled
            color: control.down ? Theme.pressed : control.hovered ? Theme.hover : "transparent"
        }
        // On an accent face the accent focus edge does not show: the focus is
        // a ring inside the edge in the face's text colour.
        Rectangle {
            objectName: "FocusRing"
            anchors.fill: parent
            anchors.margins: 3
            radius: 2
            visible: control.visualFocus && control.enabled && (control.highlighted || control.checked)
            color: "transparent"
            border.width: 1
            border.color: control.textColor
        }
    }
}
