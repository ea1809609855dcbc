import QtQuick
import Velquist

// One header cell of the runtime grid: a click sorts by its column, a drag of
// the cell moves the column, a drag of its right edge resizes it.
Rectangle {
    id: cell
    required property int index
    required property int modelData
    // The grid (a RuntimeGrid, which holds this cell in a Row of its header strip).
    readonly property var owner: cell.parent && cell.parent.parent ? cell.parent.parent.parent : null
    readonly property RuntimeItemGridModel gridModel: cell.owner ? cell.owner.gridModel : null
    readonly property bool sorted: cell.gridModel !== null && cell.gridModel.sortedKind === cell.modelData

    objectName: "RuntimeHeaderCell"
    width: cell.owner ? cell.owner.widthOfKind(cell.modelData) : 0
    height: cell.parent ? cell.parent.height : 0
    color: dragArea.pressed ? Theme.pressed : (dragArea.containsMouse ? Theme.hover : Theme.surfaceLow)
    border.color: Theme.border

    Text {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 20
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: cell.gridModel ? qsTrId(cell.gridModel.headerKeys[cell.index] ?? "") : ""
        font.pixelSize: 13
        font.bold: true
        color: Theme.primaryText
    }
    Text {
        objectName: "RuntimeHeaderSortMark"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        visible: cell.sorted
        text: cell.gridModel && cell.gridModel.descending ? "\u25BC" : "\u25B2"
        font.pixelSize: 9
        color: Theme.secondaryText
    }

    MouseArea {
        id: dragArea
        property real pressX: 0
        property bool moved: false
        anchors.fill: parent
        anchors.rightMargin: 6
        hoverEnabled: true
        onPressed: mouse => {
            dragArea.pressX = mouse.x;
            dragArea.moved = false;
        }
        onPositionChanged: mouse => {
            if (dragArea.pressed && Math.abs(mouse.x - dragArea.pressX) > 8)
                dragArea.moved = true;
        }
        onReleased: mouse => {
            const grid = cell.owner;
            if (!grid)
                return;
            if (!dragArea.moved) {
                grid.gridModel.sortByColumn(cell.index);
                return;
            }
            const target = grid.columnAt(cell.mapToItem(grid, mouse.x, 0).x - grid.rowHeaderWidth);
            const from = cell.index;
            const model = grid.gridModel;
            // The move rebuilds the header cells, this one too: not from inside its own handler.
            Qt.callLater(() => model.moveColumn(from, target));
        }
    }
    MouseArea {
        objectName: "RuntimeHeaderResizeHandle"
        property real startX: 0
        property real startWidth: 0
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 6
        cursorShape: Qt.SplitHCursor
        onPressed: mouse => {
            startX = mapToItem(null, mouse.x, 0).x;
            startWidth = cell.width;
        }
        onPositionChanged: mouse => {
            if (pressed && cell.owner)
                cell.owner.resizeKind(cell.modelData, startWidth + mapToItem(null, mouse.x, 0).x - startX);
        }
    }
}
