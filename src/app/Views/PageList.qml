import QtQuick
import QtQuick.Controls.Basic
import Velquist

// The sidebar's list of pages: which row is selected, and a row asking to be.
// Its scroll bar shows whenever the list does not fit (the staff pages on a
// small screen), as the pages show theirs; the rows stand beside it.
// From the keyboard it is a vertical tab strip: one Tab stop, entered at the
// chosen row; Up and Down ask for the previous and next page, Home and End for
// the first and last, passing over the group headers.
ListView {
    id: list
    property int selectedIndex: -1
    // The sidebar's entries; a group header (IsStatic) is never chosen.
    property ObjectListModel pages: null
    readonly property real rowWidth: width - (bar.policy === ScrollBar.AlwaysOn ? bar.width : 0)
    signal picked(int index)

    model: list.pages
    activeFocusOnTab: true
    // The keys choose pages, and the list keeps the focus itself: it has no
    // current item of its own, which would take the focus from it.
    keyNavigationEnabled: false
    currentIndex: -1

    function isPage(index) {
        const entry = list.pages !== null && index >= 0 && index < list.pages.count
                    ? list.pages.at(index) as TabItemViewModel : null;
        return entry !== null && !entry.IsStatic;
    }
    // The first page from index on, going by step (1 down, -1 up); -1 if none.
    function pageFrom(index, step) {
        for (let i = index; i >= 0 && i < list.count; i += step) {
            if (list.isPage(i))
                return i;
        }
        return -1;
    }
    Keys.onPressed: event => {
        let target;
        if (event.key === Qt.Key_Up)
            target = list.pageFrom(list.selectedIndex - 1, -1);
        else if (event.key === Qt.Key_Down)
            target = list.pageFrom(list.selectedIndex + 1, 1);
        else if (event.key === Qt.Key_Home)
            target = list.pageFrom(0, 1);
        else if (event.key === Qt.Key_End)
            target = list.pageFrom(list.count - 1, -1);
        else
            return;
        event.accepted = true;
        if (target >= 0 && target !== list.selectedIndex)
            list.picked(target);
    }

    // The chosen page's row is scrolled into view whole, also when the rows
    // change height (a language whose names wrap) after it was chosen.
    function showSelected() {
        if (list.selectedIndex >= 0 && list.selectedIndex < list.count)
            list.positionViewAtIndex(list.selectedIndex, ListView.Contain);
    }
    onSelectedIndexChanged: list.showSelected()
    // Entered with Tab, the list shows the row that has the focus.
    onActiveFocusChanged: {
        if (list.activeFocus)
            list.showSelected();
    }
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
