import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velquist

// The DirectX repair button: its text while idle, the download's percentage
// while the archive downloads, a running bar while it extracts and the tool runs.
ThemedButton {
    id: button
    required property RuntimeLibraryViewModel viewModel
    readonly property bool downloading: button.viewModel.IsDXRepairDownloading
    readonly property bool installing: button.viewModel.IsDXRepairInstalling

    objectName: "DXRepairButton"
    Layout.rightMargin: 10
    Layout.maximumWidth: 200
    Layout.preferredWidth: Math.min(200, Math.max(implicitWidth, 160))
    enabled: button.viewModel.IsDXRepairBtnEnable && button.viewModel.ClickDXRepairCommand.CanExecute
    onClicked: button.viewModel.ClickDXRepairCommand.Execute()

    contentItem: Item {
        implicitWidth: 120
        implicitHeight: 20
        Text {
            objectName: "DXRepairText"
            anchors.centerIn: parent
            visible: button.viewModel.IsDXRepairBtnEnable
            text: "DirectX Repair"
            font: button.font
            color: button.textColor
        }
        ProgressBar {
            objectName: "DXRepairDownloadBar"
            anchors.fill: parent
            visible: button.downloading
            from: 0
            to: 100
            value: button.viewModel.DXRepairDownloadProgress
            Text {
                objectName: "DXRepairDownloadText"
                anchors.centerIn: parent
                text: Localization.format(Localization.text("RuntimeLibrary.DownloadFormat", [], Localization.revision),
                                          [null, button.viewModel.DXRepairDownloadProgress])
                font.pixelSize: 12
                color: button.textColor
            }
        }
        ProgressBar {
            objectName: "DXRepairInstallBar"
            anchors.fill: parent
            visible: button.installing && !button.downloading
            from: 0
            to: 100
            indeterminate: true
            Text {
                anchors.centerIn: parent
                text: Localization.text("RuntimeLibrary.Installing", [], Localization.revision)
                font.pixelSize: 12
                color: button.textColor
            }
        }
    }
}
