import QtQuick
import Quorril.Ui
import Quorril.Update

// The update confirmation panel: the phase's title and message, the running
// and the offered version, progress while work runs, and one button that
// confirms the restart or tries again. Everything comes from `viewModel`.
Rectangle {
    id: root
    required property AppUpdateViewModel viewModel

    width: 430
    height: Math.max(205, content.implicitHeight + 48)
    color: VantelleConversationTheme.white
    focus: true
    Keys.onReturnPressed: root.viewModel.confirm()
    Keys.onEnterPressed: root.viewModel.confirm()

    Column {
        id: content
        x: 24
        y: 24
        width: root.width - 48
        spacing: VantelleConversationTheme.spacingXXL

        Row {
            spacing: VantelleConversationTheme.spacingXL
            SymbolImage {
                width: 31
                height: 31
                name: root.viewModel.isFailed ? "exclamationmark.triangle.fill" : "arrow.clockwise.circle.fill"
                color: root.viewModel.isFailed ? VantelleConversationTheme.systemOrange : VantelleConversationTheme.bronze
            }
            Column {
                width: content.width - 31 - 14
                spacing: 5
                Text {
                    width: parent.width
                    text: root.viewModel.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: VantelleConversationTheme.ink
                    font.pixelSize: VantelleConversationTheme.largeTitleSize
                    font.bold: true
                }
                Text {
                    width: parent.width
                    text: root.viewModel.versionLine
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: VantelleConversationTheme.secondaryInk
                    font.pixelSize: VantelleConversationTheme.calloutSize
                }
            }
        }

        Row {
            spacing: 9
            Item {
                id: spinnerSlot
                visible: root.viewModel.showsProgress
                width: 14
                height: message.font.pixelSize + 3
                Spinner {
                    anchors.centerIn: parent
                    color: VantelleConversationTheme.bronze
                }
            }
            Text {
                id: message
                width: content.width - (spinnerSlot.visible ? spinnerSlot.width + 9 : 0)
                text: root.viewModel.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: VantelleConversationTheme.secondaryInk
                font.pixelSize: VantelleConversationTheme.bodySize
            }
        }

        // How much of the package has arrived, while its size is known.
        Rectangle {
            visible: root.viewModel.progress >= 0
            width: content.width
            height: 4
            radius: 2
            color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, 0.16)
            Rectangle {
                width: parent.width * Math.min(1, Math.max(0, root.viewModel.progress))
                height: parent.height
                radius: parent.radius
                color: VantelleConversationTheme.bronze
            }
        }

        Item {
            width: content.width
            height: button.height
            Button {
                id: button
                anchors.right: parent.right
                width: Math.max(140, implicitWidth)
                height: 34
                leftPadding: 20
                rightPadding: 20
                text: root.viewModel.buttonTitle
                enabled: root.viewModel.isButtonEnabled
                onClicked: root.viewModel.confirm()
            }
        }
    }
}
