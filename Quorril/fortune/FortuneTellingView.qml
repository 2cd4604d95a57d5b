import QtQuick
import Quorril.Fortune
import Quorril.L10n

// The fortune-telling form: birth details, the period and the focus topics.
FortuneFormView {
    id: view
    titleKey: "fortuneTellingTitle"
    subtitleKey: "fortuneTellingSubtitle"
    headerSymbol: "moon.stars.fill"
    focusTitleKey: "fortuneTellingFocusTitle"
    focusHintKey: "fortuneTellingFocusHint"
    focusSymbol: "scope"
    placeholderKey: "fortuneTellingCustomPlaceholder"
    submitTitleKey: "fortuneTellingCalculate"
    selectionRequiredKey: "fortuneTellingSelectionRequired"
    topicMinimumWidth: 126

    FortuneCard {
        objectName: "periodCard"
        width: parent.width
        title: Texts.text("fortuneTellingPeriod")
        symbol: "calendar.badge.clock"
        FortuneChoiceRow {
            objectName: "periodRow"
            choices: view.form.periods
            chosen: view.form.period
            onChoose: (id) => view.form.choosePeriod(id)
        }
    }
}
