import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Velquist

// A drop-down whose list is drawn in the theme's colours, not the palette's:
// the list on the window's background, the row under the arrow keys or the
// pointer on the accent, the current choice in bold. Its rows are
// ThemedComboBoxEntry items; a use that shows more than a text role gives its
// own of that type as the delegate.
ComboBox {
    id: control
    delegate: ThemedComboBoxEntry {}

    popup: T.Popup {
        y: control.height
        width: control.width
        height: Math.min(contentItem.implicitHeight, control.Window.height - topMargin - bottomMargin)
        topMargin: 6
        bottomMargin: 6

        contentItem: ThemedComboBoxList {
            comboBox: control
        }

        background: Rectangle {
            color: Theme.background
        }
    }
}
