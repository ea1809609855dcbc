import QtQuick
import QtQuick.Layouts
import Velquist

// The yellow-point page: choose an installed scanner client and switch its
// pair-debug output on or off. Its texts are fixed Chinese texts, not keys.
Item {
    id: page
    required property string titleKey
    required property YellowPointViewModel viewModel

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "PageViewTitle"
                Layout.fillWidth: true
                text: "黄点检"
                font.pixelSize: 22
                font.weight: 700
                color: Theme.primaryText
                elide: Text.ElideRight
            }
        }

        Card {
            objectName: "YellowPointCard"
            Layout.fillWidth: true

            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 10

                Text {
                    objectName: "InstalledClientsLabel"
                    Layout.fillWidth: true
                    text: "已安装客户端"
                    font.pixelSize: 16
                    font.bold: true
                    color: Theme.primaryText
                    elide: Text.ElideRight
                }

                ThemedComboBox {
                    id: clients
                    objectName: "ScannerClientChooser"
                    Layout.fillWidth: true
                    model: page.viewModel.ScannerClientList
                    textRole: "Version"
                    // A Binding, not a plain one: the list's own choice on a
                    // click would otherwise end it.
                    Binding on currentIndex {
                        value: page.viewModel.SelectedClientIndex
                    }
                    displayText: clients.currentIndex >= 0 ? clients.currentText : "选择需要更改的客户端"
                    onActivated: index => page.viewModel.SelectedClientIndex = index
                }

                Row {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 20

                    ThemedButton {
                        objectName: "EnableYellowButton"
                        text: "开启"
                        enabled: page.viewModel.IsBtnEnabled && page.viewModel.EnableYellowCommand.CanExecute
                        onClicked: page.viewModel.EnableYellowCommand.Execute()
                    }
                    ThemedButton {
                        objectName: "DisableYellowButton"
                        text: "关闭"
                        enabled: page.viewModel.IsBtnEnabled && page.viewModel.DisableYellowCommand.CanExecute
                        onClicked: page.viewModel.DisableYellowCommand.Execute()
                    }
                }
            }
        }
    }
}
