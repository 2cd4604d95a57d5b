/*
 * Turns a daily-fortune request into its localized question text and into and out of a JSON
 * object. The prompt fills the format's slots in a fixed order: topic focus, gender title,
 * calendar name, birth date, birth time. fromJson first reads every field, then checks each one
 * through the reader, and only dereferences values once the reader reports no failure; the gender
 * text is mapped to a case last.
 */
#include "DailyFortuneRequest.h"

#include "FortuneJson.h"
#include "FortunePrompt.h"
#include "FortuneTopic.h"
#include "l10n/L10n.h"

namespace quorril {

QString DailyFortuneRequest::prompt(AppLanguage language) const
{
    // The five arguments are positional, so their order must match the placeholders of
    // dailyFortunePromptFormat in every language.
    return L10n::format(L10nKey::dailyFortunePromptFormat, language,
                        {FortunePrompt::focus(DailyFortuneTopic::suggestions(), topicIDs, customTopics, language),
                         L10n::text(gender.titleKey(), language),
                         L10n::text(L10nKey::dailyFortuneGregorianCalendar, language),
                         FortunePrompt::formattedDate(birthDate), FortunePrompt::formattedTime(birthTime)});
}

QJsonObject DailyFortuneRequest::toJson() const
{
    return {{QStringLiteral("gender"), gender.rawValue()},
            {QStringLiteral("birthDate"), Json::toReferenceSeconds(birthDate)},
            {QStringLiteral("birthTime"), Json::toReferenceSeconds(birthTime)},
            {QStringLiteral("topicIDs"), FortuneJson::fromSet(topicIDs)},
            {QStringLiteral("customTopics"), QJsonArray::fromStringList(customTopics)}};
}

std::optional<DailyFortuneRequest> DailyFortuneRequest::fromJson(const QJsonValue &json, QString *error)
{
    // Writes the message only when the caller passed an error pointer, and always yields no
    // request.
    auto failed = [error](const QString &message) -> std::optional<DailyFortuneRequest> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    if (!json.isObject())
        return failed(QStringLiteral("daily fortune request: expected an object"));
    Json::Reader reader(json.toObject());
    const auto genderText = reader.string(QStringLiteral("gender"));
    const auto birthDate = FortuneJson::date(reader, QStringLiteral("birthDate"));
    const auto birthTime = FortuneJson::date(reader, QStringLiteral("birthTime"));
    const auto topicIDs = FortuneJson::topicSet(reader, QStringLiteral("topicIDs"));
    const auto customTopics = FortuneJson::topics(reader, QStringLiteral("customTopics"));
    // The dereferences at the end rely on these checks making reader.failed() true whenever one of
    // the optionals is empty.
    FortuneJson::require(reader, QStringLiteral("gender"), bool(genderText), "text");
    FortuneJson::require(reader, QStringLiteral("birthDate"), bool(birthDate), "number");
    FortuneJson::require(reader, QStringLiteral("birthTime"), bool(birthTime), "number");
    FortuneJson::require(reader, QStringLiteral("topicIDs"), bool(topicIDs), "array of texts");
    FortuneJson::require(reader, QStringLiteral("customTopics"), bool(customTopics), "array of texts");
    if (reader.failed())
        return failed(QStringLiteral("daily fortune request: ") + reader.error());
    // A well-typed gender text that names no case is rejected separately, after the type checks
    // have passed.
    const auto gender = DailyFortuneGender::fromRawValue(*genderText);
    if (!gender)
        return failed(QStringLiteral("daily fortune request: unknown gender"));
    return DailyFortuneRequest{*gender, *birthDate, *birthTime, *topicIDs, *customTopics};
}

} // namespace quorril
