// What the meditation panel shows for each state of the store, its player
// and the account, for both characters; and the theme sidebar.
#include "MeditationDoubles.h"
#include "ScriptedTextChatClient.h"
#include "AwaitResult.h"
#include "foundation/NotificationCenter.h"
#include "ManualClock.h"
#include "conversation/MeditationActivityState.h"
#include "meditation/MeditationStore.h"
#include "meditation/MeditationThemeSidebarState.h"
#include "meditation/MeditationViewState.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorril;
using namespace hushwend::test;
using Content = MeditationThemeSidebarState::Content;

namespace {

// The state the column is put in before it is read.
enum class Setup {
    idle,
    idleWithTheme,
    buffering15,
    buffering0_3,
    playing,
    paused,
    completed,
    playingOtherSelected,
    playableWithoutDuration,
    failedConnection,
    failedUnavailable,
    failedTooShort,
    failedTimedOut,
};

// Builds a buffer of zero bytes whose length is value × 48000, with the low bit cleared so the
// length is always even; only the length matters to the tests. For example, 0.3 gives 14400 bytes
// and 29.9 gives 1435200.
QByteArray seconds(double value) { return QByteArray(qsizetype(value * 48000) & ~qsizetype(1), '\0'); }

} // namespace

// Each test builds its own World, puts it in one state with arrange() and then reads the view or
// its sidebar. No fixture is shared between tests.
class TestMeditationViewState : public QObject {
    Q_OBJECT

    struct World {
        ManualClock clock;
        NotificationCenter center;
        MeditationActivityState activity;
        FakeMeditationAccount account;
        // The scripted chat client lets a test hand in audio with deliver(), end the stream with
        // drain() or raise an error with fail(), each at the moment it chooses.
        std::shared_ptr<ScriptedTextChatClient> client = std::make_shared<ScriptedTextChatClient>();
        std::shared_ptr<FakeMeditationAudioPlayer> player = std::make_shared<FakeMeditationAudioPlayer>();
        std::unique_ptr<MeditationStore> store;
        std::unique_ptr<MeditationViewState> view;
        // The view's two button closures append the language of each press here, so a test can
        // check both that a closure ran and which language it received.
        QList<AppLanguage> primaryPresses;
        QList<AppLanguage> nextPresses;

        explicit World(PetCharacter character)
        {
            // Three themes given as id, title and duration in seconds. The sidebar test reads 600
            // as "~10 min" and 45 as "~45 sec", and shows the third, which has no duration, by its
            // title alone.
            account.guidances = {{"1", "Breath", 600}, {"2", "Letting Go of Worry", 45}, {"3", "Evening Stillness", {}}};
            // The fake account is passed in two argument positions. The environment hands the
            // store the manual clock, so deadlines move only when a test calls clock.advance().
            store = std::make_unique<MeditationStore>(client, &account, player, &account,
                                                      MeditationStore::Environment{&clock, &center, &activity});
            store->setDeviceIMEI(QStringLiteral("imei-1"));
            view = std::make_unique<MeditationViewState>(
                *store, character, [this](AppLanguage l) { primaryPresses.append(l); },
                [this](AppLanguage l) { nextPresses.append(l); }, nullptr);
            view->setLanguageRawValue(QStringLiteral("english"));
            view->setAuthenticated(true);
            // A zero wait runs the events that the constructor and the setters queued, before any
            // test starts to read the view.
            QTest::qWait(0);
        }
        // One press of the primary button, always in English. In the paused setup a second call
        // made while playing is what pauses.
        void primary() { store->performPrimaryAction(AppLanguage::english, L10nKey::cultivationRequestCommand,
                                                      L10nKey::cultivationThemeRequestCommandFormat); }
        // Gives queued work a few milliseconds of event processing. It is used after each step
        // whose effect reaches the store through the event loop.
        void settle() { QTest::qWait(5); }
    };

