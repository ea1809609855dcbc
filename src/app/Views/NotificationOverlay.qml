import QtQuick
import QtQuick.Layouts
import Velquist

// The toasts of a window, stacked at its top right, oldest on top. A click
// closes one early.
Item {
    id: overlay
    objectName: "NotificationOverlay"
    required property NotificationManager manager
    // The lower edge of an open card the toasts keep clear of (ToastArea), in
    // this overlay's coordinates; the window's size and the card's height are
    // read so that a change of either places the toasts anew.
    readonly property Item keptClear: ToastArea.keepClearOf
    readonly property real keptClearBottom: overlay.keptClear !== null && overlay.keptClear.visible
                                            && overlay.width > 0 && overlay.height > 0
                                            ? overlay.keptClear.mapToItem(overlay, 0, overlay.keptClear.height).y : 0

    ToastColumn {
        objectName: "ToastColumn"
        manager: overlay.manager
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: Math.max(64, overlay.keptClearBottom + 8)
        anchors.rightMargin: 16
        width: 340
        spacing: 8

        Repeater {
            model: overlay.manager.Items
            delegate: Rectangle {
                id: toast
                required property real notificationId
                required property string title
                required property string message
                required property int type
                readonly property color typeColor: type === NotificationType.Success ? Theme.successColor
                                                 : type === NotificationType.Warning ? Theme.warningColor
                                                 : type === NotificationType.Error ? Theme.errorColor
                                                 : Theme.informationColor
                objectName: "Toast"
                width: 340
                height: body.implicitHeight + 24
                radius: Theme.cornerRadius
                color: Theme.surface
                border.color: Theme.border

                Rectangle {
                    width: 4
                    radius: 2
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.margins: 6
                    color: toast.typeColor
                }

                RowLayout {
                    id: body
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 18
                    anchors.rightMargin: 12
                    spacing: 10

                    Text {
                        Layout.alignment: Qt.AlignTop
                        font.family: Theme.iconFontFamily
                        font.pixelSize: 20
                        color: toast.typeColor
                        text: toast.type === NotificationType.Success ? Icons.success
                            : toast.type === NotificationType.Warning ? Icons.warning
                            : toast.type === NotificationType.Error ? Icons.error
                            : Icons.information
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: toast.title
                            color: Theme.primaryText
                            font.weight: Font.DemiBold
                            wrapMode: Text.Wrap
                        }
                        Text {
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: toast.message
                            color: Theme.secondaryText
                            wrapMode: Text.Wrap
                        }
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    // A toast's parent is the column the repeater fills.
                    onClicked: (toast.parent as ToastColumn).manager.Close(toast.notificationId)
                }
            }
        }
    }
}
