import QtQuick
import QtQuick.Controls.Basic
import Velquist

// A menu in the theme's colours. It stays a margin inside its window; a menu
// taller than the room it has scrolls.
Menu {
    id: control
    margins: 8
    padding: 4
    delegate: ThemedMenuItem {}

    contentItem: ListView {
        objectName: "MenuList"
        implicitHeight: contentHeight
        model: control.contentModel
        interactive: contentHeight > height
        clip: true
        currentIndex: control.currentIndex
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator {}
    }

    background: Rectangle {
        objectName: "MenuBackground"
        implicitWidth: 200
        implicitHeight: 32
        color: Theme.surface
        border.color: Theme.border
        border.width: 1
        radius: 6
    }
}
