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

        // The title and the page's buttons: on one line, the buttons at the
        // right, where both fit; else the buttons under the title, on as many
        // lines as they need.
        Item {
            id: header
            readonly property int gap: 5
            readonly property bool oneLine: pageTitle.implicitWidth + header.gap + fixButtons.oneLineWidth <= width
            Layout.fillWidth: true
            implicitHeight: header.oneLine ? Math.max(pageTitle.height, fixButtons.height)
                                           : pageTitle.height + fixButtons.height
            Text {
                id: pageTitle
                objectName: "PageViewTitle"
                width: header.oneLine ? header.width - header.gap - fixButtons.width : header.width
                y: header.oneLine ? Math.max(0, (fixButtons.height - height) / 2) : 0
                text: qsTrId("RuntimeEnvironmentAssistant.RuntimeLibrary")
                font.pixelSize: 22
                font.bold: true
                color: Theme.primaryText
                elide: Text.ElideRight
            }
            Flow {
                id: fixButtons
                objectName: "RuntimeFixButtons"
                // One line: the three buttons with 10 between them and after the last.
                readonly property real oneLineWidth: oneClickFix.implicitWidth + forcedFix.implicitWidth
                                                     + dxRepair.width + 3 * spacing
                width: header.oneLine ? fixButtons.oneLineWidth : header.width
                x: header.oneLine ? header.width - width : 0
                y: header.oneLine ? 0 : pageTitle.height
                spacing: 10
                topPadding: 10
                bottomPadding: 10
                rightPadding: 10
                ThemedButton {
                    id: oneClickFix
                    objectName: "OneClickFixButton"
                    text: qsTrId("RuntimeLibrary.OneClickFix")
                    enabled: page.viewModel.OneClickFixCommand.CanExecute
                    onClicked: page.viewModel.OneClickFixCommand.Execute()
                }
                ThemedButton {
                    id: forcedFix
                    objectName: "ForcedFixButton"
                    text: qsTrId("RuntimeLibrary.ForcedFix")
                    enabled: page.viewModel.ForcedFixCommand.CanExecute
                    onClicked: page.viewModel.ForcedFixCommand.Execute()
                }
                DXRepairButton {
                    id: dxRepair
                    width: Math.min(200, Math.max(implicitWidth, 160))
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
