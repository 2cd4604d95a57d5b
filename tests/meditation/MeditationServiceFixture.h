#pragma once

#include "AccountRoutes.h"
#include "ChatEndpoint.h"
#include "FakePcmOutput.h"
#include "MeditationChatRoutes.h"
#include "SignedInAccount.h"
#include "SpeechSynthesizer.h"
#include "audio/ConversationAudioPlayer.h"
#include "audio/SharedOpusDecoder.h"
#include "conversation/TextChatWebSocketClient.h"
#include "foundation/NotificationCenter.h"
#include "conversation/MeditationActivityState.h"
#include "meditation/MeditationStore.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace hushwend::test {

// The account's device identity for chat requests, as the program supplies it.
class AccountIdentity final : public quorril::TextChatIdentityProviding {
public:
    explicit AccountIdentity(quorril::AuthenticationManager &account) : m_account(account) {}
    QCoro::Task<std::optional<QString>> currentDeviceIMEI() override { return m_account.currentDeviceIMEI(); }

private:
    quorril::AuthenticationManager &m_account;
};

// A meditation store on the real chat client and account, signed in to the
// local service on loopback, with a player whose output moves only when the
// test renders audio, and time that moves only when the test advances it.
class MeditationServiceFixture {
public:
    static constexpr int packetBytes = 960; // one 20 ms Opus packet, decoded

    explicit MeditationServiceFixture(const QString &directory)
        : account(directory)
    {
    }

    bool start()
    {
        if (!account.start())
            return false;
        manager = account.makeManager();
        identity = std::make_unique<AccountIdentity>(*manager);
        account.signIn(*manager);
        service().state().insert(local::Meditation::packetGapKey, 0);
        return true;
    }

    // A fresh store, as the program builds it, scoped to the selected character's device.
    void makeStore(qint64 audioByteLimit = quorril::MeditationStore::Environment().audioByteLimit)
    {
        store.reset();
        auto client = std::make_shared<quorril::TextChatWebSocketClient>(
            quorril::TextChatWebSocketConfiguration{service().chatUrl()}, quorril::SharedOpusDecoder::shared(),
            account.clock);
        auto pcm = std::make_unique<FakePcmOutput>();
        output = pcm.get();
        player = std::make_shared<quorril::ConversationAudioPlayer>(std::move(pcm), &account.clock);
        chatClient = client;
        quorril::MeditationStore::Environment environment{&account.clock, &center, &activity};
        environment.audioByteLimit = audioByteLimit;
        store = std::make_unique<quorril::MeditationStore>(client, identity.get(), player, manager.get(), environment);
        store->setDeviceIMEI(QString::fromLatin1(local::Account::corwinThaleIMEI));
        playbackPosts = 0;
        center.addObserver(QStringLiteral("quorril.meditationWillBeginPlayback"), store.get(),
                           [this](const quorril::Notification &) { ++playbackPosts; });
    }

    // Lets the requests of an earlier test wind down (their waits run on the
    // test's clock) and their sockets close before the next test counts anything.
    void quiesce()
    {
        settle([this] {
            if (chatClient && chatClient->openSocketCount() > 0)
                return false;
            for (const auto &connection : chat().connections()) {
                if (connection.socket)
                    return false;
            }
            return true;
        }, 100, 60);
        chat().clearConnections();
    }

    local::LocalService &service() { return account.service; }
    local::ChatEndpoint &chat() { return *account.service.chat(); }

    // Runs the event loop until `done`. Unlike QTest::qWaitFor it never
    // sleeps between turns, so a reply streamed as many small frames arrives
    // at full speed.
    static bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000)
    {
        if (done())
            return true;
        QElapsedTimer elapsed;
        elapsed.start();
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done() || elapsed.elapsed() > timeoutMs)
                loop.quit();
        });
        poll.start(5);
        loop.exec();
        return done();
    }

    // Waits on real events while the test's clock moves in small steps, so
    // that the chat client's drain and the store's waits can end.
    bool settle(const std::function<bool()> &done, int stepMs = 100, int maxSteps = 300)
    {
        for (int step = 0; step < maxSteps; ++step) {
            if (waitUntil(done, 20))
                return true;
            account.clock.advance(std::chrono::milliseconds(stepMs));
        }
        return done();
    }

    // Plays out `seconds` of loaded audio and lets the player notice.
    void render(double seconds)
    {
        output->renderSeconds(seconds);
        account.clock.advance(std::chrono::milliseconds(200));
    }

    static QByteArray quietPacket()
    {
        return local::SpeechSynthesizer::encode(QByteArray(local::SpeechSynthesizer::kFrameSamples * 2, '\0')).value(0);
    }
    static local::ChatEndpoint::Timeline packets(int count)
    {
        local::ChatEndpoint::Timeline steps;
        const QByteArray packet = quietPacket();
        for (int i = 0; i < count; ++i)
            steps.append(local::ChatEndpoint::Step::binary(packet));
        return steps;
    }
    static local::ChatEndpoint::Step stopMessage()
    {
        return local::ChatEndpoint::Step::text(local::ChatEndpoint::ttsMessage(QStringLiteral("stop")));
    }

    SignedInAccount account;
    std::unique_ptr<quorril::AuthenticationManager> manager;
    std::unique_ptr<AccountIdentity> identity;
    quorril::NotificationCenter center;
    quorril::MeditationActivityState activity;
    std::shared_ptr<quorril::TextChatWebSocketClient> chatClient;
    std::shared_ptr<quorril::ConversationAudioPlayer> player;
    FakePcmOutput *output = nullptr;
    std::unique_ptr<quorril::MeditationStore> store;
    int playbackPosts = 0;
};

} // namespace hushwend::test
