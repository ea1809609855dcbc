import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velquist

// The USB network adapter page: the adapters of the snapshot, and the driver
// of the USB adapter (or of a vendor the user picks) downloaded and set up.
Item {
    id: page
    required property string titleKey
    required property NetworkAdapterViewModel viewModel
    readonly property NetworkAdapterInfo adapter: viewModel.SelectedAdapter
    readonly property NetworkAdapterInfo usbAdapter: viewModel.UsbNetworkAdapter

    // "Label: " + " " + value.
    component DetailLine: Text {
        property string label
        property string value: "-"
        Layout.fillWidth: true
        text: qsTrId(label) + ": " + " " + value
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: Theme.primaryText
    }

    component AdapterEntry: ThemedComboBoxEntry {
        id: entry
        required property NetworkAdapterInfo item
        text: entry.item ? entry.item.Name : ""
    }

    ColumnLayout {
        objectName: "NetworkAdapterBody"
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16

        GridLayout {
            Layout.fillWidth: true
            columns: 2
            Text {
                objectName: "PageViewTitle"
                Layout.fillWidth: true
                text: qsTrId("Dashboard.Category.NetworkAdapter")
                font.pixelSize: 22
                font.bold: true
                color: Theme.primaryText
                elide: Text.ElideRight
            }
            Item {
                Layout.preferredWidth: 0
            }
        }

        Card {
            objectName: "NetworkAdapterCard"
            Layout.fillWidth: true

            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 10

                ThemedComboBox {
                    id: chooser
                    objectName: "NetworkAdapterChooser"
                    Layout.fillWidth: true
                    Layout.maximumWidth: 560
                    enabled: !page.viewModel.IsLoading
                    model: page.viewModel.NetworkAdapterList
                    displayText: currentIndex >= 0 && page.adapter ? page.adapter.Name
                                                                   : qsTrId("Dashboard.Common.Select")
                    Binding on currentIndex {
                        value: {
                            const list = page.viewModel.NetworkAdapterList;
                            const count = list.count;
                            for (let i = 0; i < count; ++i)
                                if (list.at(i) === page.adapter)
                                    return i;
                            return -1;
                        }
                    }
                    onActivated: index => page.viewModel.SelectedAdapter
                                 = page.viewModel.NetworkAdapterList.at(index) as NetworkAdapterInfo
                    delegate: AdapterEntry {}
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    DetailLine {
                        objectName: "NetworkAdapterName"
                        label: "Dashboard.Name"
                        value: page.adapter ? page.adapter.Name : "-"
                    }
                    DetailLine {
                        objectName: "NetworkAdapterDriverVersion"
                        label: "Dashboard.Field.Gpu.DriverVersion"
                        value: page.adapter ? page.adapter.DriverVersion : "-"
                    }
                    DetailLine {
                        objectName: "NetworkAdapterDriverDate"
                        label: "Dashboard.Field.Gpu.DriverDate"
                        value: page.adapter ? page.adapter.DriverDate : "-"
                    }
                }
            }
        }

        // Drawn light in every theme: a translucent red over a white card.
        Pane {
            objectName: "NetworkAdapterNotFound"
            Layout.fillWidth: true
            visible: page.viewModel.ShowNotFound
            padding: 10
            palette.button: LightCard.field
            palette.buttonText: LightCard.text
            palette.windowText: LightCard.text
            background: Rectangle {
                color: LightCard.surface
                border.color: LightCard.border
                border.width: 1
                radius: 6
                Rectangle {
                    anchors.fill: parent
                    radius: 6
                    color: "#33FF3B30"
                }
            }

            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 0

                Text {
                    Layout.fillWidth: true
                    Layout.topMargin: 10
                    Layout.bottomMargin: 10
                    verticalAlignment: Text.AlignVCenter
                    text: qsTrId("NetworkAdapter.NotFoundToSetup")
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    font.bold: true
                    color: LightCard.text
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 0
                    Text {
                        height: axisButton.height
                        verticalAlignment: Text.AlignVCenter
                        text: qsTrId("NetworkAdapter.SelectedToDownload") + ": "
                        font.pixelSize: 13
                        color: LightCard.text
                    }
                    Item {
                        width: 20
                        height: 1
                    }
                    ThemedButton {
                        id: axisButton
                        objectName: "DownloadAXISButton"
                        alwaysLight: true
                        text: "AXIS"
                        enabled: page.viewModel.DownloadAXISCommand.CanExecute
                        onClicked: page.viewModel.DownloadAXISCommand.Execute()
                    }
                    Item {
                        width: 20
                        height: 1
                    }
                    ThemedButton {
                        objectName: "DownloadRealtekButton"
                        alwaysLight: true
                        text: "Realtek"
                        enabled: page.viewModel.DownloadRealtekCommand.CanExecute
                        onClicked: page.viewModel.DownloadRealtekCommand.Execute()
                    }
                }
            }
        }

        Card {
            objectName: "NetworkAdapterConnected"
            Layout.fillWidth: true
            visible: !page.viewModel.ShowNotFound

            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 10

                Text {
                    objectName: "NetworkAdapterConnectedName"
                    Layout.fillWidth: true
                    text: qsTrId("NetworkAdapter.Connected") + ": " + " " + (page.usbAdapter ? page.usbAdapter.Name : "")
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: Theme.primaryText
                }
                ThemedButton {
                    objectName: "DownloadAndSetupButton"
                    text: qsTrId("RuntimeLibrary.Download")
                    enabled: page.viewModel.DownloadAndSetupCommand.CanExecute
                    onClicked: page.viewModel.DownloadAndSetupCommand.Execute()
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }
    }

    LoadingLayer {
        objectName: "NetworkAdapterLoading"
        visible: page.viewModel.IsLoading
    }

    LoadingLayer {
        id: setupLayer
        objectName: "NetworkAdapterSetup"
        visible: page.viewModel.IsSetuping
        showRing: false
        text: ""

        ProgressBar {
            id: bar
            objectName: "NetworkAdapterProgress"
            readonly property bool failed: page.viewModel.DownloadHasError
            readonly property string progressText: Localization.format(
                Localization.text("VideoDriver.DownloadFormat", [], Localization.revision), [null, bar.value])
            Layout.preferredWidth: Math.min(setupLayer.width - 112, 560)
            Layout.preferredHeight: 28
            from: 0
            to: 100
            value: page.viewModel.DownloadPercent
            background: Rectangle {
                radius: 14
                color: Theme.surfaceLow
                border.color: Theme.border
                border.width: 1
            }
            contentItem: Item {
                Rectangle {
                    objectName: "NetworkAdapterProgressFill"
                    width: bar.visualPosition * parent.width
                    height: parent.height
                    radius: 14
                    color: bar.failed ? Theme.errorColor : Theme.successColor
                }
                Text {
                    objectName: "NetworkAdapterProgressText"
                    anchors.centerIn: parent
                    text: bar.progressText
                    color: Theme.primaryText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }
        }
    }
}
