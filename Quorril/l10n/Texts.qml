pragma Singleton
import QtQml
import Quorril.L10n

// Fixed texts for views. A binding such as `text: Texts.text("quit")` reads
// `language` through text(), so it re-evaluates when the language changes.
QtObject {
    readonly property string language: LanguageSetting.language
    readonly property bool chinese: LanguageSetting.chinese

    function text(keyName) {
        return LanguageSetting.text(keyName, language)
    }

    // arguments: a list filling the "%@" and "%d" placeholders in order.
    function format(keyName, args) {
        return LanguageSetting.format(keyName, language, args)
    }
}
