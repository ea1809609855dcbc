import QtQuick
import QtQuick.Controls.Basic

// A push button that, focused, takes Enter (Return or the keypad's Enter) as
// it takes Space, as on Windows (the Basic style's button takes only Space).
// It clicks on the press, once for a held key. The themed buttons build on it.
Button {
    id: control

    Keys.onReturnPressed: event => control.clickByKey(event)
    Keys.onEnterPressed: event => control.clickByKey(event)
    function clickByKey(event: KeyEvent) {
        event.accepted = true;
        if (event.isAutoRepeat)
            return;
        if (control.checkable)
            control.toggle();
        control.clicked();
    }
}
