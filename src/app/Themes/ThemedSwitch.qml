import QtQuick
import QtQuick.Controls.Basic
import Velquist

// An on/off switch in the theme's colours: an accent track with a light knob
// while on, an outlined track while off, and the theme's disabled colours for
// track, knob and text while it cannot be used.
Switch {
    id: toggle

    readonly property color textColor: toggle.enabled ? Theme.primaryText : Theme.disabledText

    indicator: Rectangle {
        implicitWidth: 40
        implicitHeight: 20
        x: toggle.leftPadding
        y: toggle.topPadding + (toggle.availableHeight - height) / 2
        radius: 10
        color: !toggle.enabled ? Theme.disabledBackground : toggle.checked ? Theme.accent : "transparent"
        border.width: toggle.checked && toggle.enabled ? 0 : 1
        border.color: toggle.enabled ? Theme.secondaryText : Theme.disabledBorder
        Rectangle {
            width: 12
            height: 12
            radius: 6
            y: 4
            x: toggle.checked ? parent.width - width - 4 : 4
            color: !toggle.enabled ? Theme.disabledText : toggle.checked ? Theme.accentText : Theme.secondaryText
        }
    }
    contentItem: Text {
        leftPadding: toggle.indicator.width + toggle.spacing
        text: toggle.text
        font.pixelSize: 14
        color: toggle.textColor
        verticalAlignment: Text.AlignVCenter
    }
}
