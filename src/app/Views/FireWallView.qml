import QtQuick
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

                ThemedSwitch {
                    id: toggle
                    objectName: "FireWallToggle"
                    // The position follows the last read; a click only asks for the switch.
                    checkable: false
                    checked: page.viewModel.IsFirewallEnabled
                    enabled: page.viewModel.ToggleFirewallCommand.CanExecute
                    text: toggle.checked ? qsTrId("PowerPlan.On") : qsTrId("PowerPlan.Off")
                    onClicked: page.viewModel.ToggleFirewallCommand.Execute()
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }
    }

    LoadingLayer {
        objectName: "FireWallLoading"
        visible: page.viewModel.IsLoading
    }
}
