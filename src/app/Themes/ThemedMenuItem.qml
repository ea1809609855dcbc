import QtQuick
import QtQuick.Controls.Basic
import Velquist

// A menu entry in the theme's colours: its text, the tick of a checked entry,
// the arrow of an entry with a sub-menu, and the theme's disabled text colour
// while it cannot be used. The entry under the arrow keys or the pointer (or
// pressed) is drawn on the accent in the accent's text colour, tick and arrow
// included, as a drop-down's row is: it stands at least 3:1 on the menu in
// every theme variant.
MenuItem {
    id: control
    hoverEnabled: true
    padding: 6
    leftPadding: 10
    rightPadding: 10
    spacing: 8

    readonly property bool marked: control.enabled && (control.highlighted || control.down)
    readonly property color textColor: !control.enabled ? Theme.disabledText : control.marked ? Theme.accentText : Theme.primaryText

    contentItem: Text {
        leftPadding: control.checkable ? control.indicator.width + control.spacing : 0
        rightPadding: control.subMenu !== null ? control.arrow.width + control.spacing : 0
        text: control.text
        font: control.font
        color: control.textColor
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }

    // A check mark (Material "check") on a 24 x 24 grid.
    indicator: PathIcon {
        objectName: "MenuItemCheck"
        implicitWidth: 16
        implicitHeight: 16
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        visible: control.checkable && control.checked
        pathData: "M9 16.17L4.83 12l-1.42 1.41L9 19 21 7l-1.41-1.41z"
        color: !control.enabled ? Theme.disabledText : control.marked ? Theme.accentText : Theme.accent
    }

    // A chevron to the right (Material "chevron_right").
    arrow: PathIcon {
        implicitWidth: 16
        implicitHeight: 16
        x: control.width - width - control.rightPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        visible: control.subMenu !== null
        pathData: "M10 6L8.59 7.41 13.17 12l-4.58 4.59L10 18l6-6z"
        color: control.textColor
    }

    background: Rectangle {
        objectName: "MenuItemBackground"
        implicitWidth: 200
        implicitHeight: 32
        radius: 4
        color: control.marked ? Theme.accent : "transparent"
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: control.marked && control.down ? Theme.pressed : "transparent"
        }
    }
}
