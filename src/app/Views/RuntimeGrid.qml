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
    // in the proportions 4 : 4 : 6.
    property var userWidths: ({})
    readonly property var stars: [4, 4, 6]
    readonly property int rowHeaderWidth: 12
    readonly property int headerHeight: 34
    readonly property int rowHeight: 84

    function widthOfKind(kind) {
        const fixed = grid.userWidths[kind];
        if (fixed !== undefined)
            return fixed;
        let free = table.width;
        let starSum = 0;
        for (let k = 0; k < grid.stars.length; ++k) {
            if (grid.userWidths[k] !== undefined)
                free -= grid.userWidths[k];
            else
                starSum += grid.stars[k];
        }
        return Math.max(60, free * grid.stars[kind] / Math.max(1, starSum));
    }
    function widthOfColumn(column) {
        return grid.widthOfKind(grid.gridModel.columnKinds[column]);
    }
    function resizeKind(kind, width) {
        const widths = Object.assign({}, grid.userWidths);
        widths[kind] = Math.max(60, width);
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
        anchors.right: parent.right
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
        anchors.bottom: parent.bottom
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

    TableView {
        id: table
        objectName: "RuntimeGridTable"
        anchors.left: rowHeader.right
        anchors.top: header.bottom
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: grid.gridModel
        columnWidthProvider: column => grid.widthOfColumn(column)
        rowHeightProvider: () => grid.rowHeight
        ScrollBar.horizontal: ScrollBar {}
        ScrollBar.vertical: ScrollBar {}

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
