pragma Singleton
import QtQuick

// Where the toasts must not go: an open card that drops from the header bar
// (the staff sign-in card). While one is set, the toasts stand under it.
QtObject {
    property Item keepClearOf: null
}
