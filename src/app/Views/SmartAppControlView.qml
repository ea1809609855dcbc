import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velquist

// Smart App Control: its three states as one group of radio buttons (they
// share their parent), each with its description.
Item {
    id: page
    required property string titleKey
    required property SmartAppControlViewModel viewModel

    // A radio button in the theme's colours (the Basic style's is hard to read on dark themes).
    component PolicyRadioButton: RadioButton {
        id: radio
        font.pixelSize: 14
        indicator: Rectangle {
            implicitWidth: 20
            implicitHeight: 20
            x: radio.leftPadding
            y: radio.topPadding + (radio.availableHeight - height) / 2
            radius: 10
            color: "transparent"
            border.width: 2
            border.color: radio.checked ? Theme.accent : Theme.secondaryText
            Rectangle {
                anchors.centerIn: parent
                width: 10
                height: 10
                radius: 5
                color: Theme.accent
                visible: radio.checked
            }
        }
        contentItem: Text {
            leftPadding: radio.indicator.width + radio.spacing
            text: radio.text
            font: radio.font
            color: Theme.primaryText
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Shown for as long as the page does not fit, not only while scrolling.
        ScrollBar.vertical: ScrollBar {
            policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        ColumnLayout {
            id: content
            x: 16
            y: 16
            width: scroller.width - 32
            spacing: 16

            GridLayout {
                columns: 2
                Layout.fillWidth: true
                Text {
                    objectName: "PageViewTitle"
                    Layout.fillWidth: true
                    text: qsTrId("MainView.SmartAppControl")
                    font.pixelSize: 22
                    font.bold: true
                    color: Theme.primaryText
                    elide: Text.ElideRight
                }
                Item {}
            }

            Card {
                Layout.fillWidth: true

                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 10

                    PolicyRadioButton {
                        id: onButton
                        objectName: "SmartAppControlOn"
                        Layout.fillWidth: true
                        text: qsTrId("SmartAppControl.On")
                        checked: page.viewModel.IsOn
                        onCheckedChanged: if (page.viewModel.IsOn !== onButton.checked) page.viewModel.IsOn = onButton.checked
                    }
                    Text {
                        Layout.fillWidth: true
                        Layout.bottomMargin: 20
                        text: qsTrId("SmartAppControl.OnDesc")
                        wrapMode: Text.Wrap
                        color: Theme.secondaryText
                        font.pixelSize: 14
                    }
                    PolicyRadioButton {
                        id: evaluationButton
                        objectName: "SmartAppControlEvaluation"
                        Layout.fillWidth: true
                        text: qsTrId("SmartAppControl.Evaluation")
                        checked: page.viewModel.IsEvaluation
                        onCheckedChanged: if (page.viewModel.IsEvaluation !== evaluationButton.checked) page.viewModel.IsEvaluation = evaluationButton.checked
                    }
                    Text {
                        Layout.fillWidth: true
                        Layout.bottomMargin: 20
                        text: qsTrId("SmartAppControl.EvaluationDesc")
                        wrapMode: Text.Wrap
                        color: Theme.secondaryText
                        font.pixelSize: 14
                    }
                    PolicyRadioButton {
                        id: offButton
                        objectName: "SmartAppControlOff"
                        Layout.fillWidth: true
                        text: qsTrId("SmartAppControl.Off")
                        checked: page.viewModel.IsOff
                        onCheckedChanged: if (page.viewModel.IsOff !== offButton.checked) page.viewModel.IsOff = offButton.checked
                    }
                }
            }
        }
    }
}
