import QtQuick
import Velquist

// The column of a window's toasts, carrying the manager they close through.
Column {
    property NotificationManager manager: null
}
