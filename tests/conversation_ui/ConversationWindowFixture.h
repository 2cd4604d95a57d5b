#pragma once

#include "ConversationStoreFixture.h"
#include "FakePcmInput.h"
#include "common/AppFeatureActivity.h"
#include "audio/VoiceInputRecorder.h"
#include "conversation_ui/ConversationAccountGate.h"
#include "foundation/NotificationCenter.h"

#include <functional>

namespace hushwend::test {

// A sign-in gate the test opens and closes; a parked action waits in `pending`.
class FakeAccountGate final : public quorril::ConversationAccountGate {
public:
    bool signedIn = true;
    std::function<void()> pending;
    int signInRequests = 0;
    QHash<quorril::PetCharacter, QString> imeis;

    bool isAuthenticated() const override { return signedIn; }
    void requireAuthentication(std::function<void()> action) override
    {
        if (signedIn) {
            action();
            return;
        }
        pending = std::move(action);
        ++signInRequests;
    }
    std::optional<QString> deviceIMEI(quorril::PetCharacter character) const override
    {
        return imeis.contains(character) ? std::optional(imeis.value(character)) : std::nullopt;
    }
    std::optional<QString> currentDeviceIMEI() const override { return QStringLiteral("imei-1"); }
    void signIn()
    {
        signedIn = true;
        Q_EMIT authenticationChanged();
        if (auto action = std::exchange(pending, {}))
            action();
    }
};

// The conversation store's fixture with what the window adds: the gate, the
// feature activity, a recorder on a fed input and the notification centre.
struct ConversationWindowFixture : ConversationStoreFixture {
    FakeAccountGate gate;
    quorril::NotificationCenter center;
    quorril::AppFeatureActivity activity{clock, center};
    FakePcmInput *input = nullptr;

    std::unique_ptr<quorril::VoiceInputRecorder> makeRecorder()
    {
        auto fake = std::make_unique<FakePcmInput>();
        input = fake.get();
        return std::make_unique<quorril::VoiceInputRecorder>(std::move(fake), &clock);
    }
    // Records `seconds` of speech in 50 ms steps, as the meter sees it.
    void speak(double seconds)
    {
        for (int step = 0; step < int(seconds * 20 + 0.5); ++step) {
            input->feedSeconds(0.05);
            clock.advance(std::chrono::milliseconds(50));
        }
    }
};

} // namespace hushwend::test
