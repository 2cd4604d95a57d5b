/*
 * Builds the text pieces of fortune prompts: the joined topic titles and the local date and time
 * of an instant.
 */
#include "FortunePrompt.h"

#include "l10n/L10n.h"

namespace quorril::FortunePrompt {

QString focus(const QList<FortuneTopic> &table, const QSet<QString> &topicIDs, const QStringList &customTopics,
              AppLanguage language)
{
    QStringList items;
    for (const FortuneTopic &topic : table) {
        if (topicIDs.contains(topic.id))
            items.append(L10n::text(topic.titleKey, language));
    }
    // Custom topics follow the table titles as given, with no sorting and no check against the
    // table's titles.
    items.append(customTopics);
    return items.join(language == AppLanguage::chinese ? QStringLiteral("、") : QStringLiteral(", "));
}

QString formattedDate(const QDateTime &instant)
{
    const QDate day = instant.toLocalTime().date();
    // An invalid instant gives an invalid day, which renders as zeros instead of failing; the time
    // below does the same.
    if (!day.isValid())
        return QStringLiteral("0000-00-00");
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

QString formattedTime(const QDateTime &instant)
{
    const QTime time = instant.toLocalTime().time();
    if (!time.isValid())
        return QStringLiteral("00:00");
    return QString::asprintf("%02d:%02d", time.hour(), time.minute());
}

} // namespace quorril::FortunePrompt
