import QtQuick
import Quorril.Fortune
import Quorril.Ui

// An hour and minute typed as HH:mm (24 hours). Up and Down step the part the
// caret is in. A typed time counts at once, as the form's buttons take no
// focus and so never end the editing; while the text is not a time, the time
// from before the typing counts, and the text gives way to it when editing ends.
Item {
    id: field
    property int hour: 12
    property int minute: 0
    readonly property alias input: input
    signal picked(int hour, int minute)

    implicitWidth: 120
    implicitHeight: 36

    TypedValue {
        id: typed
        textField: input
        valueText: DateTimeInput.formatTime(field.hour, field.minute)
        onOffered: (text) => {
            const parsed = DateTimeInput.parseTime(text)
            if (!parsed.valid)
                return
            typed.accept()
            if (parsed.hour !== field.hour || parsed.minute !== field.minute)
                field.picked(parsed.hour, parsed.minute)
        }
    }
    function commitText() {
        const parsed = DateTimeInput.parseTime(input.text)
        if (parsed.valid)
            picked(parsed.hour, parsed.minute)
        typed.restore()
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
        text: typed.valueText
        inputMethodHints: Qt.ImhTime | Qt.ImhPreferNumbers
        onTextEdited: typed.follow()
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
