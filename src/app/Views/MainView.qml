import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Velquist

// The main window's content: the header bar (title, current page, icon
// buttons) over the page area (sidebar of pages on the left, the page right).
Item {
    id: root
    objectName: "MainView"
    required property MainViewModel viewModel
    // A person's head and shoulders, the sign-in button's icon.
    readonly property string innerLoginIcon: "M12 12C14.21 12 16 10.21 16 8C16 5.79 14.21 4 12 4C9.79 4 8 5.79 8 8C8 10.21 9.79 12 12 12ZM12 14C9.33 14 4 15.34 4 18V20H20V18C20 15.34 14.67 14 12 14Z"

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header bar.
        Card {
            id: headerBar
            objectName: "HeaderBar"
            Layout.fillWidth: true
            Layout.margins: 8
            leftPadding: 12
            rightPadding: 12
            topPadding: 4
            bottomPadding: 4

            Item {
                anchors.fill: parent
                implicitHeight: Math.max(leftGroup.implicitHeight, rightGroup.implicitHeight)

                Row {
                    id: leftGroup
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8

                    IconBorderlessToggleSwitch {
                        id: expandButton
                        objectName: "ExpandButton"
                        glyph: Icons.sidebar
                        checked: false
                    }
                    SelectableText {
                        objectName: "AppTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        textStyle: "heading"
                        text: qsTrId("MainView.Title")
                    }
                    SelectableText {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: pageTitle.text.length > 0
                        textStyle: "secondary"
                        text: "/"
                    }
                    SelectableText {
                        id: pageTitle
                        objectName: "PageTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        textStyle: "secondary"
                        text: tab.currentHeader.length > 0 ? qsTrId(tab.currentHeader) : ""
                    }
                }

                Row {
                    id: rightGroup
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0

                    IconBorderlessButton {
                        id: languageButton
                        menu: languageMenu
                        objectName: "LanguageButton"
                        glyph: Icons.language
                        toolTipText: qsTrId("MainView.Locale")
                        enabled: root.viewModel.LangItems.count > 0
                        onClicked: languageMenu.popup(languageButton, 0, languageButton.height)
                        ModelMenu {
                            id: languageMenu
                            objectName: "LanguageMenu"
                            source: root.viewModel.LangItems
                            radio: true
                        }
                    }
                    IconBorderlessButton {
                        id: networkButton
                        menu: networkMenu
                        objectName: "NetworkButton"
                        glyph: Icons.globe
                        toolTipText: qsTrId("MainView.NetworkServerTips")
                        enabled: root.viewModel.NetworkItems.count > 0
                        onClicked: networkMenu.popup(networkButton, 0, networkButton.height)
                        ModelMenu {
                            id: networkMenu
                            objectName: "NetworkMenu"
                            source: root.viewModel.NetworkItems
                            radio: true
                        }
                    }
                    IconBorderlessToggleSwitch {
                        objectName: "ThemeSwitch"
                        checkedGlyph: Icons.moon
                        uncheckedGlyph: Icons.sun
                        toolTipText: qsTrId("MainView.Theme")
                        enabled: root.viewModel.ToggleThemeCommand.CanExecute
                        onClicked: root.viewModel.ToggleThemeCommand.Execute()
                    }
                    IconBorderlessButton {
                        id: signInButton
                        menu: signInPopup
                        objectName: "SignInButton"
                        toolTipText: qsTrId("InnerLogin.Title")
                        iconPath: root.innerLoginIcon
                        onClicked: signInPopup.opened ? signInPopup.close() : signInPopup.open()
                        Popup {
                            id: signInPopup
                            objectName: "SignInPopup"
                            // Opened from the keyboard (the button had the focus from
                            // Tab), the card shows where the focus went; closed with
                            // Escape, the sign-in button shows it again.
                            property bool openedByKey: false
                            property bool closedByKey: false
                            // The card's own width, whatever its status line
                            // says, so its right edge stays under the button.
                            width: signInCard.width
                            y: signInButton.height + 4
                            x: signInButton.width - width
                            padding: 0
                            background: null
                            // A flyout: while it is open nothing else in the window
                            // is hovered or pressed (a dashboard card's tooltip
                            // would show over the card), and the first press
                            // outside only closes it, a press on this button too.
                            modal: true
                            closePolicy: Popup.CloseOnPressOutside
                            // It takes the keyboard as well: the focus goes into the
                            // card, Tab and Shift+Tab go round inside it, no key
                            // reaches the window behind it, and Escape (taken by
                            // the card, below) closes it with the focus back on
                            // the sign-in button, as after any closing.
                            focus: true
                            onAboutToShow: {
                                signInPopup.openedByKey = signInButton.visualFocus;
                                signInPopup.closedByKey = false;
                            }
                            onOpened: signInCard.takeFocus(signInPopup.openedByKey ? Qt.TabFocusReason
                                                                                  : Qt.PopupFocusReason)
                            onClosed: {
                                // Qt may have handed the focus back already, for
                                // its own reason: the reason is set as well.
                                const reason = signInPopup.closedByKey ? Qt.TabFocusReason : Qt.PopupFocusReason;
                                signInButton.forceActiveFocus(reason);
                                signInButton.focusReason = reason;
                            }
                            // The layer Qt lays over the window under a modal popup
                            // (dim, on by default for one) holds the pointer's
                            // hover; without it the hover goes through to the
                            // items beneath. Clear: nothing is dimmed.
                            T.Overlay.modal: Item {
                                objectName: "SignInFlyoutLayer"
                            }
                            SignInCard {
                                id: signInCard
                                objectName: "SignInCard"
                                viewModel: root.viewModel
                                // The focus is always in the card (a focus scope),
                                // so Escape comes here. The popup's own Escape (a
                                // shortcut) would not tell its closing from a press.
                                Keys.onEscapePressed: {
                                    signInPopup.closedByKey = true;
                                    signInPopup.close();
                                }
                            }
                            // The toasts (a code sent, tools unlocked) stand under the open card.
                            Binding {
                                target: ToastArea
                                property: "keepClearOf"
                                value: signInCard
                                when: signInPopup.visible
                            }
                        }
                    }
                    IconBorderlessButton {
                        objectName: "AboutButton"
                        glyph: Icons.infoCircle
                        toolTipText: qsTrId("MainView.About")
                        enabled: root.viewModel.OpenAboutWindowCommand.CanExecute
                        onClicked: root.viewModel.OpenAboutWindowCommand.Execute()
                    }
                    IconBorderlessButton {
                        id: menuButton
                        menu: mainMenu
                        objectName: "MenuButton"
                        glyph: Icons.menu
                        enabled: root.viewModel.MenuItems.count > 0
                        onClicked: mainMenu.popup(menuButton, 0, menuButton.height)
                        ModelMenu {
                            id: mainMenu
                            objectName: "MainMenu"
                            source: root.viewModel.MenuItems
                        }
                    }
                }
            }
        }

        // Page area: the sidebar of pages and the selected page.
        Item {
            id: tab
            objectName: "tab"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 8

            // While set, the sidebar is hidden and the page takes the whole width.
            readonly property bool dismissed: expandButton.checked
            property int currentIndex: -1
            readonly property TabItemViewModel selectedItem: {
                const items = root.viewModel.TabItems;
                return items.count >= 0 && currentIndex >= 0 ? items.at(currentIndex) as TabItemViewModel : null;
            }
            readonly property string currentHeader: selectedItem !== null ? selectedItem.Header : ""
            property Item shownPage: null

            // One page is always selected while there is one: keep a valid,
            // selectable index when the list changes.
            function ensureSelection() {
                const items = root.viewModel.TabItems;
                const current = currentIndex >= 0 ? items.at(currentIndex) as TabItemViewModel : null;
                if (current !== null && !current.IsStatic)
                    return;
                for (let i = 0; i < items.count; ++i) {
                    const candidate = items.at(i) as TabItemViewModel;
                    if (candidate !== null && !candidate.IsStatic) {
                        currentIndex = i;
                        return;
                    }
                }
                currentIndex = -1;
            }

            function showSelectedPage() {
                const page = selectedItem !== null ? selectedItem.Content : null;
                if (page === shownPage)
                    return;
                if (shownPage !== null)
                    shownPage.visible = false;
                shownPage = page;
                if (page !== null) {
                    page.parent = pageHost;
                    page.anchors.fill = pageHost;
                    page.visible = true;
                }
            }

            onSelectedItemChanged: showSelectedPage()
            Component.onCompleted: ensureSelection()

            Connections {
                target: root.viewModel.TabItems
                function onCountChanged() { tab.ensureSelection(); }
            }

            RowLayout {
                anchors.fill: parent
                spacing: 0

                Card {
                    id: sidebar
                    objectName: "Sidebar"
                    visible: !tab.dismissed
                    Layout.fillHeight: true
                    Layout.preferredWidth: 232
                    padding: 8

                    PageList {
                        id: pageList
                        objectName: "PageList"
                        anchors.fill: parent
                        clip: true
                        spacing: 2
                        boundsBehavior: Flickable.StopAtBounds
                        pages: root.viewModel.TabItems
                        selectedIndex: tab.currentIndex
                        onPicked: index => tab.currentIndex = index

                        delegate: Item {
                            id: entry
                            required property TabItemViewModel item
                            required property int index
                            readonly property PageList list: entry.ListView.view as PageList
                            // The entry's tab item can go (signing out) a moment before the entry.
                            readonly property bool isStatic: entry.item !== null && entry.item.IsStatic
                            readonly property string header: entry.item !== null ? entry.item.Header : ""
                            width: entry.list ? entry.list.rowWidth : 0
                            implicitHeight: entry.isStatic ? groupHeader.implicitHeight + 8 + 6
                                                           : Math.max(36, pageEntry.implicitHeight)

                            // A group header: bold, neither selectable nor greyed out.
                            Text {
                                id: groupHeader
                                visible: entry.isStatic
                                anchors.left: parent.left
                                anchors.bottom: parent.bottom
                                anchors.margins: 4
                                // Long headers (and long translations) wrap
                                // inside the sidebar instead of being cut off.
                                anchors.right: parent.right
                                wrapMode: Text.Wrap
                                text: qsTrId(entry.header)
                                font.pixelSize: 14
                                font.weight: 700
                                color: Theme.primaryText
                            }

                            ItemDelegate {
                                id: pageEntry
                                visible: !entry.isStatic
                                anchors.fill: parent
                                text: qsTrId(entry.header)
                                highlighted: entry.list !== null && entry.list.selectedIndex === entry.index
                                // The list takes the keyboard focus, not its rows;
                                // the chosen row shows it.
                                focusPolicy: Qt.NoFocus
                                readonly property bool showsFocus: pageEntry.highlighted && entry.list !== null
                                                                   && entry.list.activeFocus
                                leftPadding: 14
                                onClicked: entry.list.picked(entry.index)
                                // Long names (and long translations) wrap, as
                                // the group headers do.
                                contentItem: Text {
                                    text: pageEntry.text
                                    color: Theme.primaryText
                                    wrapMode: Text.Wrap
                                    verticalAlignment: Text.AlignVCenter
                                    font.weight: pageEntry.highlighted ? Font.DemiBold : Font.Normal
                                }
                                background: Rectangle {
                                    radius: 6
                                    color: pageEntry.highlighted ? Theme.selection
                                         : pageEntry.hovered ? Theme.hover : "transparent"
                                    Rectangle {
                                        visible: pageEntry.highlighted
                                        width: 3
                                        height: parent.height - 14
                                        radius: 1.5
                                        anchors.left: parent.left
                                        // Inside the focus ring while it shows.
                                        anchors.leftMargin: pageEntry.showsFocus ? 4 : 0
                                        anchors.verticalCenter: parent.verticalCenter
                                        color: Theme.accent
                                    }
                                    // The keyboard focus, on the chosen row
                                    // while the list has it: a ring in the text colour.
                                    Rectangle {
                                        objectName: "PageFocusMark"
                                        anchors.fill: parent
                                        radius: parent.radius
                                        visible: pageEntry.showsFocus
                                        color: "transparent"
                                        border.width: 2
                                        border.color: Theme.primaryText
                                    }
                                }
                            }
                        }
                    }
                }

                Item {
                    id: pageHost
                    objectName: "PageHost"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.leftMargin: 20
                }
            }
        }
    }
}
