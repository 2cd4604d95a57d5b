pragma Singleton
import QtQml
import Quorril.L10n

// Fixed texts for views, the one way they reach QML. A binding such as
// `text: Texts.text("quit")` reads `language` through text(), so it
// re-evaluates when the language changes. A view whose model holds a
// language of its own passes it: `Texts.text("close", model.language)`.
QtObject {
    readonly property string language: LanguageSetting.language
    readonly property bool chinese: LanguageSetting.chinese

    function text(keyName, inLanguage) {
        return LanguageSetting.text(keyName, inLanguage === undefined ? language : inLanguage)
    }

    // arguments: a list filling the "%@" and "%d" placeholders in order.
    function format(keyName, args, inLanguage) {
        return LanguageSetting.format(keyName, inLanguage === undefined ? language : inLanguage, args)
    }
}
