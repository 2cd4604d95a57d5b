import QtQuick
import Quorril.Fortune
import Quorril.Ui

// An hour and minute typed as HH:mm (24 hours). Up and Down step the part the
// caret is in; text that is not a time gives way to the current value again.
Item {
    id: field
    property int hour: 12
    property int minute: 0
    readonly property alias input: input
    signal picked(int hour, int minute)

    implicitWidth: 120
    implicitHeight: 36

    function restoreText() {
        input.text = Qt.binding(() => DateTimeInput.formatTime(field.hour, field.minute))
    }
    function commitText() {
        const parsed = DateTimeInput.parseTime(input.text)
        if (parsed.valid)
            picked(parsed.hour, parsed.minute)
        restoreText()
    }
    function step(delta) {
        commitText()
        const position = input.cursorPosition
        const total = input.cursorPosition <= 2 ? (hour + delta + 24) % 24 * 60 + minute
                                                 : ((hour * 60 + minute + delta) % 1440 + 1440) % 1440
        picked(Math.floor(total / 60), total % 60)
        input.cursorPosition = position
    }

    TextField {
        id: input
        objectName: "timeInput"
        anchors.fill: parent
        rightPadding: 30
        text: DateTimeInput.formatTime(field.hour, field.minute)
        inputMethodHints: Qt.ImhTime | Qt.ImhPreferNumbers
        onAccepted: field.commitText()
        onEditingFinished: field.commitText()
        Keys.onUpPressed: field.step(1)
        Keys.onDownPressed: field.step(-1)
    }
    SymbolImage {
        anchors.right: parent.right
        anchors.rightMargin: VantelleConversationTheme.spacingM
        anchors.verticalCenter: parent.verticalCenter
        name: "clock"
        color: VantelleConversationTheme.bronze
        width: 13
        height: 13
    }
}
