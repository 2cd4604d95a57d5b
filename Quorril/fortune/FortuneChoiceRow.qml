pragma ComponentBehavior: Bound
import QtQuick
import Quorril.Fortune
import Quorril.L10n
import Quorril.Ui

// Equal choice chips in one row (gender, period): `choices` holds
// fortuneChoice values; choosing the chosen one again changes nothing.
Row {
    id: choiceRow
    property var choices: []
    property string chosen
    signal choose(string id)

    width: parent ? parent.width : implicitWidth
    spacing: VantelleConversationTheme.spacingS

    Repeater {
        model: choiceRow.choices
        Chip {
            required property fortuneChoice modelData
            objectName: "choice_" + modelData.id
            variant: Chip.LargeTile
            width: (choiceRow.width - (choiceRow.choices.length - 1) * choiceRow.spacing) / choiceRow.choices.length
            leftPadding: 0
            rightPadding: 0
            text: Texts.text(modelData.titleKey)
            checked: choiceRow.chosen === modelData.id
            onClicked: choiceRow.choose(modelData.id)
        }
    }
}
