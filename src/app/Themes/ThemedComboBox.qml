import QtQuick
import QtQuick.Controls.Basic
import Velquist

// A drop-down whose shown text, when selected, reads in every theme variant as
// in a ThemedTextField. Its list rows keep the palette's colours.
ComboBox {
    id: control

    Binding {
        target: control.contentItem
        property: "selectionColor"
        value: Theme.accent
    }
    Binding {
        target: control.contentItem
        property: "selectedTextColor"
        value: Theme.selectedText
    }
}
