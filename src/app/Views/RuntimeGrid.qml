import QtQuick
import QtQuick.Controls.Basic
import Velquist

// The grid of runtime rows: a header row whose cells sort (click), resize
// (drag the right edge) and move (drag the cell) their column, a slim row
// header, and one row per component.
Item {
    id: grid
    required property RuntimeLibraryViewModel viewModel
    required property RuntimeItemGridModel gridModel

    // Widths the user dragged, by column kind; the others share what is left
    // in the proportions 4 : 4 : 6. The Options column (kind 2) is never
    // narrower than a busy row's buttons, Download or Install beside Cancel;
    // when the columns need more than the grid's width, the grid scrolls.
    property var userWidths: ({})
    readonly property var stars: [4, 4, 6]
    readonly property int optionsKind: 2
    readonly property int minimumColumnWidth: 60
    readonly property int rowHeaderWidth: 12
    readonly property int headerHeight: 34
    readonly property int rowHeight: 84
    // An Options cell: margin 5, then each button with 5 on either side.
    readonly property real optionsMinimumWidth: Math.ceil(Math.max(probeDownload.implicitWidth, probeInstall.implicitWidth)
                                                          + probeCancel.implicitWidth + 4 * 5 + 2 * 5) + 2

    function minimumWidthOfKind(kind) {
        return kind === grid.optionsKind ? grid.optionsMinimumWidth : grid.minimumColumnWidth;
    }
    function widthOfKind(kind) {
        const fixed = grid.userWidths[kind];
        if (fixed !== undefined)
            return Math.max(grid.minimumWidthOfKind(kind), fixed);
        let free = table.width;
        let starSum = 0;
        for (let k = 0; k < grid.stars.length; ++k) {
            if (grid.userWidths[k] !== undefined)
                free -= Math.max(grid.minimumWidthOfKind(k), grid.userWidths[k]);
            else
                starSum += grid.stars[k];
        }
        // An Options share below its minimum takes the minimum; the other
        // star columns share what is left.
        const optionsShared = grid.userWidths[grid.optionsKind] === undefined;
        const optionsShare = free * grid.stars[grid.optionsKind] / Math.max(1, starSum);
        if (optionsShared && optionsShare < grid.optionsMinimumWidth) {
            if (kind === grid.optionsKind)
                return grid.optionsMinimumWidth;
            free -= grid.optionsMinimumWidth;
            starSum -= grid.stars[grid.optionsKind];
        }
        return Math.max(grid.minimumWidthOfKind(kind), free * grid.stars[kind] / Math.max(1, starSum));
    }
    function widthOfColumn(column) {
        return grid.widthOfKind(grid.gridModel.columnKinds[column]);
    }
    function resizeKind(kind, width) {
        const widths = Object.assign({}, grid.userWidths);
        widths[kind] = Math.max(grid.minimumWidthOfKind(kind), width);
        grid.userWidths = widths;
    }
    // The shown column under a point of the header, for a dropped header cell.
    function columnAt(x) {
        let left = -table.contentX;
        const kinds = grid.gridModel.columnKinds;
        for (let c = 0; c < kinds.length; ++c) {
            left += grid.widthOfKind(kinds[c]);
            if (x < left)
                return c;
        }
        return kinds.length - 1;
    }

    onUserWidthsChanged: table.forceLayout()
    onWidthChanged: table.forceLayout()
    // A language switch may come while the table lays itself out: after it.
    onOptionsMinimumWidthChanged: relayout.restart()
    Timer {
        id: relayout
        interval: 0
        onTriggered: table.forceLayout()
    }

    // The buttons an Options cell shows, measured in the current language.
    ThemedButton {
        id: probeDownload
        visible: false
        text: qsTrId("RuntimeLibrary.Download")
    }
    ThemedButton {
        id: probeInstall
        visible: false
        text: qsTrId("RuntimeLibrary.Install")
    }
    ThemedButton {
        id: probeCancel
        visible: false
        text: qsTrId("RuntimeLibrary.Cancel")
    }

    Rectangle {
        id: corner
        width: grid.rowHeaderWidth
        height: grid.headerHeight
        color: Theme.surfaceLow
        border.color: Theme.border
    }

    Item {
        id: header
        objectName: "RuntimeGridHeader"
        anchors.left: corner.right
        anchors.right: table.right
        height: grid.headerHeight
        clip: true

        Row {
            x: -table.contentX
            height: grid.headerHeight
            Repeater {
                model: grid.gridModel.columnKinds
                delegate: RuntimeHeaderCell {}
            }
        }
    }

    Item {
        id: rowHeader
        anchors.top: header.bottom
        anchors.bottom: table.bottom
        width: grid.rowHeaderWidth
        clip: true
        Column {
            y: -table.contentY
            width: grid.rowHeaderWidth
            Repeater {
                model: Math.max(0, table.rows)
                delegate: Rectangle {
                    width: parent ? parent.width : 0
                    height: 84 // the grid's rowHeight
                    color: Theme.surfaceLow
                    border.color: Theme.border
                }
            }
        }
    }

    // Beside and under the rows, not over them: shown for as long as the
    // columns or the rows do not fit, not only while scrolling.
    ScrollBar {
        id: verticalBar
        objectName: "RuntimeGridVerticalBar"
        readonly property bool needed: table.contentHeight > table.height + 0.5
        anchors.top: header.bottom
        anchors.bottom: table.bottom
        anchors.right: parent.right
        orientation: Qt.Vertical
        policy: needed ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }
    ScrollBar {
        id: horizontalBar
        objectName: "RuntimeGridHorizontalBar"
        readonly property bool needed: table.contentWidth > table.width + 0.5
        anchors.left: table.left
        anchors.right: table.right
        anchors.bottom: parent.bottom
        orientation: Qt.Horizontal
        policy: needed ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }

    TableView {
        id: table
        objectName: "RuntimeGridTable"
        anchors.left: rowHeader.right
        anchors.top: header.bottom
        anchors.right: verticalBar.needed ? verticalBar.left : parent.right
        anchors.bottom: horizontalBar.needed ? horizontalBar.top : parent.bottom
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: grid.gridModel
        columnWidthProvider: column => grid.widthOfColumn(column)
        rowHeightProvider: () => grid.rowHeight
        ScrollBar.horizontal: horizontalBar
        ScrollBar.vertical: verticalBar

        delegate: Rectangle {
            id: cell
            required property RuntimeCheckItemModel item
            required property int columnKind
            readonly property RuntimeCheckItemModel row: cell.item
            readonly property RuntimeGrid owner: cell.TableView.view ? cell.TableView.view.parent as RuntimeGrid : null
            color: "transparent"
            border.color: Theme.border
            border.width: 0

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: Theme.border
            }
            Text {
                objectName: cell.columnKind === 0 ? "RuntimeItemName" : "RuntimeItemStatus"
                visible: cell.columnKind !== 2
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                color: Theme.primaryText
                font.pixelSize: 13
                text: !cell.row ? "" : cell.columnKind === 0
                                     ? cell.row.Name
                                     : Converters.installedStatus(cell.row.IsInstalled, Localization.revision)
            }
            RuntimeOptionsCell {
                visible: cell.columnKind === 2 && cell.owner !== null
                anchors.fill: parent
                viewModel: cell.owner ? cell.owner.viewModel : null
                row: cell.row
            }
        }
    }
}
