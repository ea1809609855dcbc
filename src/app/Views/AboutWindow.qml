import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velquist

// The About dialog: the program's name and version, and the update check.
ApplicationWindow {
    id: window
    objectName: "AboutWindow"
    required property AboutWindowViewModel viewModel
    required property string version

    title: qsTrId("About.Title")
    flags: Qt.Dialog
    width: 520
    height: 320
    minimumWidth: 520
    minimumHeight: 320
    maximumWidth: 520
    maximumHeight: 320
    color: Theme.background

    palette.window: Theme.background
    palette.windowText: Theme.primaryText
    palette.base: Theme.surface
    palette.text: Theme.primaryText
    palette.button: Theme.surfaceLow
    palette.buttonText: Theme.primaryText
    palette.highlight: Theme.accent
    palette.highlightedText: Theme.accentText
    palette.toolTipBase: Theme.surface
    palette.toolTipText: Theme.primaryText

    GridLayout {
        anchors.fill: parent
        anchors.margins: 16
        columns: 1
        rowSpacing: 0

        ColumnLayout {
            Layout.row: 0
            Layout.fillWidth: true
            spacing: 6

            Text {
                objectName: "AboutAppName"
                text: qsTrId("MainView.AppName")
                color: Theme.primaryText
                font.pixelSize: 22
                font.weight: Font.DemiBold
            }
            SelectableText {
                objectName: "AboutVersion"
                text: qsTrId("About.CurrentVersion") + ": " + window.version
            }
        }

        Card {
            objectName: "AboutUpdateCard"
            Layout.row: 1
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 16
            padding: 16
            background: Rectangle {
                color: Theme.surface
                border.color: Theme.border
                border.width: 1
                radius: 12
            }

            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 10

                HeadingText {
                    text: qsTrId("About.Update")
                }
                RowLayout {
                    spacing: 10

                    ThemedButton {
                        objectName: "CheckUpdateButton"
                        text: qsTrId("About.CheckUpdate")
                        enabled: window.viewModel.CheckUpdateCommand.CanExecute
                        onClicked: window.viewModel.CheckUpdateCommand.Execute()
                    }
                }
            }
        }
    }

    // The busy layer: over everything while the installer downloads and is
    // handed over; it takes the pointer so nothing below can be used.
    LoadingLayer {
        objectName: "AboutBusyOverlay"
        visible: window.viewModel.IsBusy
        text: qsTrId("About.Updating")
        indeterminate: false
        value: window.viewModel.Progress
        ring.objectName: "AboutProgressRing"
    }
}
