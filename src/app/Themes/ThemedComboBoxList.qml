import QtQuick
import QtQuick.Controls.Basic
import Velquist

// The list in a ThemedComboBox's popup, edged in the theme's border colour.
// Its rows reach their drop-down through it (ListView.view as ThemedComboBoxList).
ListView {
    id: list
    property ComboBox comboBox: null

    clip: true
    implicitHeight: list.contentHeight
    model: list.comboBox ? list.comboBox.delegateModel : null
    currentIndex: list.comboBox ? list.comboBox.highlightedIndex : -1
    highlightMoveDuration: 0

    Rectangle {
        z: 10
        width: list.width
        height: list.height
        color: "transparent"
        border.color: Theme.border
    }

    ScrollIndicator.vertical: ScrollIndicator {}
}
