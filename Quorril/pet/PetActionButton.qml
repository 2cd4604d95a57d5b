import QtQuick
import Quorril.Ui

// A card-action plate with a symbol and a title, used by the hover strip and the card.
Item {
    id: button
    property string title
    property string systemImage
    property bool stretch: false
    signal activated()

    implicitWidth: Math.max(74, row.implicitWidth + 20)
    implicitHeight: 32
    opacity: enabled ? 1 : 0.48

    // The card-action plate (drawn here so the pet view needs no other module's QML files).
    Rectangle {
        anchors.fill: parent
        radius: VantelleTheme.cardActionCornerRadius
        color: VantelleTheme.cardActionFill(area.pressed)
        border.color: VantelleTheme.cardActionBorder
        border.width: VantelleTheme.cardActionBorderWidth
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            name: button.systemImage
            color: VantelleTheme.bronze
            width: 12; height: 12
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.title
            textFormat: Text.PlainText
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: VantelleTheme.bronze
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: button.enabled
        onClicked: button.activated()
    }
}
