// The meditation store against the local service: the real chat client, the
// real account, a player on a fake output, time on a manual clock.
#include "MeditationServiceFixture.h"
#include "RestTypes.h"
#include "foundation/Preferences.h"

#include <QJsonArray>
#include <QTest>

using namespace quorril;
using namespace hushwend::test;
using namespace std::chrono_literals;
using PhaseKind = MeditationStore::PhaseKind;

namespace {
// These are the localization keys for the two request forms: kCommand for a random meditation, and
// kThemedCommand for one naming the selected theme, whose English text themedQuestion rebuilds.
constexpr auto kCommand = L10nKey::cultivationRequestCommand;
constexpr auto kThemedCommand = L10nKey::cultivationThemeRequestCommandFormat;
} // namespace

// The fixture, its local service and its manual clock live for the whole run. init builds a fresh
// store and clears the scripted short replies and recorded questions, so each test starts with
// five themes and no questions.
class TestMeditationStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QTemporaryDir m_dir;
    std::unique_ptr<MeditationServiceFixture> m_fixture;
    // Holds the text of every question the local chat endpoint received, in order. Tests count
    // these to tell whether a request was sent, retried or served from memory.
    QStringList m_questions;

    MeditationServiceFixture &f() { return *m_fixture; }
    MeditationStore &store() { return *m_fixture->store; }

    void primary() { store().performPrimaryAction(AppLanguage::english, kCommand, kThemedCommand); }
    void next() { store().requestNext(AppLanguage::english, kCommand, kThemedCommand); }
    void selectTheme(int index) { store().selectGuidance(store().guidances().at(index)); }
    // Builds the exact question expected for a theme, using the theme name as listed, untrimmed.
    QString themedQuestion(int index) const
    {
        return QStringLiteral("I want to start meditating and cultivating my mind. The meditation theme is: ")
            + m_fixture->store->guidances().at(index).name;
    }
    // Returns false until an audio session exists.
    bool isFinished() const
    {
        const auto session = m_fixture->store->audioSession();
        return session && session->isFinished;
    }
    // Until the whole reply is in and the request has ended.
    bool finishReply()
    {
        // Waits for both conditions, because the audio can be complete while the socket request is
        // still open.
        return f().settle([this] { return isFinished() && !f().activity.isUsingWebSocket(); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        isolateUserFolders(m_home);
        m_fixture = std::make_unique<MeditationServiceFixture>(m_dir.path());
        QVERIFY(f().start());
        connect(&f().chat(), &hushwend::local::ChatEndpoint::questionReceived, this,
                [this](const hushwend::local::ChatEndpoint::Question &question) { m_questions.append(question.text); });
    }

    // quiesce runs before makeStore so nothing left from the previous test reaches the new store.
    // The short-reply setting is removed so that only tests which set it get short replies.
    void init()
    {
        f().quiesce();
        f().makeStore();
        f().service().state().remove(hushwend::local::Meditation::shortRepliesKey);
        m_questions.clear();
        awaitResult(store().loadGuidances(AppLanguage::english));
        QCOMPARE(store().guidances().size(), 5);
    }

    void cleanupTestCase() { m_fixture.reset(); }

    void themeListLeavesOutBlankNamesAndDropsAStaleLoad()
    {
        // Builds one page of the theme list in the service's reply shape, answered after delayMs.
        const auto page = [](const QJsonArray &themes, int delayMs) {
            auto reply = hushwend::local::RestReply::success(QJsonObject{{"guidances", themes},
                                                                         {"totalCount", themes.size()},
                                                                         {"currentPage", 1},
                                                                         {"pageSize", 200},
                                                                         {"guidanceMeditationType", 101}});
            reply.delayMs = delayMs;
            return reply;
        };
        const QString path = QStringLiteral("/ai/agent/listMeditationGuidancesByMeditationType");
        // The 300 ms reply goes to the first load and the immediate one to the second, so the
        // older load's answer arrives last.
        f().service().scriptReply("POST", path, page({QJsonObject{{"id", "late"}, {"core_mechanism", "Late"}}}, 300));
        // Of these three only calm is kept: a name that is empty or all white space is left out,
        // while a kept name is stored exactly as sent.
        f().service().scriptReply("POST", path,
                                  page({QJsonObject{{"id", "blank"}, {"core_mechanism", " \n\t"}},
                                        QJsonObject{{"id", "empty"}, {"core_mechanism", ""}},
                                        QJsonObject{{"id", "calm"}, {"core_mechanism", "  Calm Sea "}}},
                                       0));
        selectTheme(0);
        store().loadGuidances(AppLanguage::english); // answered last, after a newer load began
        QTest::qWait(50);
        awaitResult(store().loadGuidances(AppLanguage::english));
        QVERIFY(!store().selectedGuidanceID()); // the chosen theme is no longer offered
        // Waiting past the 300 ms delay lets the stale reply arrive; the list still holding one
        // theme shows that the stale reply was ignored.
        QTest::qWait(400);
        QCOMPARE(store().guidances().size(), 1);
        QCOMPARE(store().guidances().first().id, QStringLiteral("calm"));
        QCOMPARE(store().guidances().first().name, QStringLiteral("  Calm Sea ")); // kept untrimmed
        QVERIFY(!store().isLoadingGuidances());
    }

    // Each packet counts for 960 / 48000 = 0.02 s, so 1499 packets give 29.98 s and the store
    // keeps buffering. One more packet makes exactly 30.0 s and starts playback.
    void themedMeditationStartsOnceThirtySecondsAreBuffered()
    {
        // 1,499 packets are 1,439,040 bytes: one short of 30 s.
        f().chat().scriptReply(MeditationServiceFixture::packets(1499));
        selectTheme(0);
        primary();
        QCOMPARE(store().phaseKind(), PhaseKind::buffering);
        QVERIFY(f().activity.isUsingWebSocket());
        QVERIFY(MeditationServiceFixture::waitUntil([&] { return store().bufferedDuration() >= 1499 * 960 / 48000.0; }));
        QCOMPARE(m_questions, QStringList{themedQuestion(0)});
        // The request carries the store's device identity, the same value that keys the cache
        // entry checked below.
        QCOMPARE(f().chat().connections().last().deviceId, QByteArray("860000000000108"));
        QCOMPARE(store().phaseKind(), PhaseKind::buffering);
        QVERIFY(!f().player->isPlaying());
        // No playback notification is posted while buffering; the first one comes when playback
        // starts.
        QCOMPARE(f().playbackPosts, 0);

        const int connection = int(f().chat().connections().size()) - 1;
        f().chat().play(connection, MeditationServiceFixture::packets(1));
        QVERIFY(MeditationServiceFixture::waitUntil([&] { return store().phaseKind() == PhaseKind::playable; }));
        QCOMPARE(store().bufferedDuration(), 30.0);
        QVERIFY(f().player->isPlaying());
        QCOMPARE(f().playbackPosts, 1);
        QCOMPARE(store().topic(), store().guidances().at(0).name);

        // The rest is appended to the playing audio and the whole is kept.
        auto rest = MeditationServiceFixture::packets(500);
        rest.append(MeditationServiceFixture::stopMessage());
        f().chat().play(connection, rest);
        QVERIFY(finishReply());
        QCOMPARE(store().phaseKind(), PhaseKind::playable);
        // 1500 packets before the rest plus 500 after make 2000 packets, or 40 s.
        QCOMPARE(f().player->duration(), 2000 * 960 / 48000.0);
        QVERIFY(f().store->cache().contains("860000000000108", store().guidances().at(0).id));
        // Appending to audio that is already playing posts no further notification.
        QCOMPARE(f().playbackPosts, 1);
    }

    void replyThatGoesOnIsCutAtTheLimitAndPlaysAsFinished()
    {
        // This store has a limit of 35 × 48000, which the checks below show as 35 s of audio.
        f().makeStore(35 * 48000);
        awaitResult(store().loadGuidances(AppLanguage::english));
        f().chat().scriptReply(MeditationServiceFixture::packets(2500)); // 50 s, never stopping
        selectTheme(0);
        primary();
        // The 50 s reply never sends its stop, so the store ends it at the limit itself. It marks
        // the session finished, sends an abort and sees the connection closed with code 1001. It
        // still keeps and caches the 35 s it holds as a playable reply.
        QVERIFY(MeditationServiceFixture::waitUntil([&] { return isFinished(); }));
        QCOMPARE(store().bufferedDuration(), 35.0);
        QCOMPARE(store().phaseKind(), PhaseKind::playable);
        QVERIFY(!f().activity.isUsingWebSocket());
        QCOMPARE(f().player->duration(), 35.0);
        QVERIFY(store().cache().contains("860000000000108", store().guidances().at(0).id));
        const int connection = int(f().chat().connections().size()) - 1;
        QVERIFY(MeditationServiceFixture::waitUntil(
            [&] { return f().chat().connections().at(connection).closeCode == 1001; }));
        const auto &frames = f().chat().connections().at(connection).received;
        QVERIFY(std::any_of(frames.begin(), frames.end(),
                            [](const auto &frame) { return frame.payload.contains("\"abort\""); }));
        // A predicate that is never true makes settle run its whole course, showing that nothing
        // arriving late changes the cut audio.
        f().settle([] { return false; }, 100, 30);
        QCOMPARE(store().bufferedDuration(), 35.0);
        QCOMPARE(store().phaseKind(), PhaseKind::playable);
        store().stop();
    }

    void replyThatDoesNotBufferInTimeFailsWithoutRetry()
    {
        // After 2 s of audio only text arrives, so the buffer never reaches the 30 s needed to
        // play.
        f().chat().scriptReply(MeditationServiceFixture::packets(100)); // 2 s of speech, then only text
        selectTheme(0);
        primary();
        QVERIFY(MeditationServiceFixture::waitUntil([&] { return store().bufferedDuration() > 1.9; }));
        const int connection = int(f().chat().connections().size()) - 1;
        // The clock moves 10 s, a text-only message arrives, then 79 s more: at 89 s in all the
        // store is still buffering. At 90.2 s it fails with the response timeout.
        f().account.clock.advance(10s);
        f().chat().play(connection, {hushwend::local::ChatEndpoint::Step::text(
                                        hushwend::local::ChatEndpoint::ttsMessage("sentence_start", "Breathe."))});
        QTest::qWait(100);
        f().account.clock.advance(79s);
        QTest::qWait(50);
        QCOMPARE(store().phaseKind(), PhaseKind::buffering);
        f().account.clock.advance(1200ms);
        QVERIFY(MeditationServiceFixture::waitUntil([&] { return store().phaseKind() == PhaseKind::failed; }));
        QCOMPARE(store().phase().failureKey, L10nKey::chatResponseTimeout);
        QVERIFY(!f().activity.isUsingWebSocket());
        QVERIFY(MeditationServiceFixture::waitUntil(
            [&] { return f().chat().connections().at(connection).closeCode == 1001; }));
        f().settle([] { return false; }, 100, 30);
        QCOMPARE(m_questions.size(), 1); // not retried
        primary(); // and it can be asked again
        QCOMPARE(store().phaseKind(), PhaseKind::buffering);
        store().stop();
    }

    // The local service's reply for theme 1 is 45 s long, so rendering 46 s plays it through.
    void pauseResumePlayAgainAndReplayFromMemory()
    {
        selectTheme(1);
        primary();
        QVERIFY(finishReply());
        QCOMPARE(store().bufferedDuration(), 45.0);
        QVERIFY(f().player->isPlaying());

        primary(); // pause: no notification
        QVERIFY(f().player->isPaused());
        QCOMPARE(f().playbackPosts, 1);
        primary(); // resume
        QVERIFY(f().player->isPlaying());
        QCOMPARE(f().playbackPosts, 2);

        // The fake output renders past the end. The player is left neither playing nor paused
        // while the store stays playable, so the next primary action replays from the start.
        f().render(46);
        QVERIFY(!f().player->isPlaying() && !f().player->isPaused());
        QCOMPARE(store().phaseKind(), PhaseKind::playable);
        primary(); // play again from the start
        QVERIFY(f().player->isPlaying());
        QCOMPARE(f().player->progress(), 0.0);
        QCOMPARE(f().playbackPosts, 3);

        // Stopped and started again under the same device: from memory, at once.
        store().stop();
        QCOMPARE(store().phaseKind(), PhaseKind::idle);
        primary();
        QCOMPARE(store().phaseKind(), PhaseKind::playable);
        QVERIFY(f().player->isPlaying());
        QCOMPARE(f().playbackPosts, 4);
        // There is still only one question, because the second start used the cached reply.
        QCOMPARE(m_questions.size(), 1);

        // Under another device identity it is asked for anew.
        store().stop();
        // The cache is keyed by device, so a new identity misses it and the store buffers a new
        // request.
        store().setDeviceIMEI(QStringLiteral("another-device"));
        primary();
        QCOMPARE(store().phaseKind(), PhaseKind::buffering);
        store().stop();
    }

    void nextEvictsTheNextThemesGuidanceAndAsksAgain()
    {
        // Fetching themes 3 and 4 caches both, so selecting 3 again replays it without sending a
        // question.
        for (int theme : {3, 4}) {
            selectTheme(theme);
            primary();
            QVERIFY(finishReply());
        }
        const QString evicted = store().guidances().at(4).id;
        selectTheme(3);
        primary(); // replays theme 3 from memory
        QCOMPARE(store().activeGuidanceID(), store().guidances().at(3).id);
        QVERIFY2(m_questions.size() == 2, qPrintable(m_questions.join(" | ")));

        // next selects the theme after 3 and drops its cached reply. It then asks for that theme
        // again, waiting first for the old socket's wind-down.
        next();
        QCOMPARE(store().selectedGuidanceID(), evicted);
        QCOMPARE(store().phaseKind(), PhaseKind::buffering);
        QVERIFY(!store().cache().contains("860000000000108", evicted));
        // The new question goes out 2 s after the old socket was closed.
        QTest::qWait(50);
        // 1.9 s on the manual clock is short of 2 s, so no new question yet; 0.2 s more crosses
        // the mark.
        f().account.clock.advance(1900ms);
        QTest::qWait(50);
        QCOMPARE(m_questions.size(), 2);
        f().account.clock.advance(200ms);
        QVERIFY(MeditationServiceFixture::waitUntil([&] { return m_questions.size() == 3; }));
        QCOMPARE(m_questions.last(), themedQuestion(4));
        QVERIFY(finishReply());
        QVERIFY(store().cache().contains("860000000000108", evicted));

        // With the last theme selected, next wraps to the first.
        next();
        QCOMPARE(store().selectedGuidanceID(), store().guidances().at(0).id);
        store().stop();
    }

    void shortThemedReplyIsRetriedOnceWithTheSameTheme_data()
    {
        // shortReplies sets how many short replies the local service gives. With 1, the single
        // retry gets a full reply and plays; with 2, the retry is short too and the store fails.
        QTest::addColumn<int>("shortReplies");
        QTest::addColumn<int>("phase");
        QTest::newRow("retry succeeds") << 1 << int(PhaseKind::playable);
        QTest::newRow("retry is short too") << 2 << int(PhaseKind::failed);
    }

    void shortThemedReplyIsRetriedOnceWithTheSameTheme()
    {
        QFETCH(int, shortReplies);
        QFETCH(int, phase);
        f().service().state().insert(hushwend::local::Meditation::shortRepliesKey, shortReplies);
        selectTheme(2);
        primary();
        // The 20 s reply drains and is dropped unplayed; the retry waits 1 s.
        QVERIFY(MeditationServiceFixture::waitUntil([&] { return store().bufferedDuration() >= 20.0; }));
        QVERIFY(f().settle([&] { return store().bufferedDuration() == 0; }, 100, 40));
        QCOMPARE(store().phaseKind(), PhaseKind::buffering);
        QCOMPARE(store().topic(), store().guidances().at(2).name);
        QVERIFY(!f().player->isPlaying());
        QCOMPARE(f().playbackPosts, 0);
        QTest::qWait(50);
        // 0.85 s is short of the 1 s retry delay, so there is still one question. Another 0.2 s,
        // 1.05 s in all, sends the retry with the same text.
        f().account.clock.advance(850ms);
        QTest::qWait(50);
        QCOMPARE(m_questions.size(), 1);
        f().account.clock.advance(200ms);
        QVERIFY(MeditationServiceFixture::waitUntil([&] { return m_questions.size() == 2; }));
        QCOMPARE(m_questions, QStringList(2, themedQuestion(2)));

        QVERIFY(f().settle([&] { return store().phaseKind() != PhaseKind::buffering; }));
        QCOMPARE(int(store().phaseKind()), phase);
        if (store().phaseKind() == PhaseKind::failed)
            QCOMPARE(store().phase().failureKey, L10nKey::meditationAudioTooShort);
        f().settle([] { return false; }, 100, 30);
        QCOMPARE(m_questions.size(), 2); // never a third attempt
        store().stop();
    }

    void randomThemeIsNeverRetriedOrCached()
    {
        // One short reply is scripted. Without a theme the store fails at once with audio too
        // short and sends no retry.
        f().service().state().insert(hushwend::local::Meditation::shortRepliesKey, 1);
        primary();
        QVERIFY(f().settle([&] { return store().phaseKind() == PhaseKind::failed; }));
        QCOMPARE(store().phase().failureKey, L10nKey::meditationAudioTooShort);
        QCOMPARE(m_questions, QStringList{"I want to start meditating and cultivating my mind"});
        f().settle([] { return false; }, 100, 30);
        QCOMPARE(m_questions.size(), 1);

        primary(); // try again: a full random reply names its theme
        QVERIFY(finishReply());
        QCOMPARE(store().phaseKind(), PhaseKind::playable);
        QVERIFY(store().topic().has_value());
        // No theme is active and the cache stays empty: a random reply is played but not kept.
        QVERIFY(!store().activeGuidanceID());
        QCOMPARE(store().cache().count(), 0);
        store().stop();
    }

    void stopWhileStreamingAbortsAndHoldsTheNextRequestBack()
    {
        f().chat().scriptReply(MeditationServiceFixture::packets(100)); // and then nothing
        selectTheme(0);
        primary();
        QVERIFY(MeditationServiceFixture::waitUntil([&] { return store().bufferedDuration() > 0; }));
        const int connection = int(f().chat().connections().size()) - 1;

        // Stopping while the reply streams sends one abort and ends with the socket closed at
        // 1001. The second stop finds nothing left to wind down and sends no second abort.
        store().stop();
        store().stop(); // one wind-down only
        QCOMPARE(store().phaseKind(), PhaseKind::idle);
        QVERIFY(!f().activity.isUsingWebSocket());
        QVERIFY(MeditationServiceFixture::waitUntil([&] { return f().chat().connections().at(connection).closeCode == 1001; }));
        const auto &frames = f().chat().connections().at(connection).received;
        QCOMPARE(std::count_if(frames.begin(), frames.end(),
                               [](const auto &frame) { return frame.payload.contains("\"abort\""); }),
                 1);

        // 1.9 s on the manual clock after the close still holds the question back; at 2.1 s it
        // goes out.
        primary(); // waits for the wind-down: 2 s after the close
        QCOMPARE(store().phaseKind(), PhaseKind::buffering);
        QTest::qWait(50);
        f().account.clock.advance(1900ms);
        QTest::qWait(50);
        QCOMPARE(m_questions.size(), 1);
        f().account.clock.advance(200ms);
        QVERIFY(MeditationServiceFixture::waitUntil([&] { return m_questions.size() == 2; }));
        store().stop();
    }

    // Once the request is cancelled and the store stopped, 1600 more packets on the old connection
    // must neither buffer audio nor move the phase out of idle.
    void eventsOfAStoppedRequestChangeNothing()
    {
        f().chat().scriptReply(MeditationServiceFixture::packets(100));
        primary();
        QVERIFY(MeditationServiceFixture::waitUntil([&] { return store().bufferedDuration() > 0; }));
        const int connection = int(f().chat().connections().size()) - 1;
        f().chatClient->cancelActiveRequest();
        store().stop();
        f().chat().play(connection, MeditationServiceFixture::packets(1600));
        QTest::qWait(100);
        QCOMPARE(store().bufferedDuration(), 0.0);
        QCOMPARE(store().phaseKind(), PhaseKind::idle);
    }
};

QTEST_GUILESS_MAIN(TestMeditationStore)
#include "tst_meditation_store.moc"
