import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velquist

// The buttons of one runtime row (Download or Install, and Cancel while the
// row is busy) over its download's 6-px progress bar.
Item {
    id: cell
    required property RuntimeLibraryViewModel viewModel
    required property RuntimeCheckItemModel row

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 5
        spacing: 0

        RowLayout {
            Layout.preferredHeight: 60
            Layout.alignment: Qt.AlignHCenter
            spacing: 0
            ThemedButton {
                objectName: "RuntimeDownloadButton"
                Layout.leftMargin: 5
                Layout.rightMargin: 5
                visible: cell.row !== null && cell.row.RequiredDownload
                enabled: cell.row !== null && !cell.row.IsBusy && cell.viewModel !== null && cell.viewModel.DownloadItemCommand.CanExecute
                text: qsTrId("RuntimeLibrary.Download")
                onClicked: if (cell.viewModel) cell.viewModel.DownloadItemCommand.Execute(cell.row)
            }
            ThemedButton {
                objectName: "RuntimeInstallButton"
                Layout.leftMargin: 5
                Layout.rightMargin: 5
                visible: cell.row !== null && !cell.row.RequiredDownload
                enabled: cell.row !== null && cell.row.CanInstall && cell.viewModel !== null && cell.viewModel.InstallItemCommand.CanExecute
                text: qsTrId("RuntimeLibrary.Install")
                onClicked: if (cell.viewModel) cell.viewModel.InstallItemCommand.Execute(cell.row)
            }
            ThemedButton {
                objectName: "RuntimeCancelButton"
                Layout.leftMargin: 5
                Layout.rightMargin: 5
                visible: cell.row !== null && cell.row.IsBusy
                text: qsTrId("RuntimeLibrary.Cancel")
                onClicked: if (cell.viewModel) cell.viewModel.CancelCurrentCommand.Execute(cell.row)
            }
        }
        ProgressBar {
            id: bar
            objectName: "RuntimeDownloadProgress"
            Layout.fillWidth: true
            Layout.preferredHeight: 6
            visible: cell.row !== null && cell.row.IsDownloading
            from: 0
            to: 100
            value: cell.row ? cell.row.Progress : 0
            background: Rectangle {
                radius: 3
                color: Theme.border
            }
            contentItem: Item {
                Rectangle {
                    width: bar.visualPosition * parent.width
                    height: parent.height
                    radius: 3
                    color: Theme.successColor
                }
            }
        }
    }
}
