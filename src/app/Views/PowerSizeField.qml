import QtQuick
import Velquist

// A page-file size box. It shows `shownText` (the size's text); typed text
// goes to `edited` as it is typed, and the box shows the size again when
// editing ends (so text that is no number gives way to the size that stayed).
ThemedTextField {
    id: box
    property string shownText: ""
    signal edited(string text)

    function show() {
        box.text = box.shownText;
    }

    color: Theme.primaryText
    selectByMouse: true
    inputMethodHints: Qt.ImhFormattedNumbersOnly
    background: Rectangle {
        implicitHeight: 32
        radius: Theme.cornerRadius
        color: Theme.surfaceLow
        border.width: box.activeFocus ? 2 : 1
        border.color: box.activeFocus ? Theme.accent : Theme.border
    }
    Component.onCompleted: box.show()
    onShownTextChanged: {
        if (!box.activeFocus)
            box.show();
    }
    onTextEdited: box.edited(box.text)
    onEditingFinished: box.show()
}
