/*
 * Converts the daily-fortune draft to and from compact JSON, and loads and saves drafts and
 * own-topic lists in the preferences through FortuneFormStorage, each under its own key prefix and
 * the device identity.
 */
#include "DailyFortuneFormDraft.h"

#include <QJsonDocument>

namespace quorril {

QByteArray DailyFortuneFormDraft::toJson() const
{
    QJsonObject json;
    writeTo(json);
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// Text that is not a JSON object, or whose fields readFrom rejects, gives no draft at all rather
// than a partial one.
std::optional<DailyFortuneFormDraft> DailyFortuneFormDraft::fromJson(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    Json::Reader reader(document.object());
    DailyFortuneFormDraft draft;
    if (!draft.readFrom(reader))
        return std::nullopt;
    return draft;
}

// Keyed by the draft prefix plus the device identity, so each device keeps its own draft.
std::optional<DailyFortuneFormDraft> DailyFortuneFormDraftStore::load(const std::optional<QString> &deviceIMEI,
                                                                      const Preferences &preferences)
{
    return FortuneFormStorage::loadDraft<DailyFortuneFormDraft>(preferences, keyPrefix, deviceIMEI);
}

void DailyFortuneFormDraftStore::save(const DailyFortuneFormDraft &draft, const std::optional<QString> &deviceIMEI,
                                      Preferences &preferences)
{
    FortuneFormStorage::saveDraft(preferences, keyPrefix, deviceIMEI, draft);
}

// Uses a prefix of its own, so topic lists and drafts never share a key.
QStringList DailyFortuneCustomTopicStore::load(const std::optional<QString> &deviceIMEI, const Preferences &preferences)
{
    return FortuneFormStorage::loadTopics(preferences, keyPrefix, deviceIMEI);
}

void DailyFortuneCustomTopicStore::save(const QStringList &topics, const std::optional<QString> &deviceIMEI,
                                        Preferences &preferences)
{
    FortuneFormStorage::saveTopics(preferences, keyPrefix, deviceIMEI, topics);
}

} // namespace quorril
