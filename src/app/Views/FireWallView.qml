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
                    opacity: toggle.enabled ? 1 : 0.5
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
