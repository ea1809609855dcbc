import QtQuick
import QtQuick.Controls.Basic
import Velquist

// The card look: a raised surface with a hairline border and round corners.
Pane {
    id: card
    padding: 16
    background: Rectangle {
        color: Theme.surface
        border.color: Theme.border
        border.width: 1
        radius: Theme.cornerRadius
    }
}
