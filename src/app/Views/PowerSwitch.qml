import QtQuick
import QtQuick.Controls.Basic
import Velquist

// An on/off switch of the power page. It shows its view-model flag (the
// owner binds `on`); a click asks for the other state through `flipped`.
Switch {
    id: toggle
    property bool on: false
    signal flipped(bool wanted)

    checkable: false
    checked: toggle.on
    text: toggle.checked ? qsTrId("PowerPlan.On") : qsTrId("PowerPlan.Off")
    onClicked: toggle.flipped(!toggle.on)
    indicator: Rectangle {
        implicitWidth: 40
        implicitHeight: 20
        x: toggle.leftPadding
        y: toggle.topPadding + (toggle.availableHeight - height) / 2
        radius: 10
        color: toggle.checked ? Theme.accent : "transparent"
        border.width: toggle.checked ? 0 : 1
        border.color: Theme.secondaryText
        Rectangle {
            width: 12
            height: 12
            radius: 6
            y: 4
            x: toggle.checked ? parent.width - width - 4 : 4
            color: toggle.checked ? Theme.accentText : Theme.secondaryText
        }
    }
    contentItem: Text {
        leftPadding: toggle.indicator.width + toggle.spacing
        text: toggle.text
        font.pixelSize: 14
        color: Theme.primaryText
        verticalAlignment: Text.AlignVCenter
    }
}
