/*
 * Builds the action lists both characters share and dispatches a chosen action to the matching
 * callback. Every id comes from identifier(), which prefixes the character's raw value. As a
 * result, perform() recognises only ids minted by the same character's standardHoverActions or
 * standardCardActions.
 */
#include "PetCharacterPlugin.h"

namespace quorril {

namespace {
PetPluginAction action(QString id, L10nKey title, const char *systemImage,
    PetPluginAction::Availability availability = PetPluginAction::Availability::always)
{
    // The authentication and idle-conversation flags are always false here; only the availability
    // varies.
    return PetPluginAction {std::move(id), title, QString::fromLatin1(systemImage), false, false, availability};
}
} // namespace

QString PetCharacterPlugin::identifier(const QString &name) const
{
    return character().rawValue() + QLatin1Char('.') + name;
}

QList<PetPluginAction> PetCharacterPlugin::standardHoverActions(L10nKey talkTitle) const
{
    return {
        action(identifier(QStringLiteral("hoverTalk")), talkTitle, "bubble.left.and.bubble.right.fill"),
        action(identifier(QStringLiteral("update")), L10nKey::appUpdateAvailable, "arrow.down.circle.fill",
            PetPluginAction::Availability::appUpdateAvailable),
        action(identifier(QStringLiteral("more")), L10nKey::more, "ellipsis"),
    };
}

QList<PetPluginAction> PetCharacterPlugin::standardCardActions(
    L10nKey talkTitle, L10nKey meditateTitle, L10nKey reminderTitle) const
{
    return {
        action(identifier(QStringLiteral("talk")), talkTitle, "bubble.left.fill"),
        action(identifier(QStringLiteral("meditate")), meditateTitle, "leaf.fill"),
        action(identifier(QStringLiteral("healingMusic")), L10nKey::healingMusic, "music.note"),
        action(identifier(QStringLiteral("reminder")), reminderTitle, "bell.fill"),
    };
}

void PetCharacterPlugin::perform(const PetPluginAction &action, const PetPluginActionContext &context) const
{
    using Callback = std::function<void()> PetPluginActionContext::*;
    // Several names can share a callback: hoverTalk and talk both open the conversation.
    // openDailyFortune and showMessage have no row, so no action reaches them through this table.
    static const std::pair<const char *, Callback> table[] = {
        {"hoverTalk", &PetPluginActionContext::openConversation},
        {"more", &PetPluginActionContext::presentInteractionCard},
        {"talk", &PetPluginActionContext::openConversation},
        {"meditate", &PetPluginActionContext::openMeditation},
        {"healingMusic", &PetPluginActionContext::openMusicPlayer},
        {"reminder", &PetPluginActionContext::openDailyAlmanacReminder},
        {"update", &PetPluginActionContext::openAppUpdate},
    };
    for (const auto &[name, callback] : table) {
        // Ids are compared after prefixing, so "aldricVenn.talk" sent to the corwinThale plug-in
        // matches no row and falls through.
        if (action.id != identifier(QString::fromLatin1(name)))
            continue;
        // An empty callback is skipped, but the loop still returns after the first matching row.
        if (const auto &call = context.*callback)
            call();
        return;
    }
}

} // namespace quorril
