import QtQuick
import QtQuick.Controls.Basic
import Velquist

// The sidebar's list of pages: which row is selected, and a row asking to be.
// Its scroll bar shows whenever the list does not fit (the staff pages on a
// small screen), as the pages show theirs; the rows stand beside it.
ListView {
    id: list
    property int selectedIndex: -1
    readonly property real rowWidth: width - (bar.policy === ScrollBar.AlwaysOn ? bar.width : 0)
    signal picked(int index)

    // The chosen page's row is scrolled into view whole, also when the rows
    // change height (a language whose names wrap) after it was chosen.
    function showSelected() {
        if (list.selectedIndex >= 0 && list.selectedIndex < list.count)
            list.positionViewAtIndex(list.selectedIndex, ListView.Contain);
    }
    onSelectedIndexChanged: list.showSelected()
    // The rows are laid out anew while this changes: position once they
    // stand, unless the user is scrolling the list (rows made while it scrolls
    // change the estimate of its height too).
    function keepSelected() {
        if (!list.moving && !bar.pressed)
            list.showSelected();
    }
    onContentHeightChanged: settled.restart()

    Timer {
        id: settled
        interval: 0
        onTriggered: list.keepSelected()
    }

    ScrollBar.vertical: ScrollBar {
        id: bar
        objectName: "PageListScrollBar"
        policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        // The Basic style's handle (the border colour, faded) hardly shows on
        // the sidebar: this one, the secondary text colour a little faded,
        // stands at least 3:1 on it in every variant.
        contentItem: Rectangle {
            implicitWidth: bar.interactive ? 6 : 2
            implicitHeight: bar.interactive ? 6 : 2
            radius: width / 2
            color: bar.pressed ? Theme.primaryText : Theme.secondaryText
            opacity: bar.pressed ? 1 : 0.75
            visible: bar.size < 1.0 && (bar.policy === ScrollBar.AlwaysOn || bar.active)
        }
    }
}
