import QtQuick
import QtQuick.Dialogs

// The file-open picker: one existing file, of the types its user sets.
FileDialog {
    fileMode: FileDialog.OpenFile
}
