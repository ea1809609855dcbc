import QtQuick
import QtQuick.Layouts
import Velquist

// The colour-menu restore: pick the scanner's database, see whether its colour
// menu needs restoring, and restore it. A busy layer covers the page while the
// database is inspected or restored.
Item {
    id: page
    required property string titleKey
    required property ColorMenuRestoreViewModel viewModel

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 16

        Text {
            objectName: "PageViewTitle"
            Layout.fillWidth: true
            text: qsTrId("ColorMenuRestore.Title")
            font.pixelSize: 22
            font.weight: 700
            color: Theme.primaryText
            elide: Text.ElideRight
        }

        Card {
            objectName: "ColorMenuRestoreCard"
            Layout.fillWidth: true

            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 12

                Text {
                    objectName: "DatabaseFileLabel"
                    Layout.fillWidth: true
                    text: qsTrId("ColorMenuRestore.DatabaseFile")
                    font.pixelSize: 16
                    font.bold: true
                    color: Theme.primaryText
                    elide: Text.ElideRight
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    ThemedTextField {
                        objectName: "DatabasePathBox"
                        Layout.fillWidth: true
                        readOnly: true
                        selectByMouse: true
                        text: page.viewModel.DatabasePath
                        placeholderText: qsTrId("ColorMenuRestore.NoFileSelected")
                    }
                    ThemedButton {
                        objectName: "BrowseButton"
                        Layout.minimumWidth: 88
                        text: qsTrId("ColorMenuRestore.Browse")
                        enabled: page.viewModel.BrowseDatabaseCommand.CanExecute
                        onClicked: page.viewModel.BrowseDatabaseCommand.Execute()
                    }
                }

                SecondaryText {
                    objectName: "StatusLine"
                    Layout.fillWidth: true
                    text: page.viewModel.StatusMessage
                    wrapMode: Text.Wrap
                }

                ThemedButton {
                    objectName: "RestoreButton"
                    Layout.alignment: Qt.AlignRight
                    Layout.minimumWidth: 120
                    text: qsTrId("ColorMenuRestore.Restore")
                    enabled: page.viewModel.RestoreCommand.CanExecute
                    onClicked: page.viewModel.RestoreCommand.Execute()
                }
            }
        }
    }

    LoadingLayer {
        objectName: "ColorMenuRestoreBusy"
        visible: page.viewModel.IsBusy
        text: ""
        ringSize: 88
        ringThickness: 14
        ring.objectName: "ColorMenuRestoreRing"
    }
}
