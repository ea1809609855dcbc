import QtQuick
import Velquist

// A round progress indicator in the theme's colours: a track and an arc for
// the value (0 to 100) with the percentage in its centre, or, indeterminate,
// a turning arc without text. Its user gives the size and the thickness.
Item {
    id: ring

    property real value: 0
    property bool indeterminate: false
    property bool showText: true
    property real thickness: 16
    property color trackColor: Theme.border
    property color arcColor: Theme.accent
    property color textColor: Theme.primaryText
    readonly property real boundedValue: Math.max(0, Math.min(100, ring.value))
    readonly property string percentText: Math.round(ring.boundedValue) + "%"

    implicitWidth: 100
    implicitHeight: 100

    onBoundedValueChanged: canvas.requestPaint()
    onIndeterminateChanged: canvas.requestPaint()
    onThicknessChanged: canvas.requestPaint()
    onTrackColorChanged: canvas.requestPaint()
    onArcColorChanged: canvas.requestPaint()

    Canvas {
        id: canvas
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1200
            loops: Animation.Infinite
            running: ring.indeterminate && ring.visible
        }

        onPaint: {
            const context = canvas.getContext("2d");
            context.reset();
            const line = Math.min(ring.thickness, Math.min(canvas.width, canvas.height) / 2);
            const radius = Math.min(canvas.width, canvas.height) / 2 - line / 2;
            if (radius <= 0)
                return;
            const centerX = canvas.width / 2;
            const centerY = canvas.height / 2;
            const start = -Math.PI / 2;
            context.lineWidth = line;
            context.lineCap = "round";
            context.strokeStyle = ring.trackColor;
            context.beginPath();
            context.arc(centerX, centerY, radius, 0, 2 * Math.PI, false);
            context.stroke();
            const share = ring.indeterminate ? 0.25 : ring.boundedValue / 100;
            if (share <= 0)
                return;
            context.strokeStyle = ring.arcColor;
            context.beginPath();
            context.arc(centerX, centerY, radius, start, start + share * 2 * Math.PI, false);
            context.stroke();
        }
    }

    Text {
        objectName: "ProgressRingText"
        anchors.centerIn: parent
        visible: ring.showText && !ring.indeterminate
        text: ring.percentText
        color: ring.textColor
        font.pixelSize: Math.max(10, Math.round(Math.min(ring.width, ring.height) / 5))
        font.weight: Font.DemiBold
    }
}
