import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Velquist

// A 32 x 32 borderless square button showing one icon in the text colour.
// glyph: a character of the icon font; iconPath: SVG path data on a 24 x 24
// grid, drawn instead.
EnterKeyButton {
    id: control
    property string glyph: ""
    property string iconPath: ""
    property string toolTipText: ""
    // The menu or card this button opens: its tooltip gives way while it is open.
    property T.Popup menu: null
    // What is drawn; a toggle shows another glyph while checked.
    property string effectiveGlyph: glyph

    implicitWidth: Theme.extraLooseSpacing
    implicitHeight: Theme.extraLooseSpacing
    padding: Theme.tightThickness
    flat: true
    // The tooltip and the hover shade need hover on every platform.
    hoverEnabled: true
    focusPolicy: Qt.TabFocus

    readonly property color iconColor: enabled ? Theme.primaryText : Theme.disabledText

    contentItem: Item {
        implicitWidth: 16
        implicitHeight: 16
        Text {
            anchors.centerIn: parent
            visible: control.effectiveGlyph.length > 0
            text: control.effectiveGlyph
            font.family: Theme.iconFontFamily
            font.pixelSize: 18
            color: control.iconColor
        }
        PathIcon {
            anchors.fill: parent
            visible: control.iconPath.length > 0
            pathData: control.iconPath
            color: control.iconColor
        }
    }

    background: Rectangle {
        radius: 6
        color: !control.enabled ? (control.checked ? Theme.disabledBackground : "transparent")
             : control.down ? Theme.pressed
             : control.hovered ? Theme.hover
             : control.checked ? Theme.selection : "transparent"
        border.width: control.visualFocus ? 1 : 0
        border.color: Theme.accent
    }

    ToolTip.visible: hovered && toolTipText.length > 0 && !(menu !== null && menu.visible)
    ToolTip.delay: 500
    ToolTip.text: toolTipText
}
