import QtQuick
import QtQuick.Dialogs
import Velquist

// The file-open picker: one existing file, of the types its user sets.
FileDialog {
    fileMode: FileDialog.OpenFile

    // Qt 6.4 draws the picker's path bar on a fixed white plate, its
    // separators in the palette's button colour (a light grey) and its path
    // field's selection in the highlight colour under the palette's text
    // colour (the Basic style's chosen list rows need that text colour). The
    // picker calls this with its path bar (a FolderBreadcrumbBar of
    // QtQuick.Dialogs' own, which the tools do not know) once it is shown.
    function themePathBar(pathBar) {
        pathBar.background.color = Qt.binding(() => Theme.surface);
        pathBar.background.border.color = Qt.binding(() => Theme.border);
        // The separators take their bar's button colour; the up button keeps
        // the theme's.
        pathBar.palette.button = Qt.binding(() => Theme.secondaryText);
        pathBar.upButton.palette.button = Qt.binding(() => Theme.surfaceLow);
        pathBar.textField.selectionColor = Qt.binding(() => Theme.accent);
        pathBar.textField.selectedTextColor = Qt.binding(() => Theme.selectedText);
    }
}
