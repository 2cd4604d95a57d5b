import QtQuick
import Quorril.Fortune

// The daily-fortune form: birth details and today's topics.
FortuneFormView {
    titleKey: "dailyFortuneTitle"
    subtitleKey: "dailyFortuneSubtitle"
    headerSymbol: "sun.max.fill"
    focusTitleKey: "dailyFortuneFocusTitle"
    focusHintKey: "dailyFortuneFocusHint"
    focusSymbol: "sparkles"
    placeholderKey: "dailyFortuneCustomFocusPlaceholder"
    submitTitleKey: form.submitTitleKey
    selectionRequiredKey: "dailyFortuneSelectionRequired"
    topicMinimumWidth: 116
}
