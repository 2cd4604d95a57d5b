import QtQuick
import Quorril.L10n
import Quorril.Service
import Quorril.Ui

// The sign-in panel's content: the e-mail step and the six-cell code step.
// Everything it shows and does lives in `viewModel`. It is at least 300 high
// and asks for more (implicitHeight) when a message needs the room.
Rectangle {
    id: root
    required property EmailOTPLoginViewModel viewModel
    // The panel's serif title, larger than the type scale's titles.
    readonly property int titlePixelSize: 27

    width: 470
    implicitHeight: Math.max(300, body.y + body.height + 24)
    color: VantelleConversationTheme.white

    function focusField(field) {
        if (field === "email")
            emailField.forceActiveFocus()
        else if (field === "otp")
            otpField.forceActiveFocus()
    }

    Connections {
        target: root.viewModel
        function onFocusRequested(field) { root.focusField(field) }
    }
    Component.onCompleted: viewModel.appear()

    // What the code cells draw from: they are a delegate, and Qt 6.4's
    // checker lets a delegate see no ids of its file.
    readonly property bool codeHasFocus: otpField.activeFocus
    readonly property real codeCellWidth: (otpStep.width - 40) / 6

    // Moving by the background.
    WindowMoveArea {
        anchors.fill: parent
    }

    Item {
        id: header
        width: parent.width
        height: 54
        SymbolImage {
            objectName: "leafSymbol"
            name: "leaf.fill"
            color: VantelleConversationTheme.bronze
            width: 13
            height: 13
            x: 24
            anchors.verticalCenter: parent.verticalCenter
            rotation: -18
        }
        Button {
            id: closeButton
            objectName: "closeButton"
            variant: Button.Close
            width: 28; height: 28
            x: parent.width - 24 - width
            anchors.verticalCenter: parent.verticalCenter
            symbol: "xmark"
            symbolSize: 10
            Accessible.name: Texts.text("authClose")
            onClicked: root.viewModel.close()
        }
        Rectangle { width: parent.width; height: 1; anchors.bottom: parent.bottom; color: VantelleConversationTheme.separator }
    }

    Column {
        id: body
        x: 34
        y: header.height + 24
        width: parent.width - 68
        spacing: 16

        Text {
            objectName: "title"
            text: root.viewModel.title
            font.family: "serif"
            font.pixelSize: root.titlePixelSize
            font.weight: Font.DemiBold
            color: VantelleConversationTheme.ink
            elide: Text.ElideRight
            width: parent.width
        }

        StatusBanner {
            visible: root.viewModel.statusKind === "success"
            kind: "success"
            message: root.viewModel.statusMessage
            width: parent.width
        }

        Column {
            id: emailStep
            objectName: "emailStep"
            visible: root.viewModel.statusKind !== "success" && root.viewModel.step === "email"
            width: parent.width
            spacing: VantelleConversationTheme.spacingL

            TextField {
                id: emailField
                objectName: "emailField"
                width: parent.width
                variant: TextField.Solid
                height: 46
                symbol: "envelope"
                font.pixelSize: VantelleConversationTheme.headlineSize
                text: root.viewModel.email
                placeholderText: Texts.text("authEmailPlaceholder")
                onTextEdited: root.viewModel.email = text
                onAccepted: root.viewModel.requestCode(false)
            }

            LoginPrimaryButtonStyle {
                objectName: "primaryButton"
                width: parent.width
                height: 44
                text: root.viewModel.emailPrimaryButtonTitle
                busy: root.viewModel.isSendingCode
                enabled: !root.viewModel.isSendingCode
                onClicked: root.viewModel.requestCode(false)
            }

            LinkText {
                objectName: "backToOTPLink"
                visible: root.viewModel.showsBackToOTPLink
                text: Texts.text("authBackToOTP")
                onClicked: root.viewModel.returnToExistingCode()
            }
        }

        Column {
            id: otpStep
            objectName: "otpStep"
            visible: root.viewModel.statusKind !== "success" && root.viewModel.step === "otp"
            width: parent.width
            spacing: VantelleConversationTheme.spacingL

            Item {
                width: parent.width
                height: sentTo.height
                Text {
                    id: sentTo
                    objectName: "otpSentTo"
                    text: root.viewModel.otpSentTo
                    font.pixelSize: VantelleConversationTheme.calloutSize
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 9
                    width: parent.width - changeLink.width - 8
                    elide: Text.ElideRight
                    color: VantelleConversationTheme.secondaryInk
                }
                LinkText {
                    id: changeLink
                    anchors.right: parent.right
                    text: Texts.text("authChangeEmail")
                    onClicked: root.viewModel.changeEmail()
                }
            }

            Item {
                width: parent.width
                height: 48
                Row {
                    spacing: VantelleConversationTheme.spacingS
                    Repeater {
                        model: 6
                        Rectangle {
                            id: cell
                            required property int index
                            readonly property EmailOTPLoginView view: root // qmllint disable unqualified
                            readonly property bool isNext: view.codeHasFocus && index === view.viewModel.otp.length
                            width: view.codeCellWidth
                            height: 48
                            radius: VantelleConversationTheme.radiusM
                            color: VantelleConversationTheme.warmSurface
                            border.color: isNext ? VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, 0.75) : VantelleConversationTheme.warmBorder
                            border.width: index === view.viewModel.otp.length ? 1.2 : 0.8
                            Text {
                                anchors.centerIn: parent
                                text: cell.view.viewModel.digits[cell.index]
                                font.pixelSize: VantelleConversationTheme.largeTitleSize
                                font.weight: Font.DemiBold
                                font.family: "monospace"
                                color: VantelleConversationTheme.ink
                            }
                        }
                    }
                }
                // The real input: nearly transparent so it stays focusable and takes clicks.
                TextInput {
                    id: otpField
                    objectName: "otpField"
                    anchors.fill: parent
                    opacity: 0.02
                    color: "transparent"
                    cursorVisible: false
                    text: root.viewModel.otp
                    onTextEdited: root.viewModel.otp = text
                }
                MouseArea { anchors.fill: parent; onClicked: otpField.forceActiveFocus() }
            }

            Item {
                width: parent.width
                height: resend.height
                Text {
                    text: Texts.text("authOTPValidFiveMinutes")
                    font.pixelSize: VantelleConversationTheme.footnoteSize
                    color: VantelleConversationTheme.secondaryInk
                }
                LinkText {
                    id: resend
                    objectName: "resendButton"
                    anchors.right: parent.right
                    text: root.viewModel.resendTitle
                    font.weight: Font.DemiBold
                    color: root.viewModel.canResend ? VantelleConversationTheme.bronze : VantelleConversationTheme.withOpacity(VantelleConversationTheme.secondaryInk, 0.55)
                    enabled: root.viewModel.resendEnabled
                    onClicked: root.viewModel.requestCode(true)
                }
            }

            Row {
                visible: root.viewModel.isLoggingIn
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 7
                Spinner { color: VantelleConversationTheme.bronze; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: Texts.text("authLoggingIn")
                    font.pixelSize: VantelleConversationTheme.calloutSize
                    font.weight: Font.Medium
                    color: VantelleConversationTheme.bronze
                }
            }
        }

        StatusBanner {
            visible: root.viewModel.statusKind === "error"
            kind: "error"
            message: root.viewModel.statusMessage
            width: parent.width
        }
    }
}
