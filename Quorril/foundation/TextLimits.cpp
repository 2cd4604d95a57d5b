/*
 * Trims text to a length limit without splitting a surrogate pair, and strips the Unicode
 * bidirectional control characters from text.
 */
#include "TextLimits.h"

#include <algorithm>

namespace quorril::TextLimits {

QString cut(const QString &text, qsizetype maximum)
{
    if (text.size() <= maximum)
        return text;
    // A negative maximum gives an empty string.
    qsizetype length = std::max<qsizetype>(maximum, 0);
    // Example: maximum 3 with a pair at units 2 and 3 leaves unit 2, a high surrogate, last, so
    // the cut drops to 2 units.
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

QString withoutDirectionalFormatting(QString text)
{
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
    });
    return text;
}

} // namespace quorril::TextLimits
