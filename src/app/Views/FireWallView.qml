import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velquist

// The firewall: one toggle for all three network profiles, and a loading layer
// over the page while the state is read.
Item {
    id: page
    required property string titleKey
    required property FireWallViewModel viewModel

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16

        GridLayout {
            columns: 2
            Layout.fillWidth: true
            Text {
                objectName: "PageViewTitle"
                Layout.fillWidth: true
                text: qsTrId("FireWall.Title")
                font.pixelSize: 22
                font.weight: 700
                color: Theme.primaryText
                elide: Text.ElideRight
            }
            Item {}
        }

        Card {
            Layout.fillWidth: true

            GridLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                columns: 2
                columnSpacing: 12

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        Layout.fillWidth: true
                        text: qsTrId("FireWall.Title")
                        font.pixelSize: 14
                        font.weight: 600
                        color: Theme.primaryText
                        elide: Text.ElideRight
                    }
                }

                Switch {
                    id: toggle
                    objectName: "FireWallToggle"
                    // The position follows the last read; a click only asks for the switch.
                    checkable: false
                    checked: page.viewModel.IsFirewallEnabled
                    enabled: page.viewModel.ToggleFirewallCommandCanExecute
                    text: toggle.checked ? qsTrId("PowerPlan.On") : qsTrId("PowerPlan.Off")
                    onClicked: page.viewModel.ToggleFirewallCommand()
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }
    }

    Rectangle {
        id: loadingLayer
        objectName: "FireWallLoading"
        anchors.fill: parent
        z: 999
        visible: page.viewModel.IsLoading
        color: "#32000000"
        // Swallows clicks while the state is read.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
        }
        ColumnLayout {
            anchors.centerIn: parent
            spacing: 12
            ProgressRing {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 100
                Layout.preferredHeight: 100
                indeterminate: true
                thickness: 16
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: qsTrId("Dashboard.Loading")
                color: "white"
                font.pixelSize: 24
            }
        }
    }
}
