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
        color: VantelleTheme.withOpacity(VantelleTheme.shadow, 0.35)
    }
    Rectangle {
        anchors.fill: parent
        radius: 15
        color: VantelleTheme.white
        border.color: VantelleTheme.warmBorder
        border.width: 0.8
    }
    Column {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: VantelleTheme.spacingXL
        Row {
            spacing: VantelleTheme.spacingXS
            SymbolImage {
                name: card.symbol
                color: VantelleTheme.ink
                width: 15
                height: 15
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: card.title
                textFormat: Text.PlainText
                font.pixelSize: VantelleTheme.bodySize
                font.weight: Font.DemiBold
                color: VantelleTheme.ink
            }
        }
        Column {
            id: body
            width: parent.width
            spacing: 0
        }
    }
}
