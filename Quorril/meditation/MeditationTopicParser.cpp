#include "MeditationTopicParser.h"

#include <QRegularExpression>

namespace quorril {

namespace {
constexpr char16_t kOpening = u'\u3016';
constexpr char16_t kClosing = u'\u3017';
} // namespace

std::optional<QString> MeditationTopicParser::append(const QString &chunk)
{
    if (topic || chunk.isEmpty())
        return std::nullopt;
    buffer += chunk;
    for (;;) {
        const qsizetype opening = buffer.indexOf(QChar(kOpening));
        if (opening < 0)
            return std::nullopt;
        const qsizetype closing = buffer.indexOf(QChar(kClosing), opening + 1);
        if (closing < 0) {
            buffer.remove(0, opening);
            return std::nullopt;
        }
        static const QRegularExpression whiteSpace(QStringLiteral("\\s+"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
        const QString joined = buffer.mid(opening + 1, closing - opening - 1)
                                   .split(whiteSpace, Qt::SkipEmptyParts)
                                   .join(QLatin1Char(' '));
        buffer.remove(0, closing + 1);
        if (!joined.isEmpty()) {
            topic = joined;
            buffer.clear();
            return joined;
        }
    }
}

} // namespace quorril
