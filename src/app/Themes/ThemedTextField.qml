import QtQuick
import QtQuick.Controls.Basic
import Velquist

// A text box whose selected text reads in every theme variant: the accent
// behind it, the variant's selected-text colour on it. (The Basic style would
// take the palette's highlighted-text colour, which is the normal text colour
// for the chosen rows of lists and is too weak on the accent.)
TextField {
    selectionColor: Theme.accent
    selectedTextColor: Theme.selectedText
}
