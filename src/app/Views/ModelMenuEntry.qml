import QtQuick
import QtQuick.Controls.Basic
import Velquist

// One entry of a ModelMenu: its Header looked up as a text key, its tick bound
// both ways to IsChecked. The menu sets its radio mode and group, and its
// sub-menu when it has child Items.
ThemedMenuItem {
    id: entry
    required property MenuItemViewModel item
    property Menu childMenu: null
    property ButtonGroup group: null
    readonly property bool hasChildren: entry.item.Items !== null && entry.item.Items.count > 0

    text: qsTrId(entry.item.Header)
    checked: entry.item.IsChecked
    ButtonGroup.group: entry.group
    enabled: entry.item.Command !== null && entry.item.Command.CanExecute
    // Every tick change goes back, also the one the group takes from the entry
    // that was ticked before.
    onCheckedChanged: {
        if (entry.item.IsChecked !== entry.checked)
            entry.item.IsChecked = entry.checked;
    }
    onTriggered: {
        if (entry.item.Command !== null)
            entry.item.Command.Execute(entry.item.CommandParameter);
    }
}
