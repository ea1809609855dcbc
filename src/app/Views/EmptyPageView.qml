import QtQuick
import QtQuick.Layouts
import Velquist

// A page without content of its own yet: its title only.
Item {
    id: page
    required property string titleKey

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16

        Text {
            objectName: "PageViewTitle"
            text: qsTrId(page.titleKey)
            font.pixelSize: 22
            font.bold: true
            color: Theme.primaryText
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
