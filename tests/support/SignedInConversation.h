#pragma once

#include "FakeConversationAccount.h"
#include "SignedInAccount.h"
#include "app/AccountChatIdentity.h"
#include "audio/SharedOpusDecoder.h"
#include "conversation/ConversationStore.h"
#include "conversation/TextChatWebSocketClient.h"
#include "foundation/Preferences.h"

#include <memory>

namespace hushwend::test {

// The whole conversation engine against the local service: an account signed
// in there, the real chat client on its socket, voice and image stores under
// `directory`, a silent speaker and the account's manual clock.
// Header-only: link hushwend_localservice, quorril_app and quorril_conversation.
class SignedInConversation {
public:
    explicit SignedInConversation(const QString &directory, quorril::ZavuriImagePollingConfiguration polling = {})
        : account(directory)
    {
        QVERIFY(account.start());
        manager = account.makeManager();
        account.signIn(*manager);
        identity = std::make_unique<quorril::AccountChatIdentity>(*manager);
        voices = std::make_unique<quorril::ConversationVoiceStore>(directory + QStringLiteral("/voices"));
        images = std::make_unique<quorril::ConversationImageStore>(directory + QStringLiteral("/images"));
        auto client = std::make_shared<quorril::TextChatWebSocketClient>(
            quorril::TextChatWebSocketConfiguration{account.service.chatUrl()}, quorril::SharedOpusDecoder::shared(),
            account.clock);
        store = std::make_unique<quorril::ConversationStore>(
            client, identity.get(), manager.get(), quorril::Preferences::standard(),
            std::make_shared<FakeConversationAudioPlayer>(), voices.get(), manager.get(), images.get(), polling,
            account.clock);
    }

    // The store goes first: it holds the rest.
    ~SignedInConversation()
    {
        store.reset();
        identity.reset();
        manager.reset();
    }

    SignedInAccount account;
    std::unique_ptr<quorril::AuthenticationManager> manager;
    std::unique_ptr<quorril::AccountChatIdentity> identity;
    std::unique_ptr<quorril::ConversationVoiceStore> voices;
    std::unique_ptr<quorril::ConversationImageStore> images;
    std::unique_ptr<quorril::ConversationStore> store;
};

} // namespace hushwend::test
