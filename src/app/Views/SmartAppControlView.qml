import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velquist

// Smart App Control: its three states as one group of radio buttons (they
// share their parent), each with its description. The buttons are disabled
// while the state is read, or a choice is written and its box is open.
Item {
    id: page
    required property string titleKey
    required property SmartAppControlViewModel viewModel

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

                    ThemedRadioButton {
                        id: onButton
                        objectName: "SmartAppControlOn"
                        enabled: !page.viewModel.IsBusy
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
                    ThemedRadioButton {
                        id: evaluationButton
                        objectName: "SmartAppControlEvaluation"
                        enabled: !page.viewModel.IsBusy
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
                    ThemedRadioButton {
                        id: offButton
                        objectName: "SmartAppControlOff"
                        enabled: !page.viewModel.IsBusy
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
