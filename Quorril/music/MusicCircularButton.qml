import QtQuick
import QtQuick.Controls
import Quorril.Ui
import Quorril.Music

// The round control button of the music view: bronze and filled when
// primary, a white plate with a warm ring otherwise.
Item {
    id: button
    property string title
    property string symbol
    property int size: 38
    property bool primary: false
    property bool disabled: false
    signal activated()

    width: size
    height: size
    opacity: disabled ? 0.42 : 1
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: if (!disabled) activated()

    // A soft shadow below the plate, offset 2 down.
    Rectangle {
        x: -1; y: 2
        width: parent.width + 2; height: parent.height + 2
        radius: width / 2
        color: button.primary ? VantelleTheme.withOpacity(VantelleTheme.bronze, 0.16)
                              : VantelleTheme.withOpacity(VantelleTheme.shadow, 0.06)
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: button.primary ? VantelleTheme.bronze : VantelleTheme.withOpacity(VantelleTheme.white, 0.82)
        border.width: button.primary ? 0 : 0.8
        border.color: VantelleTheme.withOpacity(VantelleTheme.warmBorder, 0.9)
    }
    SymbolImage {
        anchors.centerIn: parent
        width: button.primary ? 16 : 13
        height: width
        name: button.symbol
        color: button.primary ? VantelleTheme.white : VantelleTheme.bronze
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: !button.disabled
        onClicked: button.activated()
    }
    ToolTip.visible: area.containsMouse && button.title.length > 0
    ToolTip.text: button.title
    ToolTip.delay: 600
}
