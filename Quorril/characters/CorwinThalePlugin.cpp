/*
 * Builds the corwinThale plug-in from one block of constant data and supplies its hover and card
 * actions. members() runs inside the constructor and fills every StoredPetCharacterPlugin field,
 * and the inherited accessors then return that stored copy. The action lists are made on each call
 * by PetCharacterPlugin's shared helpers, which prefix every id with "corwinThale.", the form
 * perform() later matches.
 */
#include "CorwinThalePlugin.h"

namespace quorril {

namespace {
using K = L10nKey;
using Behavior = PetConversationQuickActionBehavior;

// Designated initializers must follow the declaration order of Members, so a new or moved field
// has to be placed to match. The text profiles are positional aggregates: each L10nKey lands in
// the profile field at the same position, so swapping two keys silently swaps those texts.
StoredPetCharacterPlugin::Members members()
{
    // The ids of the quick actions, guidance steps and starters are built from this prefix,
    // matching the "<raw value>.<name>" scheme that identifier() uses for actions; for example,
    // "corwinThale." plus "burnoutRestore" gives "corwinThale.burnoutRestore".
    const QString prefix = QStringLiteral("corwinThale.");
    // Blink timing follows the PetBlinkProfile field order: the first blink comes after 1.25 s and
    // later ones every 4.4 to 7.1 s. The eyes stay shut for 105 ms, closing over 0.052 s and
    // opening over 0.072 s, with a 12% chance of a second blink 140 ms later. The closed-eye
    // overlay has no source offset and a mask offset of (0, -77). Its blink mask is 56 by 22
    // (corner radius 11) and its sleep mask is 60 by 27.
    return {
        .character = PetCharacter::corwinThale,
        .conversationSerialNumber = QStringLiteral("KXRVO108"),
        .voiceChatRequestType = 7,
        .voiceChatRoleName = QStringLiteral("zavuri_priest"),
        .skin = {QStringLiteral("corwin-thale-idle"),
                 {QStringLiteral("corwin-thale-eyes-closed"), QSizeF(0, 0), QSizeF(0, -77), QSizeF(56, 22),
                  QSizeF(60, 27), 0.95}},
        .edgeDockAppearance = {{0.055, 0.065, 0.075, 0.9},
                               {0.58, 0.39, 0.25, 0.96},
                               {0.4, 0.25, 0.16, 0.98},
                               {0.24, 0.14, 0.09, 0.9}},
        .blinkProfile = {1'250'000'000, {4'400'000'000, 7'100'000'000}, 105'000'000, 0.052, 0.072, 0.12, 140'000'000},
        .copy = {K::corwinThale, K::corwinThaleGlyph, K::corwinThaleConversationTitle, K::corwinThaleConversationPrompt,
                 K::corwinThaleCardTitle, K::corwinThaleCardPrompt, K::corwinThaleInitialGreeting,
                 K::corwinThaleThinking},
        .meditationCopy = {false,
                           K::corwinCultivationWindowTitle,
                           K::corwinCultivationSubtitle,
                           K::cultivationTopicLabel,
                           K::corwinCultivationNoTopic,
                           K::cultivationStart,
                           K::meditationPreparing,
                           K::meditationPause,
                           K::meditationResume,
                           K::meditationReplay,
                           K::meditationTryAgain,
                           K::cultivationNext,
                           K::cultivationIdleHint,
                           K::meditationBufferingHint,
                           K::meditationBufferProgressFormat,
                           K::corwinCultivationPlayingHint,
                           K::meditationPausedHint,
                           K::cultivationCompletedHint,
                           K::corwinCultivationCharacterUnavailable,
                           K::cultivationConnectionError,
                           K::cultivationAudioTooShort,
                           K::cultivationPlaybackFailed,
                           K::cultivationRequestCommand,
                           K::cultivationThemeRequestCommandFormat},
        .dailyAlmanacReminderPromptKey = K::dailyAlmanacPrompt,
        .conversationQuickActions =
            {
                {prefix + "quickAction.dailyFortune", K::dailyFortune, Behavior::openDailyFortune(), "sun.max.fill"},
                {prefix + "quickAction.fortuneTelling", K::fortuneTelling, Behavior::openFortuneTelling(), "sparkles"},
                {prefix + "quickAction.dailyAlmanac", K::dailyAlmanac, Behavior::sendPrompt(K::dailyAlmanacPrompt),
                 "calendar"},
                {prefix + "quickAction.taoism", K::corwinConversationSkillTaoism,
                 Behavior::sendPrompt(K::corwinConversationSkillTaoismPrompt), "circle.lefthalf.filled"},
                {prefix + "quickAction.daoDeJing", K::corwinConversationSkillDaoDeJing,
                 Behavior::sendPrompt(K::corwinConversationSkillDaoDeJingPrompt), "book.closed.fill"},
                {prefix + "quickAction.pellwick", K::corwinConversationSkillPellwick,
                 Behavior::sendPrompt(K::corwinConversationSkillPellwickPrompt), "leaf.fill"},
            },
        .conversationGuidance =
            PetConversationGuidance{
                K::corwinConversationGuidanceTitle,
                K::corwinConversationGuidanceIntro,
                K::corwinConversationPrincipleTitle,
                K::corwinConversationPrincipleBody,
                K::corwinConversationProcessTitle,
                K::corwinConversationProcessSubtitle,
                {
                    {prefix + "guidance.nameMoment", K::corwinConversationStepNameMoment,
                     K::corwinConversationStepNameMomentDetail},
                    {prefix + "guidance.loosenUrgency", K::corwinConversationStepLoosenUrgency,
                     K::corwinConversationStepLoosenUrgencyDetail},
                    {prefix + "guidance.seeAgain", K::corwinConversationStepSeeAgain,
                     K::corwinConversationStepSeeAgainDetail},
                    {prefix + "guidance.formNextStep", K::corwinConversationStepFormNextStep,
                     K::corwinConversationStepFormNextStepDetail},
                },
            },
        .conversationStarters =
            {
                {prefix + "burnoutRestore", K::corwinStarterBurnoutRestore},
                {prefix + "daoDailyPace", K::corwinStarterDaoDailyPace},
                {prefix + "choiceClarity", K::corwinStarterChoiceClarity},
                {prefix + "daoWorkEffort", K::corwinStarterDaoWorkEffort},
                {prefix + "relationshipHarmony", K::corwinStarterRelationshipHarmony},
                {prefix + "daoDailyRelating", K::corwinStarterDaoDailyRelating},
                {prefix + "workRestRhythm", K::corwinStarterWorkRestRhythm},
                {prefix + "daoWorkMeasure", K::corwinStarterDaoWorkMeasure},
                {prefix + "financialCalm", K::corwinStarterFinancialCalm},
                {prefix + "daoManagement", K::corwinStarterDaoManagement},
            },
    };
}
} // namespace

// Hands the whole data set to the base class, which moves it into its single stored copy.
CorwinThalePlugin::CorwinThalePlugin()
    : StoredPetCharacterPlugin(members())
{
}

QList<PetPluginAction> CorwinThalePlugin::hoverActions() const
{
    // Hover bar order is talk, update (offered only while an app update is available), then more;
    // only the talk title is specific to this character.
    return standardHoverActions(K::corwinThaleHoverTalk);
}

QList<PetPluginAction> CorwinThalePlugin::cardActions() const
{
    // Card order is talk, meditate (titled with the cultivate key), healing music, then reminder.
    // perform() maps these to openConversation, openMeditation, openMusicPlayer and
    // openDailyAlmanacReminder.
    return standardCardActions(K::corwinThaleTalk, K::corwinThaleCultivate, K::corwinThaleReminder);
}

} // namespace quorril
