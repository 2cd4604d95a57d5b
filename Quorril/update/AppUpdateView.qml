import QtQuick
import Quorril.AppKit
import Quorril.ConversationUi
import Quorril.Update

// The update confirmation panel: the phase's title and message, the running
// and the offered version, progress while work runs, and one button that
// confirms the restart or tries again. Everything comes from `viewModel`.
Rectangle {
    id: root
    required property AppUpdateViewModel viewModel

    width: 430
    height: Math.max(205, content.implicitHeight + 48)
    color: VantelleTheme.white
    focus: true
    Keys.onReturnPressed: root.viewModel.confirm()
    Keys.onEnterPressed: root.viewModel.confirm()

    Column {
        id: content
        x: 24
        y: 24
        width: root.width - 48
        spacing: 18

        Row {
            spacing: 14
            SymbolImage {
                width: 31
                height: 31
                name: root.viewModel.isFailed ? "exclamationmark.triangle.fill" : "arrow.clockwise.circle.fill"
                color: root.viewModel.isFailed ? VantelleTheme.systemOrange : VantelleTheme.bronze
            }
            Column {
                width: content.width - 31 - 14
                spacing: 5
                Text {
                    width: parent.width
                    text: root.viewModel.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: VantelleTheme.ink
                    font.pixelSize: 20
                    font.bold: true
                }
                Text {
                    width: parent.width
                    text: root.viewModel.versionLine
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: VantelleTheme.secondaryInk
                    font.pixelSize: 12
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
                Rectangle {
                    id: spinner
                    anchors.centerIn: parent
                    width: 13
                    height: 13
                    radius: width / 2
                    color: "transparent"
                    border.color: VantelleTheme.bronze
                    border.width: 1.5
                    opacity: 0.35
                }
                Rectangle {
                    width: 13
                    height: 13
                    anchors.centerIn: parent
                    color: "transparent"
                    RotationAnimator on rotation {
                        running: spinnerSlot.visible
                        from: 0
                        to: 360
                        duration: 900
                        loops: Animation.Infinite
                    }
                    Rectangle {
                        width: 4
                        height: 4
                        radius: 2
                        x: (parent.width - width) / 2
                        color: VantelleTheme.bronze
                    }
                }
            }
            Text {
                id: message
                width: content.width - (spinnerSlot.visible ? spinnerSlot.width + 9 : 0)
                text: root.viewModel.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: VantelleTheme.secondaryInk
                font.pixelSize: 13
            }
        }

        // How much of the package has arrived, while its size is known.
        Rectangle {
            visible: root.viewModel.progress >= 0
            width: content.width
            height: 4
            radius: 2
            color: VantelleTheme.withOpacity(VantelleTheme.bronze, 0.16)
            Rectangle {
                width: parent.width * Math.min(1, Math.max(0, root.viewModel.progress))
                height: parent.height
                radius: parent.radius
                color: VantelleTheme.bronze
            }
        }

        Item {
            width: content.width
            height: button.height
            Rectangle {
                id: button
                anchors.right: parent.right
                width: Math.max(120, label.implicitWidth + 36)
                height: 34
                radius: 10
                enabled: root.viewModel.isButtonEnabled
                color: VantelleTheme.withOpacity(VantelleTheme.bronze, !enabled ? 0.38 : area.pressed ? 0.82 : 1.0)
                Text {
                    id: label
                    anchors.centerIn: parent
                    text: root.viewModel.buttonTitle
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    enabled: button.enabled
                    onClicked: root.viewModel.confirm()
                }
            }
        }
    }
}
