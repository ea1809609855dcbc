import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velquist

// The power page: the High performance plan, sleep, Fast Startup and GPU
// scheduling, the page-file size, the one-click optimisation, and a loading
// layer while the start-up read runs.
Item {
    id: page
    required property string titleKey
    required property PowerViewModel viewModel

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: body
            x: 16
            y: 16
            width: scroller.width - 32
            spacing: 16

            GridLayout {
                columns: 2
                columnSpacing: 12
                Layout.fillWidth: true
                Text {
                    objectName: "PageViewTitle"
                    Layout.fillWidth: true
                    text: qsTrId("PowerPlan.Title")
                    font.pixelSize: 22
                    font.weight: 700
                    color: Theme.primaryText
                    wrapMode: Text.Wrap
                }
                Button {
                    id: oneClick
                    objectName: "OneClickOptimizationButton"
                    Layout.maximumWidth: Math.max(200, body.width / 2)
                    text: qsTrId("PowerPlan.OneClickOptimizationButton")
                    onClicked: page.viewModel.OneClickOptimizationCommand()
                    contentItem: Text {
                        text: oneClick.text
                        font: oneClick.font
                        color: Theme.primaryText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.Wrap
                    }
                }
            }

            Card {
                Layout.fillWidth: true
                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 12
                    Text {
                        Layout.fillWidth: true
                        text: qsTrId("PowerPlan.Power")
                        font.pixelSize: 16
                        font.weight: 700
                        color: Theme.primaryText
                    }
                    GridLayout {
                        Layout.fillWidth: true
                        columns: 2
                        rowSpacing: 10
                        columnSpacing: 12

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                Layout.fillWidth: true
                                text: qsTrId("PowerPlan.HighPerformance.Name")
                                font.pixelSize: 14
                                font.weight: 600
                                color: Theme.primaryText
                                wrapMode: Text.Wrap
                            }
                            Text {
                                Layout.fillWidth: true
                                text: qsTrId("PowerPlan.HighPerformance.Desc")
                                font.pixelSize: 13
                                opacity: 0.75
                                color: Theme.primaryText
                                wrapMode: Text.Wrap
                            }
                        }
                        PowerSwitch {
                            objectName: "HighPerformanceSwitch"
                            on: page.viewModel.PowerPlanHighPerformance
                            onFlipped: wanted => {
                                page.viewModel.PowerPlanHighPerformance = wanted;
                                page.viewModel.PowerPlanHighPerformanceClickCommand();
                            }
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                Layout.fillWidth: true
                                text: qsTrId("PowerPlan.DisableSleep.Name")
                                font.pixelSize: 14
                                font.weight: 600
                                color: Theme.primaryText
                                wrapMode: Text.Wrap
                            }
                            Text {
                                Layout.fillWidth: true
                                text: qsTrId("PowerPlan.DisableSleep.Desc")
                                font.pixelSize: 13
                                opacity: 0.75
                                color: Theme.primaryText
                                wrapMode: Text.Wrap
                            }
                        }
                        PowerSwitch {
                            objectName: "DisableSleepSwitch"
                            on: page.viewModel.DisableSleepMode
                            onFlipped: wanted => {
                                page.viewModel.DisableSleepMode = wanted;
                                page.viewModel.DisableSleepModeClickCommand();
                            }
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                Layout.fillWidth: true
                                text: qsTrId("PowerPlan.DisableFastStartup.Name")
                                font.pixelSize: 14
                                font.weight: 600
                                color: Theme.primaryText
                                wrapMode: Text.Wrap
                            }
                            Text {
                                Layout.fillWidth: true
                                text: qsTrId("PowerPlan.DisableFastStartup.Desc")
                                font.pixelSize: 13
                                opacity: 0.75
                                color: Theme.primaryText
                                wrapMode: Text.Wrap
                            }
                        }
                        PowerSwitch {
                            objectName: "DisableFastStartupSwitch"
                            on: page.viewModel.DisableHiberboot
                            onFlipped: wanted => {
                                page.viewModel.DisableHiberboot = wanted;
                                page.viewModel.DisableHiberbootClickCommand();
                            }
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                Layout.fillWidth: true
                                text: qsTrId("PowerPlan.DisableGPUScheduling.Name")
                                font.pixelSize: 14
                                font.weight: 600
                                color: Theme.primaryText
                                wrapMode: Text.Wrap
                            }
                            Text {
                                Layout.fillWidth: true
                                text: qsTrId("PowerPlan.DisableGPUScheduling.Desc")
                                font.pixelSize: 13
                                opacity: 0.75
                                color: Theme.primaryText
                                wrapMode: Text.Wrap
                            }
                        }
                        PowerSwitch {
                            objectName: "DisableGpuSchedulingSwitch"
                            on: page.viewModel.DisableGpuHwSchMode
                            onFlipped: wanted => {
                                page.viewModel.DisableGpuHwSchMode = wanted;
                                page.viewModel.DisableGpuHwSchModeClickCommand();
                            }
                        }
                    }
                }
            }

            Card {
                Layout.fillWidth: true
                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 12
                    GridLayout {
                        Layout.fillWidth: true
                        columns: 2
                        columnSpacing: 12
                        Text {
                            Layout.fillWidth: true
                            text: qsTrId("PowerPlan.VirtualMemory")
                            font.pixelSize: 16
                            font.weight: 700
                            color: Theme.primaryText
                        }
                        PowerSwitch {
                            objectName: "VirtualMemorySwitch"
                            on: page.viewModel.VirtualMemorySet
                            onFlipped: wanted => {
                                page.viewModel.VirtualMemorySet = wanted;
                                page.viewModel.VirtualMemorySetClickCommand();
                            }
                        }
                    }
                    GridLayout {
                        Layout.fillWidth: true
                        columns: 2
                        rowSpacing: 10
                        columnSpacing: 12

                        ColumnLayout {
                            Layout.columnSpan: 2
                            Layout.fillWidth: true
                            spacing: 4
                            Text {
                                Layout.fillWidth: true
                                text: qsTrId("PowerPlan.VirtualMemoryDesc")
                                font.pixelSize: 13
                                opacity: 0.75
                                color: Theme.primaryText
                                wrapMode: Text.Wrap
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            spacing: 6
                            Text {
                                Layout.fillWidth: true
                                text: qsTrId("PowerPlan.RecommendedInitialSize")
                                font.pixelSize: 14
                                font.weight: 600
                                color: Theme.primaryText
                                wrapMode: Text.Wrap
                            }
                            PowerSizeField {
                                objectName: "InitialSizeBox"
                                Layout.fillWidth: true
                                shownText: page.viewModel.SizeText(page.viewModel.RecommendVirtualMemoryInitialSize, Localization.revision)
                                onEdited: text => page.viewModel.SetRecommendVirtualMemoryInitialSizeText(text)
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            spacing: 6
                            Text {
                                Layout.fillWidth: true
                                text: qsTrId("PowerPlan.RecommendedMaximumSize")
                                font.pixelSize: 14
                                font.weight: 600
                                color: Theme.primaryText
                                wrapMode: Text.Wrap
                            }
                            PowerSizeField {
                                objectName: "MaximumSizeBox"
                                Layout.fillWidth: true
                                shownText: page.viewModel.SizeText(page.viewModel.RecommendVirtualMemoryMaximumSize, Localization.revision)
                                onEdited: text => page.viewModel.SetRecommendVirtualMemoryMaximumSizeText(text)
                            }
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: loadingLayer
        objectName: "PowerLoading"
        anchors.fill: parent
        z: 999
        visible: page.viewModel.IsLoading
        color: "#32000000"
        // Takes the pointer input while the start-up read runs.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: wheel => wheel.accepted = true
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
