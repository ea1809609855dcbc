import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velquist

// The About dialog: the program's name and version.
ApplicationWindow {
    id: window
    objectName: "AboutWindow"
    required property AboutWindowViewModel viewModel
    required property string version

    title: qsTrId("MainView.About")
    flags: Qt.Dialog
    width: 420
    height: 240
    minimumWidth: 420
    minimumHeight: 240
    maximumWidth: 420
    maximumHeight: 240
    color: Theme.background

    palette.window: Theme.background
    palette.windowText: Theme.primaryText
    palette.base: Theme.surface
    palette.text: Theme.primaryText
    palette.button: Theme.surfaceLow
    palette.buttonText: Theme.primaryText
    palette.highlight: Theme.accent
    palette.highlightedText: Theme.accentText
    palette.toolTipBase: Theme.surface
    palette.toolTipText: Theme.primaryText

    Card {
        anchors.fill: parent
        anchors.margins: 12
        padding: 24

        ColumnLayout {
            anchors.centerIn: parent
            spacing: 10

            Image {
                Layout.alignment: Qt.AlignHCenter
                source: "qrc:/Assets/Tools.png"
                sourceSize.width: 72
                sourceSize.height: 72
                smooth: true
            }
            HeadingText {
                objectName: "AboutAppName"
                Layout.alignment: Qt.AlignHCenter
                font.pixelSize: 18
                text: qsTrId("MainView.AppName")
            }
            SelectableText {
                objectName: "AboutVersion"
                Layout.alignment: Qt.AlignHCenter
                textStyle: "secondary"
                text: qsTrId("About.CurrentVersion") + " " + window.version
            }
        }
    }
}
