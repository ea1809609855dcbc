import QtQuick
import Velquist

// One header cell of the runtime grid: a click sorts by its column, a drag of
// the cell moves the column, a drag of its right edge resizes it.
Rectangle {
    id: cell
    required property int index
    required property int modelData
    required property Item owner
    required property RuntimeItemGridModel gridModel
    readonly property bool sorted: cell.gridModel.sortedKind === cell.modelData

    objectName: "RuntimeHeaderCell"
    width: (cell.owner as RuntimeGrid).widthOfKind(cell.modelData)
    color: dragArea.pressed ? Theme.pressed : (dragArea.containsMouse ? Theme.hover : Theme.surfaceLow)
    border.color: Theme.border

    Text {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 20
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: qsTrId(cell.gridModel.headerKeys[cell.index] ?? "")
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
        text: cell.gridModel.descending ? "\u25BC" : "\u25B2"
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
            if (!dragArea.moved) {
                cell.gridModel.sortByColumn(cell.index);
                return;
            }
            const grid = cell.owner as RuntimeGrid;
            const target = grid.columnAt(cell.mapToItem(grid, mouse.x, 0).x - grid.rowHeaderWidth);
            cell.gridModel.moveColumn(cell.index, target);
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
            if (pressed)
                (cell.owner as RuntimeGrid).resizeKind(cell.modelData,
                                                      startWidth + mapToItem(null, mouse.x, 0).x - startX);
        }
    }
}
