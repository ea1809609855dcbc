import QtQuick
import QtQuick.Controls.Basic

// The sidebar's list of pages: which row is selected, and a row asking to be.
// Its scroll bar shows whenever the list does not fit (the staff pages on a
// small screen), as the pages show theirs; the rows stand beside it.
ListView {
    id: list
    property int selectedIndex: -1
    readonly property real rowWidth: width - (bar.policy === ScrollBar.AlwaysOn ? bar.width : 0)
    signal picked(int index)

    // The chosen page's row is scrolled into view whole.
    onSelectedIndexChanged: {
        if (list.selectedIndex >= 0)
            list.positionViewAtIndex(list.selectedIndex, ListView.Contain);
    }

    ScrollBar.vertical: ScrollBar {
        id: bar
        objectName: "PageListScrollBar"
        policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
    }
}
