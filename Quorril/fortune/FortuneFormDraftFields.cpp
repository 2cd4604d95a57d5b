/*
 * Encodes the kept fields of a fortune form to JSON and back, and builds per-device preference
 * keys for drafts and saved topics. writeTo always writes both dates but only the optionals that
 * are present; readFrom requires both dates and takes the other fields when they are there. Every
 * storage helper goes through scopedKey, so a missing or blank identity makes loads empty and
 * saves do nothing.
 */
#include "FortuneFormDraftFields.h"

#include "FortuneJson.h"
#include "foundation/Preferences.h"

namespace quorril {

void FortuneFormDraftFields::writeTo(QJsonObject &json) const
{
    if (gender)
        json.insert(QStringLiteral("gender"), gender->rawValue());
    json.insert(QStringLiteral("birthDate"), Json::toReferenceSeconds(birthDate));
    json.insert(QStringLiteral("birthTime"), Json::toReferenceSeconds(birthTime));
    if (topicIDs)
        json.insert(QStringLiteral("topicIDs"), FortuneJson::fromSet(*topicIDs));
    if (selectedCustomTopics)
        json.insert(QStringLiteral("selectedCustomTopics"), FortuneJson::fromSet(*selectedCustomTopics));
    if (customTopicDraft)
        json.insert(QStringLiteral("customTopicDraft"), *customTopicDraft);
}

bool FortuneFormDraftFields::readFrom(Json::Reader &reader)
{
    if (const auto genderText = reader.string(QStringLiteral("gender"))) {
        // A text naming no case leaves gender empty and fails the reader; an absent key leaves the
        // previous gender untouched.
        gender = DailyFortuneGender::fromRawValue(*genderText);
        if (!gender)
            reader.fail(QStringLiteral("gender"), "\"male\" or \"female\"");
    }
    const auto date = FortuneJson::date(reader, QStringLiteral("birthDate"));
    const auto time = FortuneJson::date(reader, QStringLiteral("birthTime"));
    FortuneJson::require(reader, QStringLiteral("birthDate"), bool(date), "number");
    FortuneJson::require(reader, QStringLiteral("birthTime"), bool(time), "number");
    // A missing date becomes a null QDateTime rather than keeping an earlier value; readFrom then
    // returns false.
    birthDate = date.value_or(QDateTime());
    birthTime = time.value_or(QDateTime());
    topicIDs = FortuneJson::topicSet(reader, QStringLiteral("topicIDs"));
    selectedCustomTopics = FortuneJson::topicSet(reader, QStringLiteral("selectedCustomTopics"));
    // The draft text is passed through bounded with kFreeTextLength; when the key is absent, the
    // previous draft text stays.
    if (const auto text = reader.string(QStringLiteral("customTopicDraft")))
        customTopicDraft = FortuneJson::bounded(*text, FortuneJson::kFreeTextLength);
    return !reader.failed();
}

namespace FortuneFormStorage {

std::optional<QString> scopedKey(const QString &prefix, const std::optional<QString> &deviceIMEI)
{
    if (!deviceIMEI)
        return std::nullopt;
    // Trimming makes " abc " and "abc" share one entry, and an identity of only spaces counts as
    // none.
    const QString identity = deviceIMEI->trimmed();
    if (identity.isEmpty())
        return std::nullopt;
    return prefix + QStringLiteral(".imei.") + identity;
}

std::optional<QByteArray> loadData(const Preferences &preferences, const QString &prefix,
                                   const std::optional<QString> &deviceIMEI)
{
    const auto key = scopedKey(prefix, deviceIMEI);
    if (!key)
        return std::nullopt;
    return preferences.dataValue(*key);
}

void saveData(Preferences &preferences, const QString &prefix, const std::optional<QString> &deviceIMEI,
              const QByteArray &data)
{
    if (const auto key = scopedKey(prefix, deviceIMEI))
        preferences.setData(*key, data);
}

QStringList loadTopics(const Preferences &preferences, const QString &prefix,
                       const std::optional<QString> &deviceIMEI)
{
    const auto key = scopedKey(prefix, deviceIMEI);
    if (!key)
        return {};
    // A stored list goes through boundedTopics before use; a missing entry gives an empty list.
    return FortuneJson::boundedTopics(preferences.stringListValue(*key).value_or(QStringList()));
}

void saveTopics(Preferences &preferences, const QString &prefix, const std::optional<QString> &deviceIMEI,
                const QStringList &topics)
{
    if (const auto key = scopedKey(prefix, deviceIMEI))
        preferences.setStringList(*key, topics);
}

} // namespace FortuneFormStorage

} // namespace quorril
