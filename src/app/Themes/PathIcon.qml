import QtQuick
import Velquist

// An icon drawn from SVG path data on a 24 x 24 grid, in one colour.
Canvas {
    id: icon
    property color color: Theme.primaryText
    property string pathData: ""
    implicitWidth: 16
    implicitHeight: 16
    onColorChanged: requestPaint()
    onPathDataChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        ctx.scale(width / 24, height / 24);
        ctx.fillStyle = icon.color;
        ctx.path = icon.pathData;
        ctx.fill();
    }
}
