import QtQuick
import QtQml
import QtQuick.Controls.Basic
import Velquist

// A menu filled from a list of MenuItemViewModel. Entries show their Header
// looked up as a text key; with radio set they are exclusive check entries
// whose tick is bound both ways to IsChecked. An entry with child Items opens
// a sub-menu of the same kind. The menu and its entries take the theme's colours.
ThemedMenu {
    id: modelMenu
    property ObjectListModel source: null
    property bool radio: false

    ButtonGroup {
        id: radioGroup
        exclusive: true
    }

    Instantiator {
        model: modelMenu.source
        delegate: ModelMenuEntry {}
        onObjectAdded: (index, object) => {
            const entry = object as ModelMenuEntry;
            entry.checkable = Qt.binding(() => modelMenu.radio);
            entry.group = Qt.binding(() => modelMenu.radio ? radioGroup : null);
            if (entry.hasChildren) {
                const component = Qt.createComponent("ModelMenu.qml");
                const header = entry.item.Header;
                entry.childMenu = component.createObject(modelMenu, {
                    title: Qt.binding(() => qsTrId(header)),
                    source: entry.item.Items
                }) as Menu;
                modelMenu.insertMenu(index, entry.childMenu);
            } else {
                modelMenu.insertItem(index, entry);
            }
        }
        onObjectRemoved: (index, object) => {
            const entry = object as ModelMenuEntry;
            if (entry.childMenu !== null) {
                modelMenu.removeMenu(entry.childMenu);
                entry.childMenu.destroy();
            } else {
                modelMenu.removeItem(entry);
            }
        }
    }
}
