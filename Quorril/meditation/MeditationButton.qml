import QtQuick
import Quorril.Ui
import Quorril.Meditation

// One of the meditation column's two large buttons: filled bronze for the
// primary action, outlined for the secondary one (MeditationButtonStyle).
Item {
    id: button
    property bool isPrimary: false
    property string title
    property string symbol
    property bool showsSpinner: false
    signal clicked()

    implicitHeight: 48
    opacity: MeditationButtonStyle.opacity(enabled)
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: if (enabled) button.clicked()

    readonly property color foreground: isPrimary ? VantelleTheme.white : VantelleTheme.bronze

    Rectangle {
        anchors.fill: parent
        radius: 11
        color: VantelleTheme.withOpacity(VantelleTheme.bronze,
                                         MeditationButtonStyle.fillOpacity(button.isPrimary, button.enabled,
                                                                           mouse.pressed && mouse.containsMouse))
        border.width: button.isPrimary ? 0 : 0.8
        border.color: VantelleTheme.withOpacity(VantelleTheme.bronze,
                                                MeditationButtonStyle.borderOpacity(button.isPrimary, button.enabled))
    }
    Row {
        anchors.centerIn: parent
        spacing: 8
        width: Math.min(implicitWidth, button.width - 24)

        Spinner {
            visible: button.showsSpinner
            anchors.verticalCenter: parent.verticalCenter
            width: 14; height: 14
            color: VantelleTheme.white
        }
        SymbolImage {
            visible: !button.showsSpinner && button.symbol !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 13; height: 13
            name: button.symbol
            color: button.foreground
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, button.width - 24 - 21)
            text: button.title
            textFormat: Text.PlainText
            color: button.foreground
            font.pixelSize: 13; font.weight: Font.DemiBold
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 11
            elide: Text.ElideRight
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: button.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
