// A question through the whole conversation engine against the local service:
// the real chat client and account, the real media stores.
#include "SignedInConversation.h"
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
    std::unique_ptr<SignedInConversation> m_engine;

    const ConversationMessage &reply() const { return m_engine->store->messages().last(); }

private Q_SLOTS:
    void initTestCase()
    {
        isolateUserFolders(m_home);
        Preferences::standard().setString(QStringLiteral("quorril.language"), QStringLiteral("english"));
        m_engine = std::make_unique<SignedInConversation>(m_dir.path());
    }
    void cleanupTestCase() { m_engine.reset(); }

    void fortuneQuestionGetsTextSpeechAndImage()
    {
        auto task = m_engine->store->send(QStringLiteral("What does my fortune say today?"));
        QVERIFY(QTest::qWaitFor([&] { return !m_engine->store->isReplying(); }, 30000));
        QVERIFY(!reply().text.isEmpty());
        QVERIFY(!reply().isStreaming);
        QCOMPARE(reply().audio->state, ConversationAudioState::complete);
        QVERIFY(reply().serverItemID.has_value());
        QCOMPARE(reply().image->state, ConversationImageState::generating);
        QVERIFY(m_engine->store->isInteractionLocked());

        // Poll every two seconds of the clock until the service has announced
        // success and the next fetch brings the record.
        QVERIFY(QTest::qWaitFor(
            [&] {
                m_engine->account.clock.advance(1000ms);
                return reply().image->state != ConversationImageState::generating;
            },
            30000));
        QCOMPARE(reply().image->state, ConversationImageState::ready);
        QVERIFY(reply().image->info->normalizedImageURL().has_value());
        QCOMPARE(reply().image->info->pixelSize()->height, 1536);
        QVERIFY(QTest::qWaitFor([&] { return task.isReady(); }, 10000));
        QVERIFY(!m_engine->store->isInteractionLocked());

        // The speech is stored as a WAV file under the chat item.
        QVERIFY(QTest::qWaitFor([&] {
            return reply().audio->fileURL && reply().audio->fileURL->fileName() == *reply().serverItemID + ".wav";
        }));
        QVERIFY(QFileInfo(reply().audio->fileURL->toLocalFile()).size() > 44 + 48'000 / 2);

        // The same exchange in the next history page carries both again.
        m_engine->store->clearForSignOut();
        m_engine->store->requestHistoryIfAuthenticated(true);
        QVERIFY(QTest::qWaitFor([&] { return !m_engine->store->isLoadingHistory(); }));
        QVERIFY(reply().audio && reply().audio->fileURL);
        QCOMPARE(reply().image->state, ConversationImageState::ready);
    }

    // A reply reads the same while it streams in as when the history brings it back.
    void replyReadsTheSameLiveAndFromHistory_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("reply");
        QTest::newRow("english") << "How do I find calm?"
                                 << "You asked: How do I find calm? Breathe slowly; the answer is already here.";
        QTest::newRow("chinese") << "我怎样才能平静？" << "你问：我怎样才能平静？深呼吸，答案就在当下。";
    }
    void replyReadsTheSameLiveAndFromHistory()
    {
        QFETCH(QString, question);
        auto task = m_engine->store->send(question);
        QVERIFY(QTest::qWaitFor([&] { return !m_engine->store->isReplying(); }, 30000));
        // The send ends on timers of the test's clock.
        QVERIFY(QTest::qWaitFor(
            [&] {
                m_engine->account.clock.advance(1000ms);
                return task.isReady();
            },
            30000));
        QFETCH(QString, reply);
        QCOMPARE(this->reply().text, reply);

        m_engine->store->clearForSignOut();
        m_engine->store->requestHistoryIfAuthenticated(true);
        QVERIFY(QTest::qWaitFor([&] { return !m_engine->store->isLoadingHistory(); }));
        QCOMPARE(this->reply().text, reply);
    }
};

QTEST_GUILESS_MAIN(TestConversationEndToEnd)
#include "tst_conversation_end_to_end.moc"
