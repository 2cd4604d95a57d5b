/*
 * Renders a submitted fortune-telling request as its localized prompt.
 */
#include "FortuneTellingRequest.h"

#include "FortunePrompt.h"
#include "FortuneTopic.h"
#include "l10n/L10n.h"

namespace quorril {

QString FortuneTellingRequest::prompt(AppLanguage language) const
{
    // The arguments are, in order: focus, period title, gender title, calendar name, birth date
    // and birth time; the format text decides where each one lands.
    return L10n::format(L10nKey::fortuneTellingPromptFormat, language,
                        {FortunePrompt::focus(FortuneTellingTopic::suggestions(), topicIDs, customTopics, language),
                         L10n::text(period.titleKey(), language), L10n::text(gender.titleKey(), language),
                         L10n::text(L10nKey::dailyFortuneGregorianCalendar, language),
                         FortunePrompt::formattedDate(birthDate), FortunePrompt::formattedTime(birthTime)});
}

} // namespace quorril
