#pragma once

#include "PetBlinkProfile.h"
#include "PetCharacter.h"
#include "PetCharacterCopyProfile.h"
#include "PetCharacterSkin.h"
#include "PetConversationGuidance.h"
#include "PetConversationQuickAction.h"
#include "PetConversationStarter.h"
#include "PetEdgeDockAppearance.h"
#include "PetMeditationCopyProfile.h"
#include "PetPluginAction.h"
#include "PetPluginActionContext.h"

#include <QList>
#include <QString>
#include <optional>

namespace quorril {

// Everything that differs between the characters, as data. Behaviour that
// depends on the character reads it from here rather than testing which
// character is selected.
class PetCharacterPlugin {
public:
    virtual ~PetCharacterPlugin() = default;

    virtual PetCharacter character() const = 0;
    // The account's instance of the character is the first character info
    // whose serial number equals this.
    virtual QString conversationSerialNumber() const = 0;
    // Sent with music requests.
    virtual int voiceChatRequestType() const = 0;
    virtual QString voiceChatRoleName() const = 0;
    virtual const PetCharacterSkin &skin() const = 0;
    virtual const PetEdgeDockAppearance &edgeDockAppearance() const = 0;
    virtual const PetBlinkProfile &blinkProfile() const = 0;
    virtual const PetCharacterCopyProfile &copy() const = 0;
    virtual const PetMeditationCopyProfile &meditationCopy() const = 0;
    virtual L10nKey dailyAlmanacReminderPromptKey() const = 0;
    virtual QList<PetPluginAction> hoverActions() const = 0;
    virtual QList<PetPluginAction> cardActions() const = 0;
    virtual const QList<PetConversationQuickAction> &conversationQuickActions() const = 0;
    virtual const std::optional<PetConversationGuidance> &conversationGuidance() const = 0;
    virtual const QList<PetConversationStarter> &conversationStarters() const = 0;

    // Calls the one callback of `context` that stands for one of this
    // character's own actions; any other identifier, including another
    // character's action, does nothing. Sign-in, an idle conversation and
    // availability are checked by the caller.
    virtual void perform(const PetPluginAction &action, const PetPluginActionContext &context) const;

    L10nKey meditationRequestCommandKey() const { return meditationCopy().requestCommandKey; }
    L10nKey meditationThemedRequestCommandFormatKey() const { return meditationCopy().themedRequestCommandFormatKey; }

protected:
    // "<raw value>.<name>", the identifier scheme of every action, step and starter.
    QString identifier(const QString &name) const;
    // The hover bar and card actions both characters offer, apart from titles.
    QList<PetPluginAction> standardHoverActions(L10nKey talkTitle) const;
    QList<PetPluginAction> standardCardActions(L10nKey talkTitle, L10nKey meditateTitle, L10nKey reminderTitle) const;
};

} // namespace quorril
