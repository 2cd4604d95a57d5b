/*
 * Defines one stored pet character entirely as data, in a StoredPetCharacterPlugin::Members
 * aggregate. The data covers identity and voice-chat fields, skin, dock colours, blink timing,
 * localisation keys, meditation copy, quick actions, guidance steps and conversation starters. The
 * plugin itself adds only hover and card actions, built by base-class helpers from its own keys.
 * Every user-facing text is an L10nKey, mixing character-specific keys with shared cultivation and
 * meditation ones.
 */
#include "AldricVennPlugin.h"

namespace quorril {

namespace {
using K = L10nKey;
using Behavior = PetConversationQuickActionBehavior;

// Builds a fresh Members value on each call. Designated initializers must appear in the
// declaration order of Members, so a field cannot be moved or inserted out of order. Members left
// out take their defaults. The numeric skin, colour and blink values are used exactly as written.
StoredPetCharacterPlugin::Members members()
{
    // Each ID joins this prefix to a name. For example, "aldricVenn.quickAction.wisdom" and
    // "aldricVenn.guidance.actAndReflect", while starters join directly, as in
    // "aldricVenn.debtPlan".
    const QString prefix = QStringLiteral("aldricVenn.");
    // There are five quick actions, four guidance steps and ten starters. In the copy list, the
    // card title and card prompt keys fill two pairs of positions each. Only the daily fortune
    // action opens something; the other quick actions send their prompt key. The daily almanac
    // action sends the same key as dailyAlmanacReminderPromptKey.
    return {
        .character = PetCharacter::aldricVenn,
        .conversationSerialNumber = QStringLiteral("KXRVO104"),
        .voiceChatRequestType = 6,
        .voiceChatRoleName = QStringLiteral("aldric_venn"),
        .skin = {QStringLiteral("aldric-venn-idle"),
                 {QStringLiteral("aldric-venn-eyes-closed"), QSizeF(0, 0), QSizeF(-1.5, -65), QSizeF(58, 23),
                  QSizeF(62, 28), 1.0}},
        .edgeDockAppearance = {{0.065, 0.055, 0.055, 0.9},
                               {0.5, 0.35, 0.27, 0.96},
                               {0.34, 0.23, 0.19, 0.98},
                               {0.2, 0.13, 0.12, 0.9}},
        .blinkProfile = {1'050'000'000, {3'800'000'000, 6'500'000'000}, 78'000'000, 0.045, 0.065, 0.22, 115'000'000},
        .copy = {K::aldricVenn, K::aldricVennGlyph, K::aldricVennCardTitle, K::aldricVennCardPrompt,
                 K::aldricVennCardTitle, K::aldricVennCardPrompt, K::aldricVennInitialGreeting, K::aldricVennThinking},
        .meditationCopy = {true,
                           K::aldricCultivationWindowTitle,
                           K::aldricCultivationSubtitle,
                           K::cultivationTopicLabel,
                           K::aldricCultivationNoTopic,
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
                           K::aldricCultivationPlayingHint,
                           K::meditationPausedHint,
                           K::cultivationCompletedHint,
                           K::aldricCultivationCharacterUnavailable,
                           K::cultivationConnectionError,
                           K::cultivationAudioTooShort,
                           K::cultivationPlaybackFailed,
                           K::cultivationRequestCommand,
                           K::cultivationThemeRequestCommandFormat},
        .dailyAlmanacReminderPromptKey = K::dailyAlmanacPrompt,
        .conversationQuickActions =
            {
                {prefix + "quickAction.dailyFortune", K::dailyFortune, Behavior::openDailyFortune(), "sun.max.fill"},
                {prefix + "quickAction.dailyAlmanac", K::dailyAlmanac, Behavior::sendPrompt(K::dailyAlmanacPrompt),
                 "calendar"},
                {prefix + "quickAction.wisdom", K::aldricConversationQuickWisdom,
                 Behavior::sendPrompt(K::aldricConversationQuickWisdomPrompt), "lightbulb.fill"},
                {prefix + "quickAction.chuanxilu", K::aldricConversationQuickChuanxilu,
                 Behavior::sendPrompt(K::aldricConversationQuickChuanxiluPrompt), "book.closed.fill"},
                {prefix + "quickAction.daxue", K::aldricConversationQuickDaxue,
                 Behavior::sendPrompt(K::aldricConversationQuickDaxuePrompt), "text.book.closed.fill"},
            },
        .conversationGuidance =
            PetConversationGuidance{
                K::aldricConversationGuidanceTitle,
                K::aldricConversationGuidanceIntro,
                K::aldricConversationPrincipleTitle,
                K::aldricConversationPrincipleBody,
                K::aldricConversationProcessTitle,
                K::aldricConversationProcessSubtitle,
                {
                    {prefix + "guidance.nameSituation", K::aldricConversationStepNameSituation,
                     K::aldricConversationStepNameSituationDetail},
                    {prefix + "guidance.noticeIntention", K::aldricConversationStepNoticeIntention,
                     K::aldricConversationStepNoticeIntentionDetail},
                    {prefix + "guidance.clarifyKnowledge", K::aldricConversationStepClarifyKnowledge,
                     K::aldricConversationStepClarifyKnowledgeDetail},
                    {prefix + "guidance.actAndReflect", K::aldricConversationStepActAndReflect,
                     K::aldricConversationStepActAndReflectDetail},
                },
            },
        .conversationStarters =
            {
                {prefix + "careerDirection", K::aldricStarterCareerDirection},
                {prefix + "burnoutBoundaries", K::aldricStarterBurnoutBoundaries},
                {prefix + "relationshipPlan", K::aldricStarterRelationshipPlan},
                {prefix + "jobSearch", K::aldricStarterJobSearch},
                {prefix + "inflationPlan", K::aldricStarterInflationPlan},
                {prefix + "debtPlan", K::aldricStarterDebtPlan},
                {prefix + "returnToWork", K::aldricStarterReturnToWork},
                {prefix + "familyDecision", K::aldricStarterFamilyDecision},
                {prefix + "motherhoodCareer", K::aldricStarterMotherhoodCareer},
                {prefix + "studentLoanPlan", K::aldricStarterStudentLoanPlan},
            },
    };
}
} // namespace

// All character data is handed to the base class; the plugin keeps no state of its own.
AldricVennPlugin::AldricVennPlugin()
    : StoredPetCharacterPlugin(members())
{
}

QList<PetPluginAction> AldricVennPlugin::hoverActions() const
{
    // Hover actions differ from the standard ones only by this character's talk key.
    return standardHoverActions(K::aldricVennHoverTalk);
}

QList<PetPluginAction> AldricVennPlugin::cardActions() const
{
    // The three keys are positional, so swapping them would change which action each key labels.
    return standardCardActions(K::aldricVennTalk, K::aldricVennCultivate, K::aldricVennReminder);
}

} // namespace quorril
