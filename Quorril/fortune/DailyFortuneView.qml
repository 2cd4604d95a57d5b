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
    selectionRequiredKey: "dailyFortuneSelectionRequired"
    // Wide enough for the longest word of a topic beside its symbol: a narrower
    // cell would break words apart. It keeps three columns at the minimum
    // width and four at the first one.
    topicMinimumWidth: 126
}
