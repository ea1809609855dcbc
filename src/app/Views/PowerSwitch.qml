import QtQuick
import Velquist

// An on/off switch of the power page. It shows its view-model flag (the
// owner binds `on`); a click asks for the other state through `flipped`.
ThemedSwitch {
    id: toggle
    property bool on: false
    signal flipped(bool wanted)

    checkable: false
    checked: toggle.on
    text: toggle.checked ? qsTrId("PowerPlan.On") : qsTrId("PowerPlan.Off")
    onClicked: toggle.flipped(!toggle.on)
}
