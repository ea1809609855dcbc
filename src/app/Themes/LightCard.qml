pragma Singleton
import QtQuick

// The dashboard's cards keep this light look in every theme.
QtObject {
    readonly property color surface: "#FFFFFFFF"
    readonly property color border: "#1F000000"
    readonly property color text: "#FF1B1B1B"
    readonly property color secondaryText: "#FF5C5C5C"
    readonly property color field: "#FFFFFFFF"
    readonly property color fieldBorder: "#33000000"
    readonly property color highlight: "#FFE5EEF8"
}
