#pragma once

#include "DailyFortuneGender.h"
#include "FortuneTellingPeriod.h"
#include "l10n/AppLanguage.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>

namespace quorril {

// One submitted fortune-telling form; turned into its prompt once, when it is sent.
struct FortuneTellingRequest {
    DailyFortuneGender gender;
    QDateTime birthDate; // only its calendar day counts
    QDateTime birthTime; // only its hour and minute count
    FortuneTellingPeriod period;
    QSet<QString> topicIDs;
    QStringList customTopics; // in the order the form lists them

    QString prompt(AppLanguage language) const;
};

} // namespace quorril
