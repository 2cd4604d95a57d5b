#pragma once

#include "ContentRecords.h"
#include "l10n/AppLanguage.h"

#include <QCoro/QCoroTask>
#include <QList>

namespace quorril {

// The meditation themes of the interface language.
class MeditationGuidanceServing {
public:
    virtual ~MeditationGuidanceServing() = default;
    virtual bool isMeditationGuidanceAuthenticated() const = 0;
    // Every page of the theme list; throws AppAPIError.
    virtual QCoro::Task<QList<MeditationGuidance>> fetchMeditationGuidances(AppLanguage language) = 0;
};

} // namespace quorril
