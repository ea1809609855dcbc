import QtQuick
import QtQuick.Controls.Basic
import Velquist

// The program's main window; its one child is the content host MainContent.
ApplicationWindow {
    id: window
    objectName: "MainWindow"
    property MainWindowViewModel dataContext: null

    title: qsTrId("MainView.AppName")
    width: 1200
    height: 760
    // Room for the sidebar and one dashboard card.
    minimumWidth: 800
    minimumHeight: 600
    color: Theme.background

    palette.window: Theme.background
    palette.windowText: Theme.primaryText
    palette.base: Theme.surface
    palette.alternateBase: Theme.surfaceLow
    palette.text: Theme.primaryText
    palette.button: Theme.surfaceLow
    palette.buttonText: Theme.primaryText
    palette.brightText: Theme.accentText
    palette.highlight: Theme.accent
    // The Basic style draws this over a light tint of the highlight (the file
    // dialog's selected file) as well as over the highlight (selected text):
    // the normal text colour suits the file rows, and the text boxes take the
    // theme's selected-text colour instead (ThemedTextField). The drop-downs
    // draw their rows in the theme's colours (ThemedComboBoxEntry).
    palette.highlightedText: Theme.primaryText
    palette.light: Theme.surface
    palette.midlight: Theme.surfaceLow
    palette.mid: Theme.border
    palette.dark: Theme.secondaryText
    palette.shadow: Theme.border
    palette.placeholderText: Theme.secondaryText
    palette.toolTipBase: Theme.surface
    palette.toolTipText: Theme.primaryText
    palette.disabled.text: Theme.disabledText
    palette.disabled.buttonText: Theme.disabledText
    palette.disabled.windowText: Theme.disabledText

    Item {
        id: mainContent
        objectName: "MainContent"
        anchors.fill: parent
    }
}
