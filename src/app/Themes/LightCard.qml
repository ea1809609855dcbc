pragma Singleton
import QtQuick
import Velquist

// The dashboard's cards keep this light look in every theme.
QtObject {
    readonly property color surface: "#FFFFFFFF"
    readonly property color border: "#1F000000"
    readonly property color text: "#FF1B1B1B"
    readonly property color secondaryText: "#FF5C5C5C"
    readonly property color field: "#FFFFFFFF"
    readonly property color fieldBorder: "#33000000"
    readonly property color highlight: "#FFE5EEF8"
    // The keyboard focus edge of a control on such a card: the theme's accent,
    // dark enough to stand out from the control's own edge.
    readonly property color focusEdge: Theme.lightCardFocus
    // A control on such a card that cannot be used.
    readonly property color disabledText: "#FFA3A3A3"
    readonly property color disabledField: "#FFF5F5F5"
    readonly property color disabledBorder: "#14000000"
}
