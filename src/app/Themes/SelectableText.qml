import QtQuick
import Velquist

// Read-only text that the user can select and copy. textStyle: "body",
// "heading" (the sixth-level heading used for titles) or "secondary".
TextEdit {
    id: label
    property string textStyle: "body"
    readOnly: true
    selectByMouse: true
    activeFocusOnPress: true
    textFormat: TextEdit.PlainText
    color: textStyle === "secondary" ? Theme.secondaryText : Theme.primaryText
    // As in the text boxes (ThemedTextField).
    selectionColor: Theme.accent
    selectedTextColor: Theme.selectedText
    font.pixelSize: textStyle === "heading" ? 16 : 14
    font.weight: textStyle === "heading" ? Font.DemiBold : Font.Normal
}
