import QtQuick
import Quorril.L10n
import Quorril.Ui

// A saved own topic: the chip selects it, the "x" at its end deletes it at once.
FortuneChip {
    id: chip
    signal deleteClicked()

    symbol: "bookmark"
    spacing: 5
    rightPadding: 0
    trailingInset: 27

    Item {
        id: deletePart
        objectName: "deleteTopic"
        width: 27
        height: 31
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        Accessible.role: Accessible.Button
        Accessible.name: Texts.text("dailyFortuneDeleteTag")
        Accessible.onPressAction: chip.deleteClicked()
        SymbolImage {
            anchors.centerIn: parent
            name: "xmark"
            color: chip.foreground
            width: 9
            height: 9
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: chip.deleteClicked()
        }
    }
}
