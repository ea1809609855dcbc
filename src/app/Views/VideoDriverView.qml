import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velquist

// The graphics-driver page: the NVIDIA adapter with its driver, whether the
// driver needs replacing, the offered driver with the one-click fix, and the
// progress of the download and of the installation.
Item {
    id: page
    required property string titleKey
    required property VideoDriverViewModel viewModel
    readonly property GpuInfo gpu: viewModel.SelectedGpu
    readonly property DriverItemEntry driver: viewModel.SelectedDriver
    readonly property int revision: Localization.revision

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

    component GpuEntry: ThemedComboBoxEntry {
        id: gpuEntry
        required property GpuInfo item
        text: gpuEntry.item ? gpuEntry.item.Name : ""
    }

    component DriverEntry: ThemedComboBoxEntry {
        id: driverEntry
        required property DriverItemEntry item
        text: driverEntry.item ? driverEntry.item.Name : ""
    }

    // A bar in the "Success" face, or "Danger" after a failed download.
    component StatusBar: ProgressBar {
        id: statusBar
        property bool failed: false
        property string progressText
        readonly property string styleClass: statusBar.failed ? "Danger" : "Success"
        implicitHeight: 28
        from: 0
        to: 100
        background: Rectangle {
            radius: 14
            color: Theme.surfaceLow
            border.color: Theme.border
            border.width: 1
        }
        contentItem: Item {
            clip: true
            Rectangle {
                objectName: "StatusBarFill"
                visible: !statusBar.indeterminate
                width: statusBar.visualPosition * parent.width
                height: parent.height
                radius: 14
                color: statusBar.failed ? Theme.errorColor : Theme.successColor
            }
            Rectangle {
                visible: statusBar.indeterminate
                width: statusBar.availableWidth / 3
                height: parent.height
                radius: 14
                color: statusBar.failed ? Theme.errorColor : Theme.successColor
                XAnimator on x {
                    from: -statusBar.availableWidth / 3
                    to: statusBar.availableWidth
                    duration: 1400
                    loops: Animation.Infinite
                    running: statusBar.indeterminate && statusBar.visible
                }
            }
            Text {
                objectName: "StatusBarText"
                anchors.centerIn: parent
                text: statusBar.progressText
                color: Theme.primaryText
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }
    }

    // A small window scrolls the cards instead of cutting them off.
    ScrollView {
        id: scroller
        objectName: "VideoDriverScroller"
        anchors.fill: parent
        contentWidth: availableWidth
        contentHeight: body.implicitHeight + 32
        // Shown for as long as the page does not fit, not only while scrolling.
        ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded

        ColumnLayout {
            id: body
            objectName: "VideoDriverBody"
            x: 16
            y: 16
            width: scroller.availableWidth - 32
            spacing: 16

            GridLayout {
                Layout.fillWidth: true
                columns: 2
                Text {
                    objectName: "PageViewTitle"
                    Layout.fillWidth: true
                    text: qsTrId("RuntimeEnvironmentAssistant.GraphicsDriver")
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
                objectName: "VideoDriverAdapterCard"
                Layout.fillWidth: true

                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 10

                    Text {
                        Layout.fillWidth: true
                        text: qsTrId("Dashboard.Category.VideoControllers")
                        font.pixelSize: 16
                        font.bold: true
                        color: Theme.primaryText
                    }

                    ThemedComboBox {
                        objectName: "VideoDriverGpuChooser"
                        Layout.fillWidth: true
                        Layout.maximumWidth: 560
                        enabled: !page.viewModel.IsFixing
                        model: page.viewModel.Gpus
                        displayText: currentIndex >= 0 && page.gpu ? page.gpu.Name : qsTrId("Dashboard.Common.Select")
                        Binding on currentIndex {
                            value: {
                                const list = page.viewModel.Gpus;
                                const count = list.count;
                                for (let i = 0; i < count; ++i)
                                    if (list.at(i) === page.gpu)
                                        return i;
                                return -1;
                            }
                        }
                        onActivated: index => page.viewModel.SelectedGpu = page.viewModel.Gpus.at(index) as GpuInfo
                        delegate: GpuEntry {}
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        DetailLine {
                            objectName: "VideoDriverName"
                            label: "Dashboard.Name"
                            value: page.gpu ? page.gpu.Name : "-"
                        }
                        DetailLine {
                            objectName: "VideoDriverAdapterRAM"
                            label: "Dashboard.Field.Gpu.AdapterRAM"
                            value: page.gpu ? Converters.size(page.gpu.AdapterRAM, page.revision) : "-"
                        }
                        DetailLine {
                            objectName: "VideoDriverManufacturer"
                            label: "Dashboard.Manufacturer"
                            value: page.gpu ? page.gpu.Manufacturer : "-"
                        }
                        DetailLine {
                            objectName: "VideoDriverDriverVersion"
                            label: "Dashboard.Field.Gpu.DriverVersion"
                            value: page.gpu ? page.gpu.DriverVersion + " " + " (" + " "
                                              + page.viewModel.ShortVersionOf(page.gpu.DriverVersion) + " " + " )"
                                            : "-"
                        }
                        DetailLine {
                            objectName: "VideoDriverDriverDate"
                            label: "Dashboard.Field.Gpu.DriverDate"
                            value: page.gpu ? page.gpu.DriverDate : "-"
                        }
                        DetailLine {
                            objectName: "VideoDriverResolution"
                            label: "Dashboard.Field.Gpu.Resolution"
                            value: page.gpu ? String(page.gpu.CurrentHorizontalResolution) + " " + " x " + " "
                                              + String(page.gpu.CurrentVerticalResolution) + " " + " / " + " "
                                              + qsTrId("Dashboard.Field.Gpu.RefreshRate") + " " + ": " + " "
                                              + String(page.gpu.CurrentRefreshRate)
                                            : "-"
                        }
                    }
                }
            }

            // Drawn light in every theme.
            Pane {
                objectName: "VideoDriverOkCard"
                Layout.fillWidth: true
                visible: !page.viewModel.NeedStrongUpdate
                padding: 10
                background: Rectangle {
                    color: "#FFE3F6C5"
                    border.color: LightCard.border
                    border.width: 1
                    radius: 6
                }

                Text {
                    objectName: "VideoDriverOkText"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    verticalAlignment: Text.AlignVCenter
                    text: qsTrId("VideoDriver.DriverVersionOk")
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    font.bold: true
                    color: LightCard.text
                }
            }

            Pane {
                id: updateCard
                objectName: "VideoDriverUpdateCard"
                Layout.fillWidth: true
                visible: page.viewModel.NeedStrongUpdate
                padding: 10
                background: Rectangle {
                    color: "#33FF3B30"
                    border.color: Theme.border
                    border.width: 1
                    radius: 6
                }

                Item {
                    id: updateRow
                    // In a narrow card the driver choice goes under the warning
                    // instead of squeezing it into a slim column.
                    readonly property bool stacked: width - driverChoice.implicitWidth - 16 < 320
                    anchors.left: parent.left
                    anchors.right: parent.right
                    implicitHeight: updateRow.stacked ? warningBlock.implicitHeight
                                                      : Math.max(warningBlock.implicitHeight, driverChoice.implicitHeight)

                    ColumnLayout {
                        id: warningBlock
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        spacing: 8
                        Text {
                            id: warningText
                            objectName: "VideoDriverWarning"
                            Layout.fillWidth: true
                            // Wraps before the driver choice beside it.
                            Layout.rightMargin: updateRow.stacked ? 0 : driverChoice.implicitWidth + 16
                            verticalAlignment: Text.AlignVCenter
                            text: page.viewModel.DriverWarningText
                            wrapMode: Text.Wrap
                            font.pixelSize: 13
                            font.bold: true
                            color: "#FFFF3B30"
                        }
                        Item {
                            // Room for the driver choice when it stands under the warning.
                            visible: updateRow.stacked
                            Layout.preferredHeight: driverChoice.implicitHeight
                        }
                        ThemedButton {
                            objectName: "VideoDriverFixButton"
                            Layout.maximumWidth: warningBlock.width
                            text: qsTrId("VideoDriver.OneClickFix")
                            enabled: page.viewModel.FixNowCommand.CanExecute
                            onClicked: page.viewModel.FixNowCommand.Execute()
                        }
                    }

                    RowLayout {
                        id: driverChoice
                        x: updateRow.stacked ? 0 : updateRow.width - width
                        y: updateRow.stacked ? warningText.height + warningBlock.spacing : 0
                        spacing: 0
                        Text {
                            Layout.alignment: Qt.AlignVCenter
                            text: qsTrId("VideoDriver.DriverVersion") + " " + ": "
                            font.pixelSize: 13
                            color: Theme.primaryText
                        }
                        ThemedComboBox {
                            objectName: "VideoDriverDriverChooser"
                            Layout.preferredWidth: 140
                            enabled: !page.viewModel.IsFixing
                            model: page.viewModel.DriverList
                            displayText: currentIndex >= 0 && page.driver ? page.driver.Name
                                                                          : qsTrId("Dashboard.Common.Select")
                            Binding on currentIndex {
                                value: {
                                    const list = page.viewModel.DriverList;
                                    const count = list.count;
                                    for (let i = 0; i < count; ++i)
                                        if (list.at(i) === page.driver)
                                            return i;
                                    return -1;
                                }
                            }
                            onActivated: index => page.viewModel.SelectedDriver
                                         = page.viewModel.DriverList.at(index) as DriverItemEntry
                            delegate: DriverEntry {}
                        }
                    }
                }
            }

            Card {
                objectName: "VideoDriverDownloadCard"
                Layout.fillWidth: true
                visible: page.viewModel.IsDownloading

                StatusBar {
                    id: downloadBar
                    objectName: "VideoDriverDownloadBar"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    value: page.viewModel.DownloadPercent
                    failed: page.viewModel.DownloadHasError
                    progressText: Localization.format(
                        Localization.text("VideoDriver.DownloadFormat", [], page.revision), [null, downloadBar.value])
                }
            }

            Card {
                objectName: "VideoDriverInstallCard"
                Layout.fillWidth: true
                visible: page.viewModel.IsInstalling

                StatusBar {
                    objectName: "VideoDriverInstallBar"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    indeterminate: true
                    failed: page.viewModel.DownloadHasError
                    progressText: qsTrId("VideoDriver.Install")
                }
            }
        }
    }

    LoadingLayer {
        objectName: "VideoDriverLoading"
        visible: page.viewModel.IsLoading
    }
}
