// A question through the whole conversation engine against the local service:
// the real chat client and account, the real media stores.
#include "FakeConversationAccount.h"
#include "SignedInAccount.h"
#include "app/AccountChatIdentity.h"
#include "audio/SharedOpusDecoder.h"
#include "conversation/ConversationStore.h"
#include "conversation/TextChatWebSocketClient.h"
#include "foundation/Preferences.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace quorril;
using namespace hushwend::test;
using namespace std::chrono_literals;

class TestConversationEndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QTemporaryDir m_dir;
    std::unique_ptr<SignedInAccount> m_account;
    std::unique_ptr<AuthenticationManager> m_manager;
    std::unique_ptr<AccountChatIdentity> m_identity;
    std::unique_ptr<ConversationVoiceStore> m_voices;
    std::unique_ptr<ConversationImageStore> m_images;
    std::unique_ptr<ConversationStore> m_store;

    const ConversationMessage &reply() const { return m_store->messages().last(); }

private Q_SLOTS:
    void initTestCase()
    {
        isolateUserFolders(m_home);
        Preferences::standard().setString(QStringLiteral("quorril.language"), QStringLiteral("english"));
        m_account = std::make_unique<SignedInAccount>(m_dir.path());
        QVERIFY(m_account->start());
        m_manager = m_account->makeManager();
        m_account->signIn(*m_manager);
        m_identity = std::make_unique<AccountChatIdentity>(*m_manager);
        m_voices = std::make_unique<ConversationVoiceStore>(m_dir.filePath(QStringLiteral("voices")));
        m_images = std::make_unique<ConversationImageStore>(m_dir.filePath(QStringLiteral("images")));
        auto client = std::make_shared<TextChatWebSocketClient>(
            TextChatWebSocketConfiguration{m_account->service.chatUrl()}, SharedOpusDecoder::shared(),
            m_account->clock);
        m_store = std::make_unique<ConversationStore>(client, m_identity.get(), m_manager.get(),
                                                      Preferences::standard(),
                                                      std::make_shared<FakeConversationAudioPlayer>(), m_voices.get(),
                                                      m_manager.get(), m_images.get(),
                                                      ZavuriImagePollingConfiguration{}, m_account->clock);
    }
    void cleanupTestCase()
    {
        m_store.reset();
        m_identity.reset();
        m_manager.reset();
        m_account.reset();
    }

    void fortuneQuestionGetsTextSpeechAndImage()
    {
        auto task = m_store->send(QStringLiteral("What does my fortune say today?"));
        QVERIFY(QTest::qWaitFor([&] { return !m_store->isReplying(); }, 30000));
        QVERIFY(!reply().text.isEmpty());
        QVERIFY(!reply().isStreaming);
        QCOMPARE(reply().audio->state, ConversationAudioState::complete);
        QVERIFY(reply().serverItemID.has_value());
        QCOMPARE(reply().image->state, ConversationImageState::generating);
        QVERIFY(m_store->isInteractionLocked());

        // Poll every two seconds of the clock until the service has announced
        // success and the next fetch brings the record.
        QVERIFY(QTest::qWaitFor(
            [&] {
                m_account->clock.advance(1000ms);
                return reply().image->state != ConversationImageState::generating;
            },
            30000));
        QCOMPARE(reply().image->state, ConversationImageState::ready);
        QVERIFY(reply().image->info->normalizedImageURL().has_value());
        QCOMPARE(reply().image->info->pixelSize()->height, 1536);
        QVERIFY(QTest::qWaitFor([&] { return task.isReady(); }, 10000));
        QVERIFY(!m_store->isInteractionLocked());

        // The speech is stored as a WAV file under the chat item.
        QVERIFY(QTest::qWaitFor([&] {
            return reply().audio->fileURL && reply().audio->fileURL->fileName() == *reply().serverItemID + ".wav";
        }));
        QVERIFY(QFileInfo(reply().audio->fileURL->toLocalFile()).size() > 44 + 48'000 / 2);

        // The same exchange in the next history page carries both again.
        m_store->clearForSignOut();
        m_store->requestHistoryIfAuthenticated(true);
        QVERIFY(QTest::qWaitFor([&] { return !m_store->isLoadingHistory(); }));
        QVERIFY(reply().audio && reply().audio->fileURL);
        QCOMPARE(reply().image->state, ConversationImageState::ready);
    }
};

QTEST_GUILESS_MAIN(TestConversationEndToEnd)
#include "tst_conversation_end_to_end.moc"
