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
    readonly property var snapshot: viewModel.Snapshot
    readonly property int revision: Localization.revision

    // The cards keep the light look in every theme.
    QtObject {
        id: light
        readonly property color surface: "#FFFFFFFF"
        readonly property color border: "#1F000000"
        readonly property color text: "#FF1B1B1B"
        readonly property color secondaryText: "#FF5C5C5C"
        readonly property color field: "#FFFFFFFF"
        readonly property color fieldBorder: "#33000000"
        readonly property color highlight: "#FFE5EEF8"
    }

    function value(record, name) {
        if (!record)
            return "-"
        const v = record[name]
        return v === undefined || v === null ? "-" : String(v)
    }
    function size(record, name) {
        return record ? Converters.size(record[name], page.revision) : "-"
    }
    // A field line's runs: "L S · V" is labelled(), "L · S · V" labelledSpaced();
    // pairs join with " " + " / " + " " (and a resolution's two values with " x ").
    function labelled(key, text) {
        return qsTrId(key) + ": " + " " + text
    }
    function labelledSpaced(key, text) {
        return qsTrId(key) + " " + ": " + " " + text
    }
    function pair(first, second) {
        return first + " " + " / " + " " + second
    }
    function indexIn(list, record) {
        if (!list || !record)
            return -1
        for (let i = 0; i < list.count; ++i)
            if (list.at(i) === record)
                return i
        return -1
    }

    component FieldLine: Text {
        objectName: "DashboardField"
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: light.text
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
        readonly property string tip: !rated ? "" : (hasData ? Converters.statusTip(status, tipParameter, page.revision)
                                                            : qsTrId("Dashboard.Empty"))
        // Never wider than the row it stands in: long texts wrap inside the card.
        readonly property real available: parent ? parent.width : 400
        width: Math.min(available, minimumWidth ? Math.max(400, body.implicitWidth + 32) : body.implicitWidth + 32)
        implicitHeight: body.implicitHeight + 32
        radius: 8
        color: !rated ? "#FFE3F6C5" : (hasData ? Converters.statusColor(status) : light.surface)
        border.color: light.border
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
                color: light.text
            }
        }
    }

    component Chooser: ComboBox {
        id: chooser
        objectName: "DashboardChooser"
        property var list
        property var selected
        property string itemText: "Name"
        signal chosen(var record)
        Layout.fillWidth: true
        implicitHeight: 32
        model: list
        // The placeholder also stands for a chosen record with nothing to show
        // (a PC whose firmware names no computer system).
        readonly property string chosenText: currentIndex < 0 || !list || !list.at(currentIndex)
                                             ? "" : String(list.at(currentIndex)[itemText])
        displayText: chosenText.length > 0 ? chosenText : qsTrId("Dashboard.Common.Select")
        Binding on currentIndex {
            value: chooser.list ? (chooser.list.count, page.indexIn(chooser.list, chooser.selected)) : -1
        }
        onActivated: index => chooser.chosen(chooser.list.at(index))
        delegate: ItemDelegate {
            required property var item
            required property int index
            width: chooser.width
            text: String(item[chooser.itemText])
            highlighted: chooser.highlightedIndex === index
        }
        contentItem: Text {
            leftPadding: 10
            text: chooser.displayText
            color: light.text
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            font.pixelSize: 13
        }
        background: Rectangle {
            color: light.field
            border.color: light.fieldBorder
            radius: 4
        }
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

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
                    FieldLine { text: page.labelledSpaced("Dashboard.Category.OperatingSystemName", page.value(page.snapshot ? page.snapshot.OS : null, "Name")) }
                    FieldLine { text: page.labelledSpaced("Dashboard.Category.OperatingSystemVersion", page.value(page.snapshot ? page.snapshot.OS : null, "Version")) }
                }
                StatusCard {
                    objectName: "CardComputerSystem"
                    headerKey: "Dashboard.Category.ComputerSystem"
                    rated: false
                    Chooser {
                        list: page.snapshot ? page.snapshot.ComputerSystems : null
                        selected: page.viewModel.SelectedComputerSystem
                        onChosen: record => page.viewModel.SelectedComputerSystem = record
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        FieldLine { text: page.labelled("Dashboard.Field.ComputerSystem.Vendor", page.value(page.viewModel.SelectedComputerSystem, "Vendor")) }
                        FieldLine { text: page.labelled("Dashboard.Name", page.value(page.viewModel.SelectedComputerSystem, "Name")) }
                        FieldLine { text: page.labelled("Dashboard.Field.ComputerSystem.SKU", page.value(page.viewModel.SelectedComputerSystem, "SKUNumber")) }
                        FieldLine { text: page.labelled("Dashboard.Field.ComputerSystem.UUID", page.value(page.viewModel.SelectedComputerSystem, "UUID")) }
                    }
                }
                StatusCard {
                    objectName: "CardMemory"
                    headerKey: "Dashboard.Category.MemoryStatus"
                    status: page.viewModel.MemoryRequirementsStatus
                    hasData: page.viewModel.MemoryHasData
                    spacing: 8
                    FieldLine { text: page.labelledSpaced("Dashboard.Field.Memory.TotalPhysical", page.size(page.snapshot ? page.snapshot.Memory : null, "TotalPhysical")) }
                    FieldLine { text: page.labelledSpaced("Dashboard.Field.Memory.AvailablePhysical", page.size(page.snapshot ? page.snapshot.Memory : null, "AvailablePhysical")) }
                }
                StatusCard {
                    objectName: "CardCpu"
                    headerKey: "Dashboard.Category.CPU"
                    status: page.viewModel.CpuRequirementsStatus
                    hasData: page.viewModel.CpuHasData
                    Chooser {
                        list: page.snapshot ? page.snapshot.Cpus : null
                        selected: page.viewModel.SelectedCpu
                        onChosen: record => page.viewModel.SelectedCpu = record
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        readonly property var cpu: page.viewModel.SelectedCpu
                        FieldLine { text: page.labelled("Dashboard.Name", page.value(parent.cpu, "Name")) }
                        FieldLine { text: page.labelled("Dashboard.Manufacturer", page.value(parent.cpu, "Manufacturer")) }
                        FieldLine { text: page.pair(page.labelled("Dashboard.Field.Cpu.Cores", page.value(parent.cpu, "NumberOfCores")), page.labelledSpaced("Dashboard.Field.Cpu.LogicalProcessors", page.value(parent.cpu, "NumberOfLogicalProcessors"))) }
                        FieldLine { text: page.pair(page.labelled("Dashboard.Field.Cpu.ClockMHz", page.value(parent.cpu, "CurrentClockSpeed")), page.labelledSpaced("Dashboard.Field.Cpu.MaxClockMHz", page.value(parent.cpu, "MaxClockSpeed"))) }
                        FieldLine { text: page.labelled("Dashboard.Field.Cpu.ProcessorTime", page.value(parent.cpu, "PercentProcessorTime")) }
                    }
                }
                StatusCard {
                    objectName: "CardGpu"
                    headerKey: "Dashboard.Category.VideoControllers"
                    status: page.viewModel.GpuRequirementsStatus
                    hasData: page.viewModel.GpuHasData
                    Chooser {
                        list: page.snapshot ? page.snapshot.Gpus : null
                        selected: page.viewModel.SelectedGpu
                        onChosen: record => page.viewModel.SelectedGpu = record
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        readonly property var gpu: page.viewModel.SelectedGpu
                        FieldLine { text: page.labelled("Dashboard.Name", page.value(parent.gpu, "Name")) }
                        FieldLine { text: page.labelled("Dashboard.Field.Gpu.AdapterRAM", page.size(parent.gpu, "AdapterRAM")) }
                        FieldLine { text: page.labelled("Dashboard.Manufacturer", page.value(parent.gpu, "Manufacturer")) }
                        FieldLine { text: page.labelled("Dashboard.Field.Gpu.DriverVersion", page.value(parent.gpu, "DriverVersion")) }
                        FieldLine { text: page.labelled("Dashboard.Field.Gpu.DriverDate", page.value(parent.gpu, "DriverDate")) }
                        FieldLine { text: page.pair(page.labelled("Dashboard.Field.Gpu.Resolution", page.value(parent.gpu, "CurrentHorizontalResolution")) + " " + " x " + " " + page.value(parent.gpu, "CurrentVerticalResolution"), page.labelledSpaced("Dashboard.Field.Gpu.RefreshRate", page.value(parent.gpu, "CurrentRefreshRate"))) }
                    }
                }
                StatusCard {
                    objectName: "CardDisks"
                    headerKey: "Dashboard.Category.Disks"
                    status: page.viewModel.DiskRequirementsStatus
                    hasData: page.viewModel.DiskHasData
                    Chooser {
                        list: page.snapshot ? page.snapshot.Volumes : null
                        selected: page.viewModel.SelectedVolume
                        onChosen: record => page.viewModel.SelectedVolume = record
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        readonly property var volume: page.viewModel.SelectedVolume
                        FieldLine { text: page.labelled("Dashboard.Field.Drive.DriveLetter", page.value(parent.volume, "Name")) }
                        FieldLine { text: page.labelled("Dashboard.Field.Drive.Label", page.value(parent.volume, "VolumeName")) }
                        FieldLine { text: page.labelled("Dashboard.Field.Drive.FileSystem", page.value(parent.volume, "FileSystem")) }
                        FieldLine { text: page.labelled("Dashboard.Field.Drive.FreeBytes", page.size(parent.volume, "FreeSpace")) }
                        FieldLine { text: page.labelled("Dashboard.Field.Drive.TotalBytes", page.size(parent.volume, "Size")) }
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
                            required property var item
                            text: page.labelled("Dashboard.Name", page.value(item, "DisplayName"))
                        }
                    }
                }
                StatusCard {
                    objectName: "CardNetworkAdapter"
                    headerKey: "Dashboard.Category.NetworkAdapter"
                    rated: false
                    Chooser {
                        list: page.snapshot ? page.snapshot.NetworkAdapterInfos : null
                        selected: page.viewModel.SelectedNetWorkAdapter
                        onChosen: record => page.viewModel.SelectedNetWorkAdapter = record
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        readonly property var adapter: page.viewModel.SelectedNetWorkAdapter
                        FieldLine { text: page.labelled("Dashboard.Name", page.value(parent.adapter, "Name")) }
                        FieldLine { text: page.labelled("Dashboard.Field.Gpu.DriverVersion", page.value(parent.adapter, "DriverVersion")) }
                        FieldLine { text: page.labelled("Dashboard.Field.Gpu.DriverDate", page.value(parent.adapter, "DriverDate")) }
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
                        selected: page.viewModel.SelectedBattery
                        itemText: "EstimatedChargeRemaining"
                        onChosen: record => page.viewModel.SelectedBattery = record
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        readonly property var battery: page.viewModel.SelectedBattery
                        FieldLine { text: page.labelled("Dashboard.Field.Battery.Status", parent.battery ? Converters.batteryStatusText(parent.battery.BatteryStatus, page.revision) : "-") }
                        FieldLine { text: page.labelled("Dashboard.Field.Battery.ChargeRemaining", page.value(parent.battery, "EstimatedChargeRemaining")) }
                        FieldLine { text: page.labelled("Dashboard.Field.Battery.DesignCapacity", page.value(parent.battery, "DesignCapacity")) }
                        FieldLine { text: page.labelled("Dashboard.Field.Battery.FullChargeCapacity", page.value(parent.battery, "FullChargeCapacity")) }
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

    Rectangle {
        objectName: "DashboardLoading"
        anchors.fill: parent
        z: 999
        visible: page.viewModel.IsLoading
        color: "#32000000"
        // Swallows clicks while the inventory runs.
        MouseArea { anchors.fill: parent; hoverEnabled: true }
        ColumnLayout {
            anchors.centerIn: parent
            spacing: 12
            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 100
                Layout.preferredHeight: 100
                running: parent.parent.visible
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
