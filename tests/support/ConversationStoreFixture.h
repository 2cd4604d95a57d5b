#pragma once

#include "FakeConversationAccount.h"
#include "ScriptedTextChatClient.h"
#include "TestSupport.h"
#include "conversation/ConversationStore.h"
#include "ManualClock.h"
#include "foundation/Preferences.h"

#include <QTemporaryDir>

#include <memory>

namespace hushwend::test {

// A conversation store wired to a scripted chat client, a fake account and
// player, the real media stores in a temporary folder and a manual clock.
struct ConversationStoreFixture {
    QTemporaryDir folder;
    quorril::ManualClock clock;
    quorril::Preferences preferences{QString()};
    std::shared_ptr<ScriptedTextChatClient> chat = std::make_shared<ScriptedTextChatClient>();
    std::shared_ptr<FakeConversationAudioPlayer> player = std::make_shared<FakeConversationAudioPlayer>();
    FakeConversationAccount account;
    quorril::ConversationVoiceStore voiceStore{folder.filePath(QStringLiteral("voices")),
                                               [this] { return clock.now(); }};
    quorril::ConversationImageStore imageStore{folder.filePath(QStringLiteral("images"))};
    std::unique_ptr<quorril::ConversationStore> store = std::make_unique<quorril::ConversationStore>(
        chat, &account, &account, preferences, player, &voiceStore, &account, &imageStore,
        quorril::ZavuriImagePollingConfiguration{}, clock);

    const QList<quorril::ConversationMessage> &messages() const { return store->messages(); }
    const quorril::ConversationMessage &last() const { return store->messages().last(); }
};

} // namespace hushwend::test
