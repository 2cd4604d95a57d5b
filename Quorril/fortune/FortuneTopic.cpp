/*
 * Holds the fixed topic tables of the daily fortune and the fortune telling, and turns a table
 * into the id and title-key pairs that views show. Each table is built once, on its first call, as
 * a function-local static and returned by reference, so it lives as long as the program. Drafts
 * and requests keep the ids, and prompts find titles by them, so a renamed id no longer matches
 * choices already saved.
 */
#include "FortuneTopic.h"

#include <QVariantMap>

namespace quorril {

const QList<FortuneTopic> &DailyFortuneTopic::suggestions()
{
    static const QList<FortuneTopic> topics{
        {QStringLiteral("clothing"), L10nKey::dailyFortuneTagClothing},
        {QStringLiteral("doingCaution"), L10nKey::dailyFortuneTagDoingCaution},
        {QStringLiteral("speakingCaution"), L10nKey::dailyFortuneTagSpeakingCaution},
        {QStringLiteral("wealth"), L10nKey::dailyFortuneTagWealth},
        {QStringLiteral("business"), L10nKey::dailyFortuneTagBusiness},
        {QStringLiteral("supervisor"), L10nKey::dailyFortuneTagSupervisor},
        {QStringLiteral("career"), L10nKey::dailyFortuneTagCareer},
        {QStringLiteral("love"), L10nKey::dailyFortuneTagLove},
        {QStringLiteral("social"), L10nKey::dailyFortuneTagSocial},
        {QStringLiteral("study"), L10nKey::dailyFortuneTagStudy},
        {QStringLiteral("travel"), L10nKey::dailyFortuneTagTravel},
        {QStringLiteral("wellbeing"), L10nKey::dailyFortuneTagWellbeing},
        {QStringLiteral("decisions"), L10nKey::dailyFortuneTagDecisions},
        {QStringLiteral("contracts"), L10nKey::dailyFortuneTagContracts},
        {QStringLiteral("opportunities"), L10nKey::dailyFortuneTagOpportunities},
        {QStringLiteral("workplace"), L10nKey::dailyFortuneTagWorkplace},
    };
    return topics;
}

const QList<FortuneTopic> &FortuneTellingTopic::suggestions()
{
    // Reuses the daily table's id and title key where the topic is the same, such as "career";
    // health, family and home have fortune-telling keys of their own.
    static const QList<FortuneTopic> topics{
        {QStringLiteral("career"), L10nKey::dailyFortuneTagCareer},
        {QStringLiteral("love"), L10nKey::dailyFortuneTagLove},
        {QStringLiteral("health"), L10nKey::fortuneTellingTagHealth},
        {QStringLiteral("wealth"), L10nKey::dailyFortuneTagWealth},
        {QStringLiteral("family"), L10nKey::fortuneTellingTagFamily},
        {QStringLiteral("business"), L10nKey::dailyFortuneTagBusiness},
        {QStringLiteral("study"), L10nKey::dailyFortuneTagStudy},
        {QStringLiteral("social"), L10nKey::dailyFortuneTagSocial},
        {QStringLiteral("opportunities"), L10nKey::dailyFortuneTagOpportunities},
        {QStringLiteral("workplace"), L10nKey::dailyFortuneTagWorkplace},
        {QStringLiteral("home"), L10nKey::fortuneTellingTagHome},
        {QStringLiteral("travel"), L10nKey::dailyFortuneTagTravel},
    };
    return topics;
}

QVariantList fortuneTopicsForViews(const QList<FortuneTopic> &topics)
{
    QVariantList list;
    for (const FortuneTopic &topic : topics)
        list.append(QVariant::fromValue(FortuneChoice{topic.id, rawValue(topic.titleKey)}));
    return list;
}

} // namespace quorril
