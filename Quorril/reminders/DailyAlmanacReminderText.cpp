#include "DailyAlmanacReminderText.h"

#include <QStringList>

namespace quorril::DailyAlmanacReminderText {

QString removingThinkingPreface(const QString &text)
{
    // Tested in this order: the variants with a full stop come first so that
    // the stop goes with the phrase.
    static const QStringList phrases{
        QStringLiteral("正在思考中，请稍等片刻。"),
        QStringLiteral("正在思考中，请稍等片刻"),
        QStringLiteral("Thinking, please wait a moment."),
        QStringLiteral("Thinking, please wait a moment"),
    };
    const QString trimmed = text.trimmed();
    for (const QString &phrase : phrases) {
        if (trimmed.startsWith(phrase))
            return trimmed.mid(phrase.size()).trimmed();
    }
    return trimmed;
}

} // namespace quorril::DailyAlmanacReminderText
