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
        // Shown for as long as the page does not fit, not only while scrolling.
        ScrollBar.vertical: ScrollBar {
            policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        ColumnLayout {
            id: body
            x: 16
            y: 16
            width: scroller.width - 32
            spacing: 16

            // The title and the one-click button: on one line, the button at the
            // right, where both fit; else the button under the title, wrapping
            // only when the page is narrower than its caption.
            Item {
                id: titleRow
                readonly property int gap: 12
                readonly property bool oneLine: pageTitle.implicitWidth + titleRow.gap + oneClick.oneLineWidth <= width
                Layout.fillWidth: true
                implicitHeight: titleRow.oneLine ? Math.max(pageTitle.height, oneClick.height)
                                                 : pageTitle.height + titleRow.gap + oneClick.height
                Text {
                    id: pageTitle
                    objectName: "PageViewTitle"
                    width: titleRow.oneLine ? titleRow.width - titleRow.gap - oneClick.width : titleRow.width
                    y: titleRow.oneLine ? Math.max(0, (oneClick.height - height) / 2) : 0
                    text: qsTrId("PowerPlan.Title")
                    font.pixelSize: 22
                    font.weight: 700
                    color: Theme.primaryText
                    wrapMode: Text.Wrap
                }
                ThemedButton {
                    id: oneClick
                    objectName: "OneClickOptimizationButton"
                    readonly property real oneLineWidth: Math.ceil(oneClickCaption.advanceWidth) + leftPadding + rightPadding + 2
                    width: Math.min(oneLineWidth, titleRow.width)
                    x: titleRow.oneLine ? titleRow.width - width : 0
                    y: titleRow.oneLine ? Math.max(0, (pageTitle.height - height) / 2) : pageTitle.height + titleRow.gap
                    text: qsTrId("PowerPlan.OneClickOptimizationButton")
                    enabled: page.viewModel.OneClickOptimizationCommand.CanExecute
                    onClicked: page.viewModel.OneClickOptimizationCommand.Execute()
                    contentItem: Text {
                        text: oneClick.text
                        font: oneClick.font
                        color: oneClick.textColor
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.Wrap
                    }
                    TextMetrics {
                        id: oneClickCaption
                        font: oneClick.font
                        text: oneClick.text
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
                            enabled: page.viewModel.PowerPlanHighPerformanceClickCommand.CanExecute
                            onFlipped: wanted => {
                                page.viewModel.PowerPlanHighPerformance = wanted;
                                page.viewModel.PowerPlanHighPerformanceClickCommand.Execute();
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
                            enabled: page.viewModel.DisableSleepModeClickCommand.CanExecute
                            onFlipped: wanted => {
                                page.viewModel.DisableSleepMode = wanted;
                                page.viewModel.DisableSleepModeClickCommand.Execute();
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
                            enabled: page.viewModel.DisableHiberbootClickCommand.CanExecute
                            onFlipped: wanted => {
                                page.viewModel.DisableHiberboot = wanted;
                                page.viewModel.DisableHiberbootClickCommand.Execute();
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
                            enabled: page.viewModel.DisableGpuHwSchModeClickCommand.CanExecute
                            onFlipped: wanted => {
                                page.viewModel.DisableGpuHwSchMode = wanted;
                                page.viewModel.DisableGpuHwSchModeClickCommand.Execute();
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
                            enabled: page.viewModel.VirtualMemorySetClickCommand.CanExecute
                            onFlipped: wanted => {
                                page.viewModel.VirtualMemorySet = wanted;
                                page.viewModel.VirtualMemorySetClickCommand.Execute();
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

    LoadingLayer {
        objectName: "PowerLoading"
        visible: page.viewModel.IsLoading
    }
}
