#pragma once

// The program-wide notification names, posted on NotificationCenter::defaultCenter()
// from the main thread. Each text is "quorril." followed by the member name.
namespace quorril::NotificationNames {

// userInfo "clickCount": the mouse-up's click count.
inline constexpr char quorrilPrimaryClick[] = "quorril.primaryClick";
inline constexpr char quorrilRequestConversation[] = "quorril.requestConversation";
inline constexpr char quorrilRequestMeditation[] = "quorril.requestMeditation";
inline constexpr char quorrilMeditationWillBeginPlayback[] = "quorril.meditationWillBeginPlayback";
inline constexpr char quorrilRequestDailyFortune[] = "quorril.requestDailyFortune";
inline constexpr char quorrilRequestFortuneTelling[] = "quorril.requestFortuneTelling";
inline constexpr char quorrilRequestMusicPlayer[] = "quorril.requestMusicPlayer";
inline constexpr char quorrilRequestAppUpdate[] = "quorril.requestAppUpdate";
inline constexpr char quorrilRequestDailyAlmanacReminder[] = "quorril.requestDailyAlmanacReminder";
// object: the DailyAlmanacReminderDelivery just put into the delivery queue.
inline constexpr char quorrilDailyAlmanacReminderDue[] = "quorril.dailyAlmanacReminderDue";
inline constexpr char quorrilDismissReminderBubble[] = "quorril.dismissReminderBubble";
inline constexpr char quorrilOpenReminderImage[] = "quorril.openReminderImage";
inline constexpr char quorrilDismissInteractionCard[] = "quorril.dismissInteractionCard";
// userInfo "interactionCardActionID": the identifier of the card action under the click.
inline constexpr char quorrilPerformInteractionCardAction[] = "quorril.performInteractionCardAction";
inline constexpr char quorrilDidSignOut[] = "quorril.didSignOut";
inline constexpr char quorrilFeatureDidBecomeActive[] = "quorril.featureDidBecomeActive";

inline constexpr char clickCountKey[] = "clickCount";
inline constexpr char interactionCardActionIDKey[] = "interactionCardActionID";

} // namespace quorril::NotificationNames