    // Setups that need no playing theme return from inside the switch. All others fall through to
    // the shared path below, which starts "Breath" playing and then changes one thing.
    static void arrange(World &w, Setup setup)
    {
        switch (setup) {
        case Setup::idle: return;
        // Index 1 is "Letting Go of Worry", the topic the table expects for this row.
        case Setup::idleWithTheme: w.store->selectGuidance(w.store->guidances().at(1)); return;
        case Setup::buffering15:
        case Setup::buffering0_3:
            w.primary();
            w.settle();
            // Audio is handed in but the stream is not ended, so the store keeps buffering. The
            // table expects ring 0.5 for 15 s, half of the 30 s the status text names, and 0.018
            // for 0.3 s, the same value as idle.
            w.client->deliver({TextChatSocketEvent::pcm(seconds(setup == Setup::buffering15 ? 15 : 0.3))});
            return;
        case Setup::failedConnection:
            w.primary();
            w.settle();
            // The error comes after the request has gone out, so the table expects the connection
            // message and not the unavailable one.
            w.client->fail(TextChatSocketError::connectionFailed);
            w.settle();
            return;
        case Setup::failedUnavailable:
            // The account's IMEI is cleared before the press. The table then expects the
            // unavailable text, which names the character: Hushwend for corwinThale and Aldric
            // Venn for aldricVenn.
            w.account.deviceIMEI.reset();
            w.primary();
            w.settle();
            return;
        case Setup::failedTooShort:
            w.primary();
            w.settle();
            w.client->deliver({TextChatSocketEvent::pcm(seconds(10))});
            // The stream ends with only 10 s delivered, fewer than the 30 s the status text names,
            // so the table expects the too-short failure.
            w.client->drain();
            w.settle();
            return;
        case Setup::failedTimedOut:
            w.primary();
            w.settle();
            w.client->deliver({TextChatSocketEvent::pcm(seconds(10))});
            // The stream stays open with 10 s buffered while the clock jumps by the whole
            // buffering deadline, so the table expects the timed-out failure.
            w.clock.advance(MeditationStore::bufferingDeadline);
            w.settle();
            return;
        // Reached by playing, paused, completed, playingOtherSelected and playableWithoutDuration.
        default: break;
        }
        w.store->selectGuidance(w.store->guidances().at(0));
        w.primary();
        w.settle();
        // Thirty seconds of audio lets playback start, and the table expects the Pause button.
        // With the position at 12, the ring value of 0.4 that the table expects equals 12 / 30.
        w.client->deliver({TextChatSocketEvent::pcm(seconds(30))});
        w.player->position = 12;
        if (setup == Setup::paused)
            w.primary();
        if (setup == Setup::completed)
            w.player->complete();
        if (setup == Setup::playingOtherSelected)
            w.store->selectGuidance(w.store->guidances().at(2));
        if (setup == Setup::playableWithoutDuration)
            w.player->length = 0;
    }

private Q_SLOTS:
    // Requests that a destroyed store cancelled end from the event loop.
    void cleanup() { QCoreApplication::processEvents(); }

    // One row per Setup, cast to int so it fits in a table column. Every other column is a
    // property the view shows for that state.
    void column_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<QString>("aura");
        QTest::addColumn<double>("ring");
        QTest::addColumn<bool>("showsTime");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("status"); // empty: no status block
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("primaryImage");
        QTest::addColumn<bool>("primaryEnabled");
        QTest::addColumn<bool>("nextEnabled");

