pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorril.Fortune
import Quorril.L10n
import Quorril.Ui

// A day typed as yyyy-MM-dd or picked from a month calendar. A day after
// the form's latest birth date (when a form is given) cannot be picked. A
// typed day counts at once, as the form's buttons take no focus and so never
// end the editing; while the text is not a day, or too late, the day from
// before the typing counts, and the text gives way to it when editing ends.
Item {
    id: field
    property int year: 1990
    property int month: 1
    property int day: 1
    // Asked anew each time for the latest day allowed.
    property FortuneFormModel form: null
    readonly property alias input: input
    readonly property alias calendarOpen: popup.opened
    signal picked(int year, int month, int day)

    implicitWidth: 170
    implicitHeight: 36

    function latest() { return form ? form.latestBirthDate() : null }
    function isTooLate(y, m, d) {
        const max = latest()
        return max !== null && DateTimeInput.isAfter(y, m, d, max.year, max.month, max.day)
    }
    TypedValue {
        id: typed
        textField: input
        valueText: DateTimeInput.formatDate(field.year, field.month, field.day)
        onOffered: (text) => {
            const parsed = DateTimeInput.parseDate(text)
            if (!parsed.valid || field.isTooLate(parsed.year, parsed.month, parsed.day))
                return
            typed.accept()
            if (parsed.year !== field.year || parsed.month !== field.month || parsed.day !== field.day)
                field.picked(parsed.year, parsed.month, parsed.day)
        }
    }
    function choose(y, m, d) {
        if (!isTooLate(y, m, d))
            picked(y, m, d)
        typed.restore()
    }
    function commitText() {
        const parsed = DateTimeInput.parseDate(input.text)
        if (parsed.valid)
            choose(parsed.year, parsed.month, parsed.day)
        else
            typed.restore()
    }

    TextField {
        id: input
        objectName: "dateInput"
        anchors.fill: parent
        rightPadding: 34
        text: typed.valueText
        inputMethodHints: Qt.ImhDate | Qt.ImhPreferNumbers
        onTextEdited: typed.follow()
        onAccepted: field.commitText()
        onEditingFinished: field.commitText()
        Keys.onDownPressed: popup.open()
    }
    Button {
        objectName: "calendarButton"
        variant: Button.Link
        width: 34
        height: parent.height
        anchors.right: parent.right
        symbol: "calendar"
        symbolSize: 14
        Accessible.name: Texts.text("dailyFortuneBirthDate")
        onClicked: popup.opened ? popup.close() : popup.open()
    }

    Popup {
        id: popup
        y: field.height + 4
        padding: VantelleConversationTheme.spacingM
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
        // The month shown: starts at the field's month.
        property int shownYear: field.year
        property int shownMonth: field.month
        onAboutToShow: {
            shownYear = field.year
            shownMonth = field.month
        }
        function step(months) {
            const index = shownYear * 12 + (shownMonth - 1) + months
            if (index < 12)
                return
            shownYear = Math.floor(index / 12)
            shownMonth = index % 12 + 1
        }
        Column {
            spacing: VantelleConversationTheme.spacingXS
            Item {
                width: grid.width
                height: 26
                Row {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    CalendarStep { text: "«"; onClicked: popup.step(-12) }
                    CalendarStep { text: "‹"; onClicked: popup.step(-1) }
                }
                Text {
                    objectName: "shownMonth"
                    anchors.centerIn: parent
                    text: DateTimeInput.formatDate(popup.shownYear, popup.shownMonth, 1).slice(0, -3)
                    font.pixelSize: VantelleConversationTheme.bodySize
                    font.weight: Font.DemiBold
                    color: VantelleConversationTheme.ink
                }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    CalendarStep { text: "›"; onClicked: popup.step(1) }
                    CalendarStep { text: "»"; onClicked: popup.step(12) }
                }
            }
            DayOfWeekRow {
                width: grid.width
                // A control's locale is a QLocale, a type Qt 6.4's checker does not know.
                locale: grid.locale // qmllint disable type
                delegate: Text {
                    required property string shortName
                    text: shortName
                    font.pixelSize: VantelleConversationTheme.captionSize
                    color: VantelleConversationTheme.secondaryInk
                    horizontalAlignment: Text.AlignHCenter
                }
            }
            MonthGrid {
                id: grid
                objectName: "monthGrid"
                width: 7 * 30
                height: 6 * 26
                year: popup.shownYear
                month: popup.shownMonth - 1
                locale: Qt.locale(Texts.chinese ? "zh_CN" : "en_US") // qmllint disable type
                delegate: Button {
                    objectName: "calendarDay"
                    required property int year
                    required property int month
                    required property int day
                    readonly property bool inMonth: month === popup.shownMonth - 1
                    readonly property bool allowed: !field.isTooLate(year, month + 1, day)
                    variant: Button.Day
                    implicitWidth: 30
                    implicitHeight: 26
                    horizontalPadding: 0
                    checked: year === field.year && month + 1 === field.month && day === field.day
                    enabled: allowed
                    highlighted: inMonth
                    text: day
                    font.pixelSize: VantelleConversationTheme.footnoteSize
                    font.weight: Font.Normal
                    onClicked: {
                        field.choose(year, month + 1, day)
                        popup.close()
                    }
                }
            }
        }
    }

    component CalendarStep: Button {
        variant: Button.Link
        width: 22
        height: 22
        font.pixelSize: VantelleConversationTheme.title3Size
        font.weight: Font.Normal
    }
}
