import QtQuick
import Quorril.Fortune
import Quorril.L10n

// The fortune-telling form: birth details, the period and the focus topics.
FortuneFormView {
    id: view
    // The fortune-telling window hands the view its own form, with the period.
    required property FortuneTellingForm tellingForm
    form: tellingForm
    titleKey: "fortuneTellingTitle"
    subtitleKey: "fortuneTellingSubtitle"
    headerSymbol: "moon.stars.fill"
    focusTitleKey: "fortuneTellingFocusTitle"
    focusHintKey: "fortuneTellingFocusHint"
    focusSymbol: "scope"
    placeholderKey: "fortuneTellingCustomPlaceholder"
    selectionRequiredKey: "fortuneTellingSelectionRequired"
    topicMinimumWidth: 126

    FortuneCard {
        objectName: "periodCard"
        width: parent.width
        title: Texts.text("fortuneTellingPeriod")
        symbol: "calendar.badge.clock"
        FortuneChoiceRow {
            objectName: "periodRow"
            choices: view.tellingForm.periods
            chosen: view.tellingForm.period
            onChoose: (id) => view.tellingForm.choosePeriod(id)
        }
    }
}
