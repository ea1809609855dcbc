import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velquist

// The first page: this PC's inventory in nine cards, seven of them coloured by
// how the PC meets the scanner software's requirements.
Item {
    id: page
    required property string titleKey
    required property DashboardViewModel viewModel
    readonly property HardwareInfoSnapshot snapshot: viewModel.Snapshot
    readonly property int revision: Localization.revision

    // The records the cards show.
    readonly property OperatingSystemInfo os: snapshot ? snapshot.OS : null
    readonly property MemoryInfo memory: snapshot ? snapshot.Memory : null
    readonly property ComputerSystemInfo computerSystem: viewModel.SelectedComputerSystem
    readonly property CpuInfo cpu: viewModel.SelectedCpu
    readonly property GpuInfo gpu: viewModel.SelectedGpu
    readonly property VolumeInfo volume: viewModel.SelectedVolume
    readonly property NetworkAdapterInfo adapter: viewModel.SelectedNetWorkAdapter
    readonly property BatteryInfo battery: viewModel.SelectedBattery

    // A field line of one or two runs. A run is "L: " + " " + V, or with
    // spaced "L " + ": " + " " + V; a second run follows after " " + " / " + " ".
    component FieldLine: Text {
        id: line
        objectName: "DashboardField"
        property string label
        property string value: "-"
        property bool spaced: false
        property string secondLabel: ""
        property string secondValue: "-"
        property bool secondSpaced: true

        function run(key: string, text: string, withSpace: bool): string {
            return (withSpace ? qsTrId(key) + " " + ": " : qsTrId(key) + ": ") + " " + text
        }

        text: line.secondLabel.length === 0
              ? line.run(line.label, line.value, line.spaced)
              : line.run(line.label, line.value, line.spaced) + " " + " / " + " "
                + line.run(line.secondLabel, line.secondValue, line.secondSpaced)
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: LightCard.text
    }

    component StatusCard: Rectangle {
        id: card
        property string headerKey
        property int status: 0
        property bool rated: true
        property bool hasData: true
        property string tipParameter: ""
        property bool minimumWidth: true
        property int spacing: 10
        default property alias content: body.data
        readonly property string tip: !card.rated ? ""
                                    : (card.hasData ? Converters.statusTip(card.status, card.tipParameter, Localization.revision)
                                                    : qsTrId("Dashboard.Empty"))
        // Never wider than the row it stands in: long texts wrap inside the card.
        readonly property real available: parent ? parent.width : 400
        width: Math.min(available, minimumWidth ? Math.max(400, body.implicitWidth + 32) : body.implicitWidth + 32)
        implicitHeight: body.implicitHeight + 32
        radius: 8
        color: !card.rated ? "#FFE3F6C5" : (card.hasData ? Converters.statusColor(card.status) : LightCard.surface)
        border.color: LightCard.border
        border.width: 1

        HoverHandler { id: hover }
        ToolTip.visible: hover.hovered && card.tip.length > 0
        ToolTip.text: card.tip
        ToolTip.delay: 400

        ColumnLayout {
            id: body
            anchors.fill: parent
            anchors.margins: 16
            spacing: card.spacing
            Text {
                objectName: "DashboardCardHeader"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: qsTrId(card.headerKey)
                font.pixelSize: 16
                font.bold: true
                color: LightCard.text
            }
        }
    }

    // A drop-down of a snapshot's records. Each use says what the chosen
    // record shows (selectedText) and what a record shows in the list (its
    // delegate, a ThemedComboBoxEntry).
    component Chooser: ThemedComboBox {
        id: chooser
        objectName: "DashboardChooser"
        property ObjectListModel list: null
        property QtObject selected: null
        property string selectedText: ""
        signal chosen(QtObject record)

        function indexOf(record: QtObject): int {
            if (chooser.list === null || record === null)
                return -1
            for (let i = 0; i < chooser.list.count; ++i)
                if (chooser.list.at(i) === record)
                    return i
            return -1
        }

        // Scrolls the page so that the whole field shows, a little room
        // around it, in the nearest scrolling ancestor.
        function keepInView() {
            for (let at = chooser.parent; at !== null; at = at.parent) {
                const view = at as Flickable
                if (view === null)
                    continue
                const top = chooser.mapToItem(view.contentItem, 0, 0).y - 16
                const bottom = top + chooser.height + 32
                if (top < view.contentY)
                    view.contentY = Math.max(0, top)
                else if (bottom > view.contentY + view.height)
                    view.contentY = Math.max(0, Math.min(bottom, view.contentHeight) - view.height)
                return
            }
        }

        Layout.fillWidth: true
        implicitHeight: 32
        model: chooser.list
        // The placeholder also stands for a chosen record with nothing to show
        // (a PC whose firmware names no computer system).
        displayText: chooser.currentIndex >= 0 && chooser.selectedText.length > 0 ? chooser.selectedText
                                                                                 : qsTrId("Dashboard.Common.Select")
        Binding on currentIndex {
            value: chooser.list ? (chooser.list.count, chooser.indexOf(chooser.selected)) : -1
        }
        onActivated: index => chooser.chosen(chooser.list.at(index))
        // Reached with Tab or Shift+Tab, or opened (Space) after the page was
        // scrolled away, a chooser outside the part of the page that shows
        // comes into view first, so that its list opens beside it. The focus
        // handed back by its window or a closed popup leaves the page where
        // the user scrolled it.
        onActiveFocusChanged: {
            if (chooser.activeFocus && (chooser.focusReason === Qt.TabFocusReason || chooser.focusReason === Qt.BacktabFocusReason))
                chooser.keepInView()
        }
        onDownChanged: if (chooser.down) chooser.keepInView()
        contentItem: Text {
            leftPadding: 10
            text: chooser.displayText
            color: LightCard.text
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            font.pixelSize: 13
        }
        // The keyboard focus shows as on the other drop-downs, a wider edge in
        // the accent, darkened so that it stands out on the light card.
        background: Rectangle {
            color: LightCard.field
            border.color: chooser.visualFocus ? LightCard.focusEdge : LightCard.fieldBorder
            border.width: chooser.visualFocus ? 2 : 1
            radius: 4
        }
    }

    ScrollView {
        id: scroller
        objectName: "DashboardScroller"
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        // Shown for as long as the cards do not fit, not only while scrolling.
        ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 16

            Text {
                objectName: "PageViewTitle"
                Layout.topMargin: 16
                Layout.leftMargin: 16
                text: qsTrId("Dashboard.Title")
                font.pixelSize: 22
                font.weight: 700
                color: Theme.primaryText
            }

            Flow {
                id: cards
                objectName: "DashboardCards"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                spacing: 16
                // Centred: the rows are as wide as the 400-wide cards that fit in
                // the full width (measuring the placed cards instead would
                // settle on one narrow column).
                readonly property int perRow: Math.max(1, Math.floor((width + spacing) / (400 + spacing)))
                readonly property real rowWidth: Math.min(visibleChildren.length, perRow) * (400 + spacing) - spacing
                leftPadding: Math.max(0, (width - rowWidth) / 2)

                StatusCard {
                    objectName: "CardOperatingSystem"
                    headerKey: "Dashboard.Category.OperatingSystem"
                    status: page.viewModel.OsRequirementsStatus
                    hasData: page.viewModel.OsHasData
                    spacing: 8
                    FieldLine {
                        label: "Dashboard.Category.OperatingSystemName"
                        spaced: true
                        value: page.os ? page.os.Name : "-"
                    }
                    FieldLine {
                        label: "Dashboard.Category.OperatingSystemVersion"
                        spaced: true
                        value: page.os ? page.os.Version : "-"
                    }
                }
                StatusCard {
                    objectName: "CardComputerSystem"
                    headerKey: "Dashboard.Category.ComputerSystem"
                    rated: false
                    Chooser {
                        list: page.snapshot ? page.snapshot.ComputerSystems : null
                        selected: page.computerSystem
                        selectedText: page.computerSystem ? page.computerSystem.Name : ""
                        onChosen: record => page.viewModel.SelectedComputerSystem = record as ComputerSystemInfo
                        delegate: ThemedComboBoxEntry {
                            required property ComputerSystemInfo item
                            text: item.Name
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        FieldLine {
                            label: "Dashboard.Field.ComputerSystem.Vendor"
                            value: page.computerSystem ? page.computerSystem.Vendor : "-"
                        }
                        FieldLine {
                            label: "Dashboard.Name"
                            value: page.computerSystem ? page.computerSystem.Name : "-"
                        }
                        FieldLine {
                            label: "Dashboard.Field.ComputerSystem.SKU"
                            value: page.computerSystem ? page.computerSystem.SKUNumber : "-"
                        }
                        FieldLine {
                            label: "Dashboard.Field.ComputerSystem.UUID"
                            value: page.computerSystem ? page.computerSystem.UUID : "-"
                        }
                    }
                }
                StatusCard {
                    objectName: "CardMemory"
                    headerKey: "Dashboard.Category.MemoryStatus"
                    status: page.viewModel.MemoryRequirementsStatus
                    hasData: page.viewModel.MemoryHasData
                    spacing: 8
                    FieldLine {
                        label: "Dashboard.Field.Memory.TotalPhysical"
                        spaced: true
                        value: page.memory ? Converters.size(page.memory.TotalPhysical, page.revision) : "-"
                    }
                    FieldLine {
                        label: "Dashboard.Field.Memory.AvailablePhysical"
                        spaced: true
                        value: page.memory ? Converters.size(page.memory.AvailablePhysical, page.revision) : "-"
                    }
                }
                StatusCard {
                    objectName: "CardCpu"
                    headerKey: "Dashboard.Category.CPU"
                    status: page.viewModel.CpuRequirementsStatus
                    hasData: page.viewModel.CpuHasData
                    Chooser {
                        list: page.snapshot ? page.snapshot.Cpus : null
                        selected: page.cpu
                        selectedText: page.cpu ? page.cpu.Name : ""
                        onChosen: record => page.viewModel.SelectedCpu = record as CpuInfo
                        delegate: ThemedComboBoxEntry {
                            required property CpuInfo item
                            text: item.Name
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        FieldLine {
                            label: "Dashboard.Name"
                            value: page.cpu ? page.cpu.Name : "-"
                        }
                        FieldLine {
                            label: "Dashboard.Manufacturer"
                            value: page.cpu ? page.cpu.Manufacturer : "-"
                        }
                        FieldLine {
                            label: "Dashboard.Field.Cpu.Cores"
                            value: page.cpu ? String(page.cpu.NumberOfCores) : "-"
                            secondLabel: "Dashboard.Field.Cpu.LogicalProcessors"
                            secondValue: page.cpu ? String(page.cpu.NumberOfLogicalProcessors) : "-"
                        }
                        FieldLine {
                            label: "Dashboard.Field.Cpu.ClockMHz"
                            value: page.cpu ? String(page.cpu.CurrentClockSpeed) : "-"
                            secondLabel: "Dashboard.Field.Cpu.MaxClockMHz"
                            secondValue: page.cpu ? String(page.cpu.MaxClockSpeed) : "-"
                        }
                        FieldLine {
                            label: "Dashboard.Field.Cpu.ProcessorTime"
                            value: page.cpu ? String(page.cpu.PercentProcessorTime) : "-"
                        }
                    }
                }
                StatusCard {
                    objectName: "CardGpu"
                    headerKey: "Dashboard.Category.VideoControllers"
                    status: page.viewModel.GpuRequirementsStatus
                    hasData: page.viewModel.GpuHasData
                    Chooser {
                        list: page.snapshot ? page.snapshot.Gpus : null
                        selected: page.gpu
                        selectedText: page.gpu ? page.gpu.Name : ""
                        onChosen: record => page.viewModel.SelectedGpu = record as GpuInfo
                        delegate: ThemedComboBoxEntry {
                            required property GpuInfo item
                            text: item.Name
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        FieldLine {
                            label: "Dashboard.Name"
                            value: page.gpu ? page.gpu.Name : "-"
                        }
                        FieldLine {
                            label: "Dashboard.Field.Gpu.AdapterRAM"
                            value: page.gpu ? Converters.size(page.gpu.AdapterRAM, page.revision) : "-"
                        }
                        FieldLine {
                            label: "Dashboard.Manufacturer"
                            value: page.gpu ? page.gpu.Manufacturer : "-"
                        }
                        FieldLine {
                            label: "Dashboard.Field.Gpu.DriverVersion"
                            value: page.gpu ? page.gpu.DriverVersion : "-"
                        }
                        FieldLine {
                            label: "Dashboard.Field.Gpu.DriverDate"
                            value: page.gpu ? page.gpu.DriverDate : "-"
                        }
                        FieldLine {
                            label: "Dashboard.Field.Gpu.Resolution"
                            value: (page.gpu ? String(page.gpu.CurrentHorizontalResolution) : "-") + " " + " x " + " "
                                   + (page.gpu ? String(page.gpu.CurrentVerticalResolution) : "-")
                            secondLabel: "Dashboard.Field.Gpu.RefreshRate"
                            secondValue: page.gpu ? String(page.gpu.CurrentRefreshRate) : "-"
                        }
                    }
                }
                StatusCard {
                    objectName: "CardDisks"
                    headerKey: "Dashboard.Category.Disks"
                    status: page.viewModel.DiskRequirementsStatus
                    hasData: page.viewModel.DiskHasData
                    Chooser {
                        list: page.snapshot ? page.snapshot.Volumes : null
                        selected: page.volume
                        selectedText: page.volume ? page.volume.Name : ""
                        onChosen: record => page.viewModel.SelectedVolume = record as VolumeInfo
                        delegate: ThemedComboBoxEntry {
                            required property VolumeInfo item
                            text: item.Name
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        FieldLine {
                            label: "Dashboard.Field.Drive.DriveLetter"
                            value: page.volume ? page.volume.Name : "-"
                        }
                        FieldLine {
                            label: "Dashboard.Field.Drive.Label"
                            value: page.volume ? page.volume.VolumeName : "-"
                        }
                        FieldLine {
                            label: "Dashboard.Field.Drive.FileSystem"
                            value: page.volume ? page.volume.FileSystem : "-"
                        }
                        FieldLine {
                            label: "Dashboard.Field.Drive.FreeBytes"
                            value: page.volume ? Converters.size(page.volume.FreeSpace, page.revision) : "-"
                        }
                        FieldLine {
                            label: "Dashboard.Field.Drive.TotalBytes"
                            value: page.volume ? Converters.size(page.volume.Size, page.revision) : "-"
                        }
                    }
                }
                StatusCard {
                    objectName: "CardAntivirus"
                    headerKey: "Dashboard.Category.AntivirusProduct"
                    status: page.viewModel.AntiVirusRequirementsStatus
                    hasData: page.viewModel.AntiVirusHasData
                    tipParameter: "AntiVirus"
                    Repeater {
                        model: page.snapshot ? page.snapshot.AntivirusProducts : null
                        delegate: FieldLine {
                            required property AntivirusProductInfo item
                            label: "Dashboard.Name"
                            value: item.DisplayName
                        }
                    }
                }
                StatusCard {
                    objectName: "CardNetworkAdapter"
                    headerKey: "Dashboard.Category.NetworkAdapter"
                    rated: false
                    Chooser {
                        list: page.snapshot ? page.snapshot.NetworkAdapterInfos : null
                        selected: page.adapter
                        selectedText: page.adapter ? page.adapter.Name : ""
                        onChosen: record => page.viewModel.SelectedNetWorkAdapter = record as NetworkAdapterInfo
                        delegate: ThemedComboBoxEntry {
                            required property NetworkAdapterInfo item
                            text: item.Name
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        FieldLine {
                            label: "Dashboard.Name"
                            value: page.adapter ? page.adapter.Name : "-"
                        }
                        FieldLine {
                            label: "Dashboard.Field.Gpu.DriverVersion"
                            value: page.adapter ? page.adapter.DriverVersion : "-"
                        }
                        FieldLine {
                            label: "Dashboard.Field.Gpu.DriverDate"
                            value: page.adapter ? page.adapter.DriverDate : "-"
                        }
                    }
                }
                StatusCard {
                    objectName: "CardBattery"
                    headerKey: "Dashboard.Category.Batteries"
                    status: page.viewModel.BatteryVirusRequirementsStatus
                    hasData: page.viewModel.BatteryHasData
                    minimumWidth: false
                    Chooser {
                        list: page.snapshot ? page.snapshot.Batterys : null
                        selected: page.battery
                        selectedText: page.battery ? String(page.battery.EstimatedChargeRemaining) : ""
                        onChosen: record => page.viewModel.SelectedBattery = record as BatteryInfo
                        delegate: ThemedComboBoxEntry {
                            required property BatteryInfo item
                            text: String(item.EstimatedChargeRemaining)
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        FieldLine {
                            label: "Dashboard.Field.Battery.Status"
                            value: page.battery ? Converters.batteryStatusText(page.battery.BatteryStatus, page.revision) : "-"
                        }
                        FieldLine {
                            label: "Dashboard.Field.Battery.ChargeRemaining"
                            value: page.battery ? String(page.battery.EstimatedChargeRemaining) : "-"
                        }
                        FieldLine {
                            label: "Dashboard.Field.Battery.DesignCapacity"
                            value: page.battery ? String(page.battery.DesignCapacity) : "-"
                        }
                        FieldLine {
                            label: "Dashboard.Field.Battery.FullChargeCapacity"
                            value: page.battery ? String(page.battery.FullChargeCapacity) : "-"
                        }
                    }
                }
            }

            Text {
                objectName: "DashboardFooter"
                Layout.leftMargin: 16
                Layout.bottomMargin: 16
                text: page.viewModel.LastRefreshTime
                font.pixelSize: 12
                opacity: 0.6
                color: Theme.primaryText
            }
        }
    }

    LoadingLayer {
        objectName: "DashboardLoading"
        visible: page.viewModel.IsLoading
    }
}
