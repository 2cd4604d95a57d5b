/*
 * Turns the fortune-telling draft into compact JSON and back, and keeps it and the custom topic
 * list per device through the shared form storage under this form's key prefixes. The shared
 * fields go through writeTo and readFrom; the period is written only when set and, when read back,
 * must name a known period.
 */
#include "FortuneTellingFormDraft.h"

#include <QJsonDocument>

namespace quorril {

QByteArray FortuneTellingFormDraft::toJson() const
{
    QJsonObject json;
    writeTo(json);
    if (period)
        json.insert(QStringLiteral("period"), period->rawValue());
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

std::optional<FortuneTellingFormDraft> FortuneTellingFormDraft::fromJson(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Bytes that are not a JSON object, including empty or corrupt data, give no draft.
    if (!document.isObject())
        return std::nullopt;
    Json::Reader reader(document.object());
    FortuneTellingFormDraft draft;
    // A missing period leaves it unset; a text that matches no raw value, such as "lastYear",
    // rejects the whole draft instead of dropping only the period.
    if (const auto periodText = reader.string(QStringLiteral("period"))) {
        draft.period = FortuneTellingPeriod::fromRawValue(*periodText);
        if (!draft.period)
            return std::nullopt;
    }
    // The period is read first, but the shared fields can still reject the draft afterwards.
    if (!draft.readFrom(reader))
        return std::nullopt;
    return draft;
}

std::optional<FortuneTellingFormDraft> FortuneTellingFormDraftStore::load(const std::optional<QString> &deviceIMEI,
                                                                          const Preferences &preferences)
{
    return FortuneFormStorage::loadDraft<FortuneTellingFormDraft>(preferences, keyPrefix, deviceIMEI);
}

void FortuneTellingFormDraftStore::save(const FortuneTellingFormDraft &draft,
                                        const std::optional<QString> &deviceIMEI, Preferences &preferences)
{
    FortuneFormStorage::saveDraft(preferences, keyPrefix, deviceIMEI, draft);
}

QStringList FortuneTellingCustomTopicStore::load(const std::optional<QString> &deviceIMEI,
                                                 const Preferences &preferences)
{
    return FortuneFormStorage::loadTopics(preferences, keyPrefix, deviceIMEI);
}

void FortuneTellingCustomTopicStore::save(const QStringList &topics, const std::optional<QString> &deviceIMEI,
                                          Preferences &preferences)
{
    FortuneFormStorage::saveTopics(preferences, keyPrefix, deviceIMEI, topics);
}

} // namespace quorril