        // The hexagon aura is expected for idle, for completed and for every failure. Buffering,
        // playing and paused each have their own image.
        const QString hexagon = "circle.hexagongrid.circle";
        QTest::newRow("idle") << int(Setup::idle) << hexagon << 0.018 << false
                              << "Click Start Meditation when you’re ready." << "" << "Start Meditation" << "play.fill"
                              << true << false;
        QTest::newRow("idle, theme chosen") << int(Setup::idleWithTheme) << hexagon << 0.018 << false
                                            << "Letting Go of Worry" << "" << "Start Meditation" << "play.fill" << true
                                            << false;
        QTest::newRow("buffering 15 s") << int(Setup::buffering15) << "waveform" << 0.5 << true
                                        << "A calming theme will appear here"
                                        << "Loading now. Audio will play automatically after 30 seconds."
                                        << "Preparing…" << "play.fill" << false << false;
        QTest::newRow("buffering 0.3 s") << int(Setup::buffering0_3) << "waveform" << 0.018 << true
                                         << "A calming theme will appear here"
                                         << "Loading now. Audio will play automatically after 30 seconds."
                                         << "Preparing…" << "play.fill" << false << false;
        QTest::newRow("playing") << int(Setup::playing) << "leaf.fill" << 0.4 << true << "Breath"
                                 << "Follow the breath and let the next moment be enough." << "Pause" << "pause.fill"
                                 << true << true;
        QTest::newRow("paused") << int(Setup::paused) << "pause.fill" << 0.4 << true << "Breath"
                                << "Paused. Continue whenever you’re ready." << "Resume" << "play.fill" << true << true;
        QTest::newRow("completed") << int(Setup::completed) << hexagon << 1.0 << true << "Breath"
                                   << "This meditation has ended. Play it again, or begin the next one."
                                   << "Play Again" << "play.fill" << true << true;
        QTest::newRow("playing, other theme chosen")
            << int(Setup::playingOtherSelected) << "leaf.fill" << 0.4 << true << "Breath"
            << "Follow the breath and let the next moment be enough." << "Start Meditation" << "play.fill" << true
            << true;
        QTest::newRow("playable, no duration") << int(Setup::playableWithoutDuration) << "leaf.fill" << 0.018 << true
                                               << "Breath" << "Follow the breath and let the next moment be enough."
                                               << "Pause" << "pause.fill" << true << true;
        // In every failure row the next button is disabled and showsTime is false, while the
        // primary button offers Try Again.
        QTest::newRow("failed to connect") << int(Setup::failedConnection) << hexagon << 0.018 << false
                                           << "A calming theme will appear here"
                                           << "The meditation service could not connect. Please try again."
                                           << "Try Again" << "play.fill" << true << false;
        QTest::newRow("character unavailable") << int(Setup::failedUnavailable) << hexagon << 0.018 << false
                                               << "A calming theme will appear here"
                                               << "Hushwend is unavailable. Please sign in again." << "Try Again"
                                               << "play.fill" << true << false;
        QTest::newRow("audio too short") << int(Setup::failedTooShort) << hexagon << 0.018 << false
                                         << "A calming theme will appear here"
                                         << "The meditation audio ended before 30 seconds were ready."
                                         << "Try Again" << "play.fill" << true << false;
        QTest::newRow("not buffered in time") << int(Setup::failedTimedOut) << hexagon << 0.018 << false
                                              << "A calming theme will appear here"
                                              << "The response took too long. Please try again." << "Try Again"
                                              << "play.fill" << true << false;
    }

    void column()
    {
        QFETCH(int, setup);
        // Every row uses corwinThale. Texts that differ by character are checked in
        // characterTextsForFailures and header.
        World w(PetCharacter::corwinThale);
        arrange(w, Setup(setup));
        const MeditationViewState &v = *w.view;
        QTEST(v.auraSystemImage(), "aura");
        QFETCH(double, ring);
        // The ring is compared in thousandths, so it is not an exact float match: 0.018 becomes 18
        // and 0.4 becomes 400.
        QCOMPARE(qRound(v.auraProgress() * 1000), qRound(ring * 1000));
        QTEST(v.isActive(), "showsTime");
        QTEST(v.topicText(), "topic");
        QFETCH(QString, status);
        // statusText is read only when showsStatus is true, so an empty expected status means the
        // status block is hidden.
        QCOMPARE(v.showsStatus() ? v.statusText() : QString(), status);
        QTEST(v.primaryButtonTitle(), "primary");
        QTEST(v.primarySystemImage(), "primaryImage");
        QTEST(v.isPrimaryEnabled(), "primaryEnabled");
        QTEST(v.isNextEnabled(), "nextEnabled");

        // Signed out, the next button always leads to the sign-in gate.
        w.view->setAuthenticated(false);
        QVERIFY(v.isNextEnabled());
    }

    // A player that stops by itself while the meditation plays (its output
    // could not be opened again) shows the playback failure; one that plays
    // to its end shows the end.
    void playerStoppedByItselfShowsThePlaybackFailure()
    {
        World w(PetCharacter::corwinThale);
        arrange(w, Setup::playing);
        w.player->stop();
        // QTRY_COMPARE is used because the store sees the stop through the event loop and not in
        // the call itself.
        QTRY_COMPARE(w.view->statusText(), QStringLiteral("Audio playback could not begin. Please try again."));
        QCOMPARE(w.store->phase(), MeditationStore::Phase::failed(L10nKey::meditationPlaybackFailed));
        QCOMPARE(w.view->primaryButtonTitle(), QStringLiteral("Try Again"));

        // A second World checks the other case: the same setup, but the player reaches its end
        // instead of stopping.
        World done(PetCharacter::corwinThale);
        arrange(done, Setup::playing);
        // The spy is connected before complete(), so a changed signal sent during the call is
        // caught. The phase must then be playable and not failed.
        QSignalSpy looked(done.store.get(), &MeditationStore::changed);
        done.player->complete();
        QTRY_VERIFY(!looked.isEmpty());
        QCOMPARE(done.store->phaseKind(), MeditationStore::PhaseKind::playable);
    }

    void bufferCounterAndPlaybackTime_data()
    {
        QTest::addColumn<double>("buffered");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QString>("time");
        // With nothing delivered the counter and both times read zero.
        QTest::newRow("0") << 0.0 << "Buffering 0 of 30 sec" << "00:00 / 00:00";
        // 29.9 s is shown as 29, rounded down, and the time text already shows the buffered amount
        // as its total, 00:29.
        QTest::newRow("29.9") << 29.9 << "Buffering 29 of 30 sec" << "00:00 / 00:29";
    }

    void bufferCounterAndPlaybackTime()
    {
        QFETCH(double, buffered);
        World w(PetCharacter::corwinThale);
        w.primary();
        w.settle();
        // A row with zero sends no audio at all, so the counter reads the state right after the
        // press.
        if (buffered > 0)
            w.client->deliver({TextChatSocketEvent::pcm(seconds(buffered))});
        QTEST(w.view->bufferProgressText(), "counter");
        QTEST(w.view->playbackTimeText(), "time");
    }

    void counterNeverPassesThirty()
    {
        World w(PetCharacter::corwinThale);
        w.primary();
        w.settle();
        // 45.2 s is delivered but the counter is capped at 30 in both languages. The language
        // change alone re-renders the text, without new audio.
        w.client->deliver({TextChatSocketEvent::pcm(seconds(45.2))});
        QCOMPARE(w.view->bufferProgressText(), QStringLiteral("Buffering 30 of 30 sec"));
        w.view->setLanguageRawValue(QStringLiteral("chinese"));
        QCOMPARE(w.view->bufferProgressText(), QStringLiteral("正在缓冲 30 / 30 秒"));
    }

    void header_data()
    {
        QTest::addColumn<int>("character");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("badge");
        QTest::addColumn<double>("glyphSize");
        QTest::addColumn<QString>("title");
        // Only Aldric shows the identity badge. The glyph size follows the language, 8 for English
        // and 14 for Chinese, and an unknown language reads as English.
        QTest::newRow("Aldric, English") << int(PetCharacter::aldricVenn) << "english" << true << 8.0
                                         << "Aldric Venn · Unity of Knowledge and Action";
        // An empty title means this row checks only the suffix that follows the middle dot, and
        // not the whole title.
        QTest::newRow("Aldric, Chinese") << int(PetCharacter::aldricVenn) << "chinese" << true << 14.0 << "";
        QTest::newRow("Corwin, English") << int(PetCharacter::corwinThale) << "english" << false << 8.0
                                         << "Breathe and Settle";
        QTest::newRow("Corwin, Chinese") << int(PetCharacter::corwinThale) << "chinese" << false << 14.0 << "安然呼吸";
        QTest::newRow("unknown language reads English")
            << int(PetCharacter::corwinThale) << "klingon" << false << 8.0 << "Breathe and Settle";
    }

    void header()
    {
        QFETCH(int, character);
        QFETCH(QString, language);
        QFETCH(QString, title);
        // The int column is turned back into a PetCharacter through its Value enum.
        World w{PetCharacter(PetCharacter::Value(character))};
        w.view->setLanguageRawValue(language);
        QTEST(w.view->showsCharacterIdentity(), "badge");
        QTEST(w.view->glyphFontSize(), "glyphSize");
        // A non-empty title is compared whole; an empty one falls back to the suffix check.
        if (!title.isEmpty())
            QCOMPARE(w.view->headerTitle(), title);
        else
            QVERIFY(w.view->headerTitle().contains(QStringLiteral(" \u00B7 知行合一")));
    }

    void characterTextsForFailures()
    {
        World w(PetCharacter::aldricVenn);
        arrange(w, Setup::failedUnavailable);
        QCOMPARE(w.view->statusText(), QStringLiteral("Aldric Venn is unavailable. Please sign in again."));
    }

    void themeLineWrapsPastItsLimit_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("singleLine");
        // The single-line limit is 72 characters in English and 34 in Chinese. Each row pair sits
        // exactly at the limit and one character past it.
        QTest::newRow("English 72") << "english" << 72 << true;
        QTest::newRow("English 73") << "english" << 73 << false;
        QTest::newRow("Chinese 34") << "chinese" << 34 << true;
        QTest::newRow("Chinese 35") << "chinese" << 35 << false;
    }

    void themeLineWrapsPastItsLimit()
    {
        QFETCH(QString, language);
        QFETCH(int, length);
        World w(PetCharacter::corwinThale);
        // Characters as the user sees them: each "é" here is two code points.
        w.account.guidances = {{"long", QString(length, QLatin1Char('e')).replace("e", "e\u0301"), {}}};
        // The themes are reloaded after the fake's list is replaced, and awaitResult waits for
        // that load. The load is always in English; only the view's language set below picks the
        // limit.
        awaitResult(w.store->loadGuidances(AppLanguage::english));
        w.store->selectGuidance(w.store->guidances().first());
        w.view->setLanguageRawValue(language);
        QTEST(w.view->prefersSingleLineTopic(), "singleLine");
    }

    void buttonsCallTheirClosuresWithTheLanguage()
    {
        World w(PetCharacter::corwinThale);
        w.view->setLanguageRawValue(QStringLiteral("chinese"));
        // The closure receives the view's current language, Chinese here, and not the English the
        // World started with.
        w.view->performPrimary();
        QCOMPARE(w.primaryPresses, QList<AppLanguage>{AppLanguage::chinese});
        w.view->performNext(); // disabled while signed in and idle
        QVERIFY(w.nextPresses.isEmpty());
        // Once signed out, next is enabled and calls its closure; while signed in and idle it does
        // nothing.
        w.view->setAuthenticated(false);
        w.view->performNext();
        QCOMPARE(w.nextPresses, QList<AppLanguage>{AppLanguage::chinese});
    }

    void themeListReloadsWhenLanguageOrSignInChanges()
    {
        World w(PetCharacter::corwinThale);
        // Waits for the load started while the World was built, so the three themes are present
        // before the first check.
        w.settle();
        QCOMPARE(w.store->guidances().size(), 3);
        // Both the fake account and the view are signed out. The list then empties and the sidebar
        // turns into the sign-in prompt; signing back in reloads all three themes.
        w.account.signedIn = false;
        w.view->setAuthenticated(false);
        w.settle();
        QVERIFY(w.store->guidances().isEmpty());
        QCOMPARE(w.view->sidebar()->content(), Content::signInPrompt);
        w.account.signedIn = true;
        w.view->setAuthenticated(true);
        w.settle();
        QCOMPARE(w.store->guidances().size(), 3);
        QCOMPARE(w.view->sidebar()->content(), Content::list);
    }

    void sidebarList_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("emptyList");
        QTest::addColumn<bool>("randomRow");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("clearButton");
        // The random row shows only while the query is blank, and a query of spaces counts as
        // blank. The clear button shows for any non-empty query, spaces included.
        QTest::newRow("everything") << "" << false << true
                                    << QStringList{"Breath", "Letting Go of Worry", "Evening Stillness"} << "" << false;
        // "wor" matches only "Letting Go of Worry", so the match ignores case.
        QTest::newRow("search") << "wor" << false << false << QStringList{"Letting Go of Worry"} << "" << true;
        QTest::newRow("no match") << "xyz" << false << false << QStringList{} << "No matching themes." << true;
        QTest::newRow("only spaces") << "   " << false << true
                                     << QStringList{"Breath", "Letting Go of Worry", "Evening Stillness"} << "" << true;
        // With no themes at all, the empty-list message wins even while searching.
        QTest::newRow("empty list") << "" << true << true << QStringList{} << "No themes are available." << false;
        QTest::newRow("empty list, searching") << "a" << true << false << QStringList{} << "No themes are available."
                                               << true;
    }

    void sidebarList()
    {
        QFETCH(QString, query);
        QFETCH(bool, emptyList);
        World w(PetCharacter::corwinThale);
        // The fake's list is emptied and reloaded, so the sidebar works from an empty store list.
        if (emptyList) {
            w.account.guidances.clear();
            awaitResult(w.store->loadGuidances(AppLanguage::english));
        }
        MeditationThemeSidebarState &sidebar = *w.view->sidebar();
        sidebar.setSearchQuery(query);
        QTEST(sidebar.showsRandomRow(), "randomRow");
        QStringList titles;
        for (const auto &row : sidebar.themes()->rows())
            titles.append(row.title);
        QTEST(titles, "titles");
        QTEST(sidebar.listMessage(), "message");
        QTEST(sidebar.showsClearButton(), "clearButton");
    }

    void sidebarRowsAndSelection()
    {
        World w(PetCharacter::corwinThale);
        MeditationThemeSidebarState &sidebar = *w.view->sidebar();
        const auto rows = sidebar.themes()->rows();
        // The help text is the title, two spaces and the duration label: 600 s becomes "Breath
        // ~10 min". A theme with no duration has its title alone.
        QCOMPARE(rows.at(0).helpText, QStringLiteral("Breath  ~10 min"));
        QCOMPARE(rows.at(1).durationLabel, QStringLiteral("~45 sec"));
        QCOMPARE(rows.at(2).helpText, QStringLiteral("Evening Stillness"));
        // With no theme chosen, the random entry is the selected one.
        QVERIFY(sidebar.isRandomSelected());

        sidebar.setSearchQuery(QStringLiteral("worry"));
        // While filtered to "worry" the chosen theme "2" is the only row, so it is at index 0.
        sidebar.selectTheme(QStringLiteral("2"));
        QVERIFY(sidebar.themes()->rows().at(0).isSelected);
        sidebar.clearSearch(); // keeps the choice
        QCOMPARE(sidebar.themes()->rows().size(), 3);
        // After the search is cleared, the same theme is back at index 1 of the full list.
        QVERIFY(sidebar.themes()->rows().at(1).isSelected);
        QVERIFY(!sidebar.isRandomSelected());

        // While buffering the rows do not react.
        w.primary();
        // The check comes right after the press, without settle(), so the buttons turn off as soon
        // as buffering begins.
        QVERIFY(!sidebar.areThemeButtonsEnabled());
        // An empty id is passed in; the store's choice must still be "2".
        sidebar.selectTheme(QString());
        QCOMPARE(w.store->selectedGuidanceID(), QStringLiteral("2"));
    }
};

// QTEST_GUILESS_MAIN is used because these tests read view state and build no window.
QTEST_GUILESS_MAIN(TestMeditationViewState)
#include "tst_meditation_view_state.moc"
