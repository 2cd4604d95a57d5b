/*
 * Accumulates streamed reply chunks until the first non-blank text between the two brackets
 * appears, stores it as the topic and ignores all later chunks. The buffer holds only text from an
 * unclosed opening bracket on.
 */
#include "MeditationTopicParser.h"

#include "foundation/TextLimits.h"

#include <QRegularExpression>

namespace quorril {

namespace {
constexpr char16_t kOpening = u'\u3016';
constexpr char16_t kClosing = u'\u3017';
} // namespace

std::optional<QString> MeditationTopicParser::append(const QString &chunk)
{
    // Once a topic is found, every later chunk returns nothing.
    if (topic || chunk.isEmpty())
        return std::nullopt;
    buffer += chunk;
    for (;;) {
        const qsizetype opening = buffer.indexOf(QChar(kOpening));
        if (opening < 0) {
            // Text before an opening bracket never becomes part of a topic.
            buffer.clear();
            return std::nullopt;
        }
        const qsizetype closing = buffer.indexOf(QChar(kClosing), opening + 1);
        if (closing < 0) {
            // Text before the opening bracket is dropped. The kept text is then bounded at the
            // bracket plus maximumOpenText characters.
            buffer.remove(0, opening);
            buffer = TextLimits::cut(buffer, 1 + maximumOpenText);
            return std::nullopt;
        }
        static const QRegularExpression whiteSpace(QStringLiteral("\\s+"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
        // Runs of Unicode white space collapse to single spaces, and leading and trailing ones
        // vanish. For example, "〖 calm\n sea 〗" gives "calm sea".
        const QString joined = TextLimits::withoutDirectionalFormatting(buffer.mid(opening + 1, closing - opening - 1))
                                   .split(whiteSpace, Qt::SkipEmptyParts)
                                   .join(QLatin1Char(' '));
        buffer.remove(0, closing + 1);
        // A blank pair is consumed, and the loop looks for another pair in the rest of the buffer.
        if (!joined.isEmpty()) {
            topic = TextLimits::cut(joined, maximumTopicLength);
            buffer.clear();
            return topic;
        }
    }
}

} // namespace quorril
