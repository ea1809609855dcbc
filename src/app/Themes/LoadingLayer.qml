import QtQuick
import QtQuick.Layouts
import Velquist

// The layer a page, or the About window, lays over itself while it waits or
// works. It dims what lies below, shows the progress ring (turning, or with
// its percentage) and a text on a plate in the theme's colours, and takes
// every input meant for what lies below: pointer buttons, wheel, hover and the
// keyboard. Its owner binds `visible` to its loading or busy flag; what it
// places inside goes on the plate under the text.
FocusScope {
    id: layer
    // The text under the ring; an empty text shows none.
    property string text: qsTrId("Dashboard.Loading")
    property bool showRing: true
    property bool indeterminate: true
    property real value: 0
    property real ringSize: 100
    property real ringThickness: 16
    property alias ring: ring
    default property alias content: column.data

    anchors.fill: parent
    z: 999
    visible: false

    // Whether item lies in what this layer covers (and not on the layer).
    function covers(item: Item): bool {
        if (layer.parent === null)
            return false;
        for (let at = item; at !== null; at = at.parent) {
            if (at === layer)
                return false;
            if (at === layer.parent)
                return true;
        }
        return false;
    }

    // The keyboard leaves what lies below while the layer shows.
    function takeFocusFromBelow() {
        const window = layer.Window.window;
        if (layer.visible && window !== null && window.activeFocusItem !== null && layer.covers(window.activeFocusItem))
            layer.forceActiveFocus();
    }

    onVisibleChanged: layer.takeFocusFromBelow()
    Component.onCompleted: layer.takeFocusFromBelow()
    Connections {
        target: layer.visible ? layer.Window.window : null
        function onActiveFocusItemChanged() { layer.takeFocusFromBelow(); }
    }
    Keys.onPressed: event => event.accepted = true
    Keys.onReleased: event => event.accepted = true

    Rectangle {
        anchors.fill: parent
        color: "#32000000"
    }

    MouseArea {
        objectName: "LoadingInputBlocker"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        preventStealing: true
        onWheel: wheel => wheel.accepted = true
        onPressed: layer.forceActiveFocus()
    }

    Rectangle {
        objectName: "LoadingPlate"
        anchors.centerIn: parent
        width: Math.min(column.implicitWidth + 48, layer.width - 16)
        height: column.implicitHeight + 48
        radius: 12
        color: Theme.surface
        border.color: Theme.border
        border.width: 1

        ColumnLayout {
            id: column
            anchors.centerIn: parent
            width: Math.min(implicitWidth, layer.width - 64)
            spacing: 12

            ProgressRing {
                id: ring
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: layer.ringSize
                Layout.preferredHeight: layer.ringSize
                visible: layer.showRing
                indeterminate: layer.indeterminate
                value: layer.value
                thickness: layer.ringThickness
            }
            Text {
                objectName: "LoadingText"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: Math.max(0, layer.width - 64)
                visible: layer.text.length > 0
                text: layer.text
                color: Theme.primaryText
                font.pixelSize: 24
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }
    }
}
