import QtQuick
import QtQuick.Layouts
import Velquist

// The runtime-library page: the five runtime components in a grid, each with
// its installer's Download / Install / Cancel buttons, and the page's fixes.
Item {
    id: page
    required property string titleKey
    required property RuntimeLibraryViewModel viewModel
    required property RuntimeItemGridModel gridModel

    GridLayout {
        objectName: "RuntimeLibraryBody"
        anchors.fill: parent
        anchors.margins: 16
        rowSpacing: 16
        columns: 1

        GridLayout {
            id: header
            Layout.fillWidth: true
            // The buttons go below the title when both do not fit on one line.
            columns: pageTitle.implicitWidth + fixButtons.implicitWidth + columnSpacing <= width ? 2 : 1
            Text {
                id: pageTitle
                objectName: "PageViewTitle"
                Layout.fillWidth: true
                text: qsTrId("RuntimeEnvironmentAssistant.RuntimeLibrary")
                font.pixelSize: 22
                font.bold: true
                color: Theme.primaryText
                elide: Text.ElideRight
            }
            RowLayout {
                id: fixButtons
                spacing: 0
                ThemedButton {
                    objectName: "OneClickFixButton"
                    text: qsTrId("RuntimeLibrary.OneClickFix")
                    enabled: page.viewModel.OneClickFixCommand.CanExecute
                    onClicked: page.viewModel.OneClickFixCommand.Execute()
                }
                ThemedButton {
                    objectName: "ForcedFixButton"
                    Layout.margins: 10
                    text: qsTrId("RuntimeLibrary.ForcedFix")
                    enabled: page.viewModel.ForcedFixCommand.CanExecute
                    onClicked: page.viewModel.ForcedFixCommand.Execute()
                }
                DXRepairButton {
                    viewModel: page.viewModel
                }
            }
        }

        Card {
            objectName: "RuntimeLibraryCard"
            Layout.fillWidth: true
            Layout.fillHeight: true
            padding: 8

            RuntimeGrid {
                anchors.fill: parent
                viewModel: page.viewModel
                gridModel: page.gridModel
            }
        }
    }

    LoadingLayer {
        objectName: "RuntimeLibraryLoading"
        visible: page.viewModel.IsLoading
    }
}
