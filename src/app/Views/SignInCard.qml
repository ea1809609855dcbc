import QtQuick
import QtQuick.Layouts
import Velquist

// The staff sign-in card: the form while nobody is signed in, the signed-in
// address and the sign-out button afterwards, and a status line.
Card {
    id: card
    required property MainViewModel viewModel
    // A fixed width: a long status line wraps instead of widening the card.
    width: 320
    implicitWidth: 320
    padding: 16

    // Gives the keyboard focus to the card's first control: the account box,
    // or the sign-out button once signed in; a keyboard reason shows it there.
    // (Opened again, Qt has already handed the focus back to the control that
    // had it, with a reason of its own: the reason is set as well.)
    function takeFocus(reason: int) {
        if (card.viewModel.IsInnerToolsSignedIn) {
            signOutButton.forceActiveFocus(reason);
            signOutButton.focusReason = reason;
        } else {
            emailBox.forceActiveFocus(reason);
            emailBox.focusReason = reason;
        }
    }
    // Whether the card's last button was pressed from the keyboard (it had
    // the focus from Tab): the control that takes the focus after it shows
    // it, as the user goes on with the keyboard.
    property bool pressedByKey: false
    readonly property int nextFocusReason: card.pressedByKey ? Qt.TabFocusReason : Qt.OtherFocusReason

    // A form button disabled while its request runs would take the focus
    // with it, leaving none in the card: the code box, which the user fills
    // in next, takes it.
    function keepFocusFrom(button: ThemedButton) {
        if (!button.enabled && button.focus && card.visible && !card.viewModel.IsInnerToolsSignedIn)
            codeBox.forceActiveFocus(card.nextFocusReason);
    }

    // Signing in or out while the card is open hides the part that held the
    // focus: the first control of the part now shown takes it.
    readonly property bool signedIn: card.viewModel.IsInnerToolsSignedIn
    onSignedInChanged: {
        if (card.visible)
            refocus.restart();
    }
    // Once the parts have been shown and hidden.
    Timer {
        id: refocus
        interval: 0
        onTriggered: card.takeFocus(card.nextFocusReason)
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 12

        HeadingText {
            objectName: "SignInHeading"
            text: qsTrId("InnerLogin.Title")
        }

        ColumnLayout {
            objectName: "SignInForm"
            visible: !card.viewModel.IsInnerToolsSignedIn
            spacing: 10
            Layout.fillWidth: true

            GridLayout {
                columns: 2
                columnSpacing: 8
                Layout.fillWidth: true
                ThemedTextField {
                    id: emailBox
                    objectName: "EmailBox"
                    Layout.fillWidth: true
                    placeholderText: qsTrId("InnerLogin.Email")
                    text: card.viewModel.InnerLoginEmail
                    onTextEdited: card.viewModel.InnerLoginEmail = text
                }
                SecondaryText {
                    Layout.alignment: Qt.AlignVCenter
                    text: card.viewModel.InnerEmailDomain
                }
            }

            GridLayout {
                columns: 2
                columnSpacing: 8
                Layout.fillWidth: true
                ThemedTextField {
                    id: codeBox
                    objectName: "CodeBox"
                    Layout.fillWidth: true
                    placeholderText: qsTrId("InnerLogin.VerificationCode")
                    text: card.viewModel.InnerLoginCode
                    onTextEdited: card.viewModel.InnerLoginCode = text
                }
                ThemedButton {
                    id: requestCodeButton
                    objectName: "RequestCodeButton"
                    Layout.minimumWidth: 96
                    // The view model looks the text up; the revision makes the
                    // binding read it again when the language changes.
                    text: Localization.revision >= 0 ? card.viewModel.RequestInnerLoginCodeButtonText : ""
                    enabled: card.viewModel.RequestInnerLoginCodeCommand.CanExecute
                    onClicked: {
                        card.pressedByKey = requestCodeButton.visualFocus;
                        card.viewModel.RequestInnerLoginCodeCommand.Execute();
                    }
                    onEnabledChanged: card.keepFocusFrom(requestCodeButton)
                }
            }

            ThemedButton {
                id: signInButton
                objectName: "SignInCommandButton"
                Layout.fillWidth: true
                text: qsTrId("InnerLogin.SignIn")
                enabled: card.viewModel.SignInInnerToolsCommand.CanExecute
                onClicked: {
                    card.pressedByKey = signInButton.visualFocus;
                    card.viewModel.SignInInnerToolsCommand.Execute();
                }
                onEnabledChanged: card.keepFocusFrom(signInButton)
            }
        }

        ColumnLayout {
            objectName: "SignedInPanel"
            visible: card.viewModel.IsInnerToolsSignedIn
            spacing: 10
            Layout.fillWidth: true
            Text {
                objectName: "SignedInAddress"
                text: card.viewModel.InnerLoginAddress
                color: Theme.primaryText
            }
            ThemedButton {
                id: signOutButton
                objectName: "SignOutCommandButton"
                Layout.fillWidth: true
                text: qsTrId("InnerLogin.SignOut")
                enabled: card.viewModel.SignOutInnerToolsCommand.CanExecute
                onClicked: {
                    card.pressedByKey = signOutButton.visualFocus;
                    card.viewModel.SignOutInnerToolsCommand.Execute();
                }
            }
        }

        SecondaryText {
            objectName: "SignInStatus"
            Layout.fillWidth: true
            visible: text.length > 0
            wrapMode: Text.Wrap
            text: card.viewModel.InnerLoginStatus
        }
    }
}
