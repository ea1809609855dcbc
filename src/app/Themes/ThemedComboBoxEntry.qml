import QtQuick
import QtQuick.Controls.Basic
import Velquist

// A row of a ThemedComboBox's list. The row under the arrow keys or the
// pointer (or pressed) is drawn on the accent in the accent's text colour,
// which stands at least 3:1 on the list (the window's background) in every
// theme variant; the current choice is bold, as in the Basic style's rows. It
// shows its drop-down's text for the row unless a use binds its own.
ItemDelegate {
    id: entry
    required property int index
    readonly property ThemedComboBoxList list: entry.ListView.view as ThemedComboBoxList
    readonly property ComboBox comboBox: entry.list ? entry.list.comboBox : null
    readonly property bool marked: entry.highlighted || entry.down

    width: entry.list ? entry.list.width : implicitWidth
    hoverEnabled: entry.comboBox ? entry.comboBox.hoverEnabled : true
    highlighted: entry.comboBox !== null && entry.comboBox.highlightedIndex === entry.index
    text: entry.comboBox ? entry.comboBox.textAt(entry.index) : ""
    font.weight: entry.comboBox !== null && entry.comboBox.currentIndex === entry.index ? Font.DemiBold : Font.Normal

    contentItem: Text {
        text: entry.text
        font: entry.font
        color: entry.marked ? Theme.accentText : Theme.primaryText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        implicitWidth: 100
        implicitHeight: 40
        visible: entry.marked
        color: Theme.accent
        Rectangle {
            anchors.fill: parent
            color: entry.down ? Theme.pressed : "transparent"
        }
    }
}
