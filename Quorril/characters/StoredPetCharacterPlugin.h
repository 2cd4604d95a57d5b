/*
 * Holds a character's data in one Members value, moved in at construction, and serves every data
 * accessor of PetCharacterPlugin from it. No member changes the stored copy after construction, so
 * references returned by skin(), copy() and the list accessors stay valid for as long as the
 * plug-in object lives. Subclasses still have to supply hoverActions() and cardActions().
 */
#pragma once

#include "PetCharacterPlugin.h"

namespace quorril {

// A plug-in whose members are constants handed over at construction; both
// characters are built on it.
class StoredPetCharacterPlugin : public PetCharacterPlugin {
public:
    // The field order here fixes the order in which designated initializers must fill it.
    struct Members {
        PetCharacter character;
        QString conversationSerialNumber;
        int voiceChatRequestType = 0;
        QString voiceChatRoleName;
        PetCharacterSkin skin;
        PetEdgeDockAppearance edgeDockAppearance;
        PetBlinkProfile blinkProfile;
        PetCharacterCopyProfile copy;
        PetMeditationCopyProfile meditationCopy;
        L10nKey dailyAlmanacReminderPromptKey;
        QList<PetConversationQuickAction> conversationQuickActions;
        // An empty optional means the character has no guidance sheet.
        std::optional<PetConversationGuidance> conversationGuidance;
        QList<PetConversationStarter> conversationStarters;
    };

    explicit StoredPetCharacterPlugin(Members members)
        : m_members(std::move(members))
    {
    }

    PetCharacter character() const override { return m_members.character; }
    // The string and integer accessors return copies; the others return references into m_members.
    QString conversationSerialNumber() const override { return m_members.conversationSerialNumber; }
    int voiceChatRequestType() const override { return m_members.voiceChatRequestType; }
    QString voiceChatRoleName() const override { return m_members.voiceChatRoleName; }
    const PetCharacterSkin &skin() const override { return m_members.skin; }
    const PetEdgeDockAppearance &edgeDockAppearance() const override { return m_members.edgeDockAppearance; }
    const PetBlinkProfile &blinkProfile() const override { return m_members.blinkProfile; }
    const PetCharacterCopyProfile &copy() const override { return m_members.copy; }
    const PetMeditationCopyProfile &meditationCopy() const override { return m_members.meditationCopy; }
    L10nKey dailyAlmanacReminderPromptKey() const override { return m_members.dailyAlmanacReminderPromptKey; }
    const QList<PetConversationQuickAction> &conversationQuickActions() const override
    {
        return m_members.conversationQuickActions;
    }
    const std::optional<PetConversationGuidance> &conversationGuidance() const override
    {
        return m_members.conversationGuidance;
    }
    const QList<PetConversationStarter> &conversationStarters() const override
    {
        return m_members.conversationStarters;
    }

private:
    Members m_members;
};

} // namespace quorril
