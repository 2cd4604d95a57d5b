#pragma once

#include "DailyFortuneGender.h"
#include "l10n/AppLanguage.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <optional>

namespace quorril {

// One submitted daily-fortune form. Fortune reminders keep it in its JSON
// form and render its prompt again whenever they fetch, so both are binding.
struct DailyFortuneRequest {
    DailyFortuneGender gender;
    QDateTime birthDate; // only its calendar day counts
    QDateTime birthTime; // only its hour and minute count
    QSet<QString> topicIDs;
    QStringList customTopics; // in the order they are listed

    // The question sent into the conversation, in `language`.
    QString prompt(AppLanguage language) const;

    // All five keys; dates as seconds since 2001-01-01 00:00:00 UTC.
    QJsonObject toJson() const;
    // Every key is required and strictly typed; extra keys are ignored.
    static std::optional<DailyFortuneRequest> fromJson(const QJsonValue &json, QString *error = nullptr);

    friend bool operator==(const DailyFortuneRequest &, const DailyFortuneRequest &) = default;
};

} // namespace quorril
