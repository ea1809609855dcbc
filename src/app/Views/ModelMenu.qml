import QtQuick
import QtQml
import QtQuick.Controls.Basic
import Velquist

// A menu filled from a list of MenuItemViewModel. Entries show their Header
// looked up as a text key; with radio set they are exclusive check entries
// whose tick is bound both ways to IsChecked. An entry with child Items opens
// a sub-menu of the same kind.
Menu {
    id: modelMenu
    property ObjectListModel source: null
    property bool radio: false

    ButtonGroup {
        id: radioGroup
        exclusive: true
    }

    Instantiator {
        model: modelMenu.source
        delegate: MenuItem {
            id: entry
            required property MenuItemViewModel item
            property Menu childMenu: null
            readonly property bool hasChildren: entry.item.Items !== null && entry.item.Items.count > 0

            text: qsTrId(entry.item.Header)
            checkable: modelMenu.radio
            checked: entry.item.IsChecked
            ButtonGroup.group: modelMenu.radio ? radioGroup : null
            enabled: entry.item.Command !== null && entry.item.Command.CanExecute
            // Every tick change goes back, also the one the group takes
            // from the entry that was ticked before.
            onCheckedChanged: {
                if (entry.item.IsChecked !== entry.checked)
                    entry.item.IsChecked = entry.checked;
            }
            onTriggered: {
                if (entry.item.Command !== null)
                    entry.item.Command.Execute(entry.item.CommandParameter);
            }
        }
        onObjectAdded: (index, object) => {
            const entry = object as MenuItem;
            if (object.hasChildren) {
                const component = Qt.createComponent("ModelMenu.qml");
                const header = object.item.Header;
                object.childMenu = component.createObject(modelMenu, {
                    title: Qt.binding(() => qsTrId(header)),
                    source: object.item.Items
                });
                modelMenu.insertMenu(index, object.childMenu);
            } else {
                modelMenu.insertItem(index, entry);
            }
        }
        onObjectRemoved: (index, object) => {
            if (object.childMenu !== null) {
                modelMenu.removeMenu(object.childMenu);
                object.childMenu.destroy();
            } else {
                modelMenu.removeItem(object as MenuItem);
            }
        }
    }
}
