import QtQuick
import Quorril.Ui

// A white card with a titled label above its content and a soft shadow below.
Item {
    id: card
    property string title
    property string symbol
    default property alias content: body.data

    implicitHeight: column.implicitHeight + 32

    CardShadow {
        anchors.fill: parent
        radius: 15
        blur: 9
        offsetY: 4
        color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.shadow, 0.35)
    }
    Rectangle {
        anchors.fill: parent
        radius: 15
        color: VantelleConversationTheme.white
        border.color: VantelleConversationTheme.warmBorder
        border.width: 0.8
    }
    Column {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: VantelleConversationTheme.spacingXL
        Row {
            spacing: VantelleConversationTheme.spacingXS
            SymbolImage {
                name: card.symbol
                color: VantelleConversationTheme.ink
                width: 15
                height: 15
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: card.title
                textFormat: Text.PlainText
                font.pixelSize: VantelleConversationTheme.bodySize
                font.weight: Font.DemiBold
                color: VantelleConversationTheme.ink
            }
        }
        Column {
            id: body
            width: parent.width
            spacing: 0
        }
    }
}
