/*
 * Joins streamed reply sentences, adding one space only when neither side already has white space
 * and neither character belongs to a script written without spaces.
 */
#include "ReplyText.h"

namespace quorril::ReplyText {

namespace {

// Requires non-empty text; a surrogate pair is combined so that characters outside the basic plane
// are classified by their real code point.
char32_t firstCodePoint(const QString &text)
{
    if (text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

char32_t lastCodePoint(const QString &text)
{
    const qsizetype n = text.size();
    if (n > 1 && text[n - 1].isLowSurrogate() && text[n - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[n - 2], text[n - 1]);
    return text[n - 1].unicode();
}

// Scripts written without spaces between sentences, and their punctuation
// (the CJK symbols block and the full-width forms).
bool isWrittenWithoutSpaces(char32_t c)
{
    // These ranges count regardless of the script Qt reports for them.
    if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF))
        return true;
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
        return true;
    default:
        return false;
    }
}

} // namespace

void appendSentence(QString &text, const QString &sentence)
{
    if (sentence.isEmpty())
        return;
    if (!text.isEmpty()) {
        const char32_t before = lastCodePoint(text);
        const char32_t after = firstCodePoint(sentence);
        // Example: "Hi." then "Bye." gives "Hi. Bye.", while a sentence ending in a full-width
        // stop followed by a Han sentence is joined with no space.
        if (!QChar::isSpace(before) && !QChar::isSpace(after) && !isWrittenWithoutSpaces(before)
            && !isWrittenWithoutSpaces(after))
            text += QLatin1Char(' ');
    }
    text += sentence;
}

} // namespace quorril::ReplyText
