/*
 * Tests the store's playback state machine against the local service, driving its media releases,
 * fake outputs and manual clock from each test. Every test gets a new fixture in init, with
 * 36-second streamed tracks and 32-second recitations, and builds its store with makeStore only
 * after setting options, stored defaults and scripted replies, since the store reads them as it is
 * made. Most tests follow the same path: togglePlayback or loadTrack asks the service for a track,
 * the test releases enough of the download to cross the 30-second buffer, then renders output or
 * advances the clock so that the store's 200 ms checks see the end, a stall, a dropped output or a
 * timeout.
 */
#include "MusicStoreFixture.h"

#include "LogCapture.h"
#include "RestTypes.h"

#include <QJsonObject>
#include <QRegularExpression>

using namespace quorril;
using namespace std::chrono_literals;
using hushwend::local::RestReply;
using hushwend::test::MusicStoreFixture;
using Phase = MusicPlayerStore::Phase;
using Navigation = MusicPlayerStore::SutraNavigation;

namespace {
// Must be the same path the fixture's musicRequests counts, so both see the same requests to this
// endpoint.
const QString musicPath = QStringLiteral("/ai/agent/skipToNextMusicAndPlay");
const QString cataloguePath = QStringLiteral("/ai/agent/listBuddhaSutraRecitationAudios");

} // namespace

// The fixture lives behind a pointer so init and cleanup can build a new one and destroy it for
// every test function and data row.
class TestMusicPlayerStore : public QObject {
    Q_OBJECT
    std::unique_ptr<MusicStoreFixture> f;

    // Play, then release the first 30 s of the track: the store is playing.
    void startPlaying(MusicPlayerStore &store)
    {
        // One open download shows the store has the track's address and is streaming it; releasing
        // 30.5 s crosses the 30-second buffer the store waits for.
        store.togglePlayback(f->character);
        QTRY_COMPARE(f->media().openDownloads(), 1);
        f->media().releaseSeconds(30.5);
        QVERIFY(f->advanceUntil([&] { return store.phase() == Phase::playing; }));
    }

    // The store to be made restores the sutra recitation as its type.
    void restoreRecitation()
    {
        // Only types listed in restorableTypes are taken from the stored choice, so both the
        // option and the per-IMEI key are set; both must come before makeStore.
        f->options.restorableTypes = {MusicPlaybackType::healing, MusicPlaybackType::sutraRecitation};
        f->defaults.setString(QStringLiteral("quorril.musicPlayer.selectedType.imei.") + MusicStoreFixture::imei(),
                              "sutraRecitation");
    }

    // Renders the current track to its end, running the store's checks meanwhile.
    void playToTheEnd(int requestsBefore)
    {
        // The whole track is released so rendering never runs dry; the loop stops as soon as a new
        // music request shows the store has moved on, or after 400 steps of 1 s of audio and one
        // 200 ms check each.
        f->media().releaseAll();
        for (int i = 0; i < 400 && f->musicRequests() == requestsBefore; ++i) {
            if (auto *output = f->lastOutput())
                output->renderSeconds(1);
            f->account.clock.advance(200ms);
            QTest::qWait(10);
        }
    }

private Q_SLOTS:
    void init()
    {
        // A fixture with fake outputs, so every player the store makes is recorded in outputs and
        // lastOutput.
        f = std::make_unique<MusicStoreFixture>();
        f->media().setTrackSeconds(36);
        f->media().setRecitationSeconds(32);
    }
    void cleanup() { f.reset(); }

    void playBuffersThirtySecondsThenPlays()
    {
        MusicPlayerStore &store = f->makeStore();
        QCOMPARE(store.selectedType(), MusicPlaybackType::healing);
        store.togglePlayback(f->character);
        QCOMPARE(store.phase(), Phase::loading);
        QVERIFY(store.isSelectedTypeLoading() && !store.canNavigateSelectedType());
        QTRY_COMPARE(f->media().openDownloads(), 1);
        // The first request to the music endpoint must carry query type 0 for the healing type and
        // the IMEI the store was scoped to.
        const auto body = f->account.service.receivedRequests(musicPath).value(0).jsonBody();
        QCOMPARE(body.value("audioQueryType").toInt(), 0);
        QCOMPARE(body.value("deviceId").toString(), MusicStoreFixture::imei());

        store.togglePlayback(f->character); // ignored while loading
        f->media().releaseSeconds(28);
        // With 28 s buffered, five checks (1 s of manual clock) must leave the store still
        // loading.
        QVERIFY(!f->advanceUntil([&] { return store.phase() != Phase::loading; }, 5));
        f->media().releaseSeconds(2.5);
        // 28 + 2.5 = 30.5 s crosses the buffer, so playing must follow within three checks, with
        // no second request to the service.
        QVERIFY(f->advanceUntil([&] { return store.phase() == Phase::playing; }, 3));
        QCOMPARE(f->musicRequests(), 1);
        QVERIFY(f->lastOutput()->isPlaying());
        QVERIFY(!store.currentTrackTitle()); // streamed tracks have no title of their own

        for (int i = 0; i < 9; ++i) { // the player decodes a few seconds ahead
            f->lastOutput()->renderSeconds(1);
            QTest::qWait(60);
        }
        // Nine 1-second renders of a 36-second track are 9 / 36 = 0.25; the range and the retry
        // allow for the player decoding ahead of what was rendered.
        QTRY_VERIFY(store.selectedTypePlaybackProgress() > 0.2 && store.selectedTypePlaybackProgress() < 0.3);
        store.togglePlayback(f->character);
        QCOMPARE(store.phase(), Phase::paused);
        QVERIFY(!f->lastOutput()->isPlaying());
        store.togglePlayback(f->character);
        QCOMPARE(store.phase(), Phase::playing);
        // Pausing and resuming reuse the loaded track; the request count stays at one.
        QCOMPARE(f->musicRequests(), 1);
    }

    void downloadShorterThanThirtySecondsPlaysWhenComplete()
    {
        // A 12-second track can never reach 30 s of buffer, so the store must start it once the
        // download is complete.
        f->media().setTrackSeconds(12);
        MusicPlayerStore &store = f->makeStore();
        store.togglePlayback(f->character);
        QTRY_COMPARE(f->media().openDownloads(), 1);
        f->media().releaseAll();
        QVERIFY(f->advanceUntil([&] { return store.phase() == Phase::playing; }, 10));
    }

    void endOfTrackLoadsTheNextOnce()
    {
        MusicPlayerStore &store = f->makeStore();
        startPlaying(store);
        playToTheEnd(1);
        QCOMPARE(f->musicRequests(), 2);
        QCOMPARE(store.phase(), Phase::loading);
        // Both the end signal and the end check have seen the end by now; neither asks again.
        for (int i = 0; i < 10; ++i) {
            f->account.clock.advance(200ms);
            QTest::qWait(5);
        }
        QCOMPARE(f->musicRequests(), 2);
        // The second track's address comes from the service's second reply, and it is fetched
        // once.
        QTRY_COMPARE(f->media().requestCount("/media/music/healing-2.mp3"), 1);
        f->media().releaseSeconds(31);
        QVERIFY(f->advanceUntil([&] { return store.phase() == Phase::playing; }));
    }

    void trackThatStallsAtItsEndWithoutTheEndSignalAdvances()
    {
        MusicPlayerStore &store = f->makeStore();
        startPlaying(store);
        f->media().releaseAll();
        // Play to 0.3 s before the end, then the output stops with those samples unplayed.
        const double nearEnd = 1 - 0.3 / 36;
        for (int i = 0; i < 800 && store.selectedTypePlaybackProgress() < nearEnd; ++i) {
            // Half-second steps up to 90 % keep the loop short; 0.02 s steps after that stop it
            // close to nearEnd without passing the 35.9 s bound checked below.
            f->lastOutput()->renderSeconds(store.selectedTypePlaybackProgress() < 0.9 ? 0.5 : 0.02);
            QTest::qWait(10);
        }
        QVERIFY(store.selectedTypePlaybackProgress() >= nearEnd && store.selectedTypePlaybackProgress() < 1 - 0.1 / 36);
        // The output stops with samples left, so the store never gets an end signal and only its
        // own check can see the stall.
        f->lastOutput()->stopByItself();
        QTest::qWait(100);
        QCOMPARE(f->musicRequests(), 1); // no end signal
        // The stall must be taken as the end within ten checks (2 s), starting a load of the next
        // track.
        QVERIFY(f->advanceUntil([&] { return store.phase() == Phase::loading; }, 10));
        QTRY_COMPARE(f->musicRequests(), 2);
    }

    void loadThatDoesNotBufferInTimeFailsAndPlayRetries_data()
    {
        QTest::addColumn<bool>("recitation");
        QTest::newRow("streamed track") << false;
        QTest::newRow("recitation") << true;
    }
    void loadThatDoesNotBufferInTimeFailsAndPlayRetries()
    {
        QFETCH(bool, recitation);
        if (recitation)
            restoreRecitation();
        MusicPlayerStore &store = f->makeStore();
        hushwend::test::LogCapture log("hushwend.music");
        store.togglePlayback(f->character);
        QTRY_COMPARE(f->media().openDownloads(), 1);
        f->media().releaseSeconds(10); // and then nothing more
        // 285 checks are 57 s of manual clock with only 10 s buffered; the store must still be
        // loading then and must fail within the next 15 checks, so its buffering timeout lies
        // between 57 and 60 s.
        QVERIFY(!f->advanceUntil([&] { return store.phase() != Phase::loading; }, 285));
        QVERIFY(f->advanceUntil([&] { return store.phase() == Phase::failed; }, 15));
        QVERIFY2(log.text().contains("error=bufferingTimedOut"), qPrintable(log.text()));
        QVERIFY(store.canNavigateSelectedType());
        // After the timeout the store drops the stalled download, so the retry below opens a fresh
        // one.
        QTRY_COMPARE(f->media().openDownloads(), 0); // the slow download is let go

        store.togglePlayback(f->character);
        QCOMPARE(store.phase(), Phase::loading);
        QTRY_COMPARE(f->media().openDownloads(), 1);
        f->media().releaseSeconds(31);
        // Releasing 31 s on the retried download is enough to cross the buffer again.
        QTRY_VERIFY(f->advanceUntil([&] { return store.phase() == Phase::playing; }, 5));
    }

    // The sound server drops the output mid-track: the track plays on on the
    // output opened again, also when none opened for a second (a server
    // restarting in place), and fails when none opens for two seconds.
    void outputDroppedMidTrackOpensAgainOrFails_data()
    {
        QTest::addColumn<bool>("recitation");
        QTest::addColumn<int>("refusedMs"); // how long no output opens; -1: none ever does
        QTest::newRow("streamed track, opens again") << false << 0;
        QTest::newRow("streamed track, back after a second") << false << 1000;
        QTest::newRow("streamed track, no output") << false << -1;
        QTest::newRow("recitation, opens again") << true << 0;
        QTest::newRow("recitation, back after a second") << true << 1000;
        QTest::newRow("recitation, no output") << true << -1;
    }
    void outputDroppedMidTrackOpensAgainOrFails()
    {
        QFETCH(bool, recitation);
        QFETCH(int, refusedMs);
        if (recitation)
            restoreRecitation();
        MusicPlayerStore &store = f->makeStore();
        hushwend::test::LogCapture log("hushwend.music");
        startPlaying(store);
        hushwend::test::FakePcmOutput *output = f->lastOutput();
        output->renderSeconds(2);
        // Progress above zero shows the first two rendered seconds were counted before the output
        // is dropped.
        QVERIFY(f->advanceUntil([&] { return store.selectedTypePlaybackProgress() > 0; }, 5));

        const int starts = output->startCount;
        // For the 0 row the restart succeeds at once; for the others every start is refused until
        // failStart is changed below.
        output->failStart = refusedMs != 0;
        output->stopByItself();
        // The store must try to restart the output within five checks of it stopping.
        QVERIFY(f->advanceUntil([&] { return output->startCount > starts; }, 5));
        // Tried again while no output opens, the track still shows as playing.
        for (int ms = 0; ms < (refusedMs < 0 ? 1600 : refusedMs); ms += 200) {
            f->account.clock.advance(200ms);
            QTest::qWait(5);
            QCOMPARE(store.phase(), Phase::playing);
        }
        // When starts were refused, at least five more attempts show the store retrying on its
        // checks rather than once.
        QVERIFY(refusedMs == 0 || output->startCount > starts + 4);
        // Only the -1 row keeps refusing; the 1000 row lets the next attempt open the output.
        output->failStart = refusedMs < 0;
        if (refusedMs >= 0) {
            // The output must be running within two checks of starts being allowed again.
            QVERIFY(f->advanceUntil([&] { return output->isRunning(); }, 2));
            QCOMPARE(store.phase(), Phase::playing);
            QVERIFY(output->isRunning() && output->isPlaying());
            const double before = store.selectedTypePlaybackProgress();
            output->renderSeconds(2);
            // New rendered audio must move progress forward, so the track continues from where it
            // was rather than restarting.
            QVERIFY(f->advanceUntil([&] { return store.selectedTypePlaybackProgress() > before; }, 5));
        } else {
            // 1600 ms without an output plus at most three checks (600 ms) means the failure comes
            // about two seconds after the drop.
            QVERIFY(f->advanceUntil([&] { return store.phase() == Phase::failed; }, 3));
            QVERIFY2(log.text().contains("error=outputFailed"), qPrintable(log.text()));
        }
    }

    // No output opens when the buffered track is to start: the track fails
    // rather than showing as playing.
    void firstPlayWithoutAnOutputFails_data()
    {
        QTest::addColumn<bool>("recitation");
        QTest::newRow("streamed track") << false;
        QTest::newRow("recitation") << true;
    }
    void firstPlayWithoutAnOutputFails()
    {
        QFETCH(bool, recitation);
        if (recitation)
            restoreRecitation();
        // Replaced before makeStore so every output the store creates refuses to start, while
        // still being recorded for lastOutput.
        f->options.outputFactory = [this](int rate) {
            auto output = std::make_unique<hushwend::test::FakePcmOutput>(rate);
            output->failStart = true;
            f->outputs << output.get();
            return output;
        };
        MusicPlayerStore &store = f->makeStore();
        hushwend::test::LogCapture log("hushwend.music");
        store.togglePlayback(f->character);
        QTRY_COMPARE(f->media().openDownloads(), 1);
        f->media().releaseSeconds(30.5);
        // 30.5 s buffered ends loading; without an output the store must go to failed rather than
        // playing.
        QVERIFY(f->advanceUntil([&] { return store.phase() != Phase::loading; }));
        QCOMPARE(store.phase(), Phase::failed);
        QVERIFY2(log.text().contains("error=outputFailed"), qPrintable(log.text()));
        QVERIFY(!f->lastOutput()->isPlaying());
    }

    // Play after a pause when no output opens: the track fails rather than
    // showing as playing.
    void resumeWithoutAnOutputFails()
    {
        MusicPlayerStore &store = f->makeStore();
        startPlaying(store);
        store.togglePlayback(f->character);
        QCOMPARE(store.phase(), Phase::paused);
        // The paused output is stopped and will refuse to start, so resuming has nothing to play
        // on.
        f->lastOutput()->stopByItself();
        f->lastOutput()->failStart = true;
        store.togglePlayback(f->character);
        // Checked right after the toggle, with no clock advance: the failed start is seen during
        // the toggle.
        QCOMPARE(store.phase(), Phase::failed);
    }

    void nextSkipsAndCloseStops()
    {
        MusicPlayerStore &store = f->makeStore();
        startPlaying(store);
        QPointer<hushwend::test::FakePcmOutput> first = f->lastOutput();
        // Skipping asks the service for the next track and drops the one playing.
        store.loadTrack(f->character, store.selectedType(), Navigation::next);
        QCOMPARE(store.phase(), Phase::loading);
        QTRY_COMPARE(f->musicRequests(), 2);
        // The QPointer becomes null once the skipped track's output object is destroyed.
        QTRY_VERIFY(!first); // the skipped track's player is gone
        QTRY_COMPARE(f->media().requestCount("/media/music/healing-2.mp3"), 1);
        f->media().releaseSeconds(31);
        QVERIFY(f->advanceUntil([&] { return store.phase() == Phase::playing; }));

        QPointer<hushwend::test::FakePcmOutput> second = f->lastOutput();
        // Stopping returns to ready with no playback type and zero progress, destroys the second
        // output, closes its download and asks for nothing more over ten checks.
        store.stop();
        QCOMPARE(store.phase(), Phase::ready);
        QVERIFY(!store.playbackType());
        QCOMPARE(store.selectedTypePlaybackProgress(), 0.0);
        QTRY_VERIFY(!second);
        QTRY_COMPARE(f->media().openDownloads(), 0);
        QVERIFY(!f->advanceUntil([&] { return f->musicRequests() > 2; }, 10));
    }

    void failedLoadShowsTheFailureAndPlayRetries_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("logged");
        QTest::newRow("service error") << "service" << "error=serverCode(5001)";
        QTest::newRow("no track") << "noTrack" << "error=noTrack";
        QTest::newRow("not a web address") << "file" << "error=missingTrackURL";
        QTest::newRow("file host refuses") << "host" << "error=invalidResponse, address=http://127.0.0.1:";
    }
    void failedLoadShowsTheFailureAndPlayRetries()
    {
        QFETCH(QString, failure);
        QFETCH(QString, logged);
        // Each row scripts one way for the first load to fail; the store is made only after the
        // script is in place.
        if (failure == "service")
            f->account.service.scriptReply("POST", musicPath, RestReply::failure(5001, "busy"));
        if (failure == "noTrack")
            f->account.service.scriptReply("POST", musicPath,
                                           RestReply::success(QJsonObject{{"result", false}, {"previousIndex", 2}}));
        // A file URL from the service counts as a missing track address, so the store never opens
        // it.
        if (failure == "file")
            f->account.service.scriptReply("POST", musicPath,
                                           RestReply::success(QJsonObject{{"nextUrl", "file:///etc/passwd"}}));
        // For this row the service answers normally and the media host refuses the first track
        // with 403.
        if (failure == "host")
            f->media().failNextRequest("/media/music/healing-1.mp3", 403);

        MusicPlayerStore &store = f->makeStore();
        {
            // The capture lives only in this block, so it holds just the first attempt's messages.
            hushwend::test::LogCapture log("hushwend.music");
            store.togglePlayback(f->character);
            QVERIFY(f->advanceUntil([&] { return store.phase() == Phase::failed; }, 20));
            const QString all = log.text();
            QVERIFY2(all.contains("Music playback failed. character=corwinThale, type=healing, " + logged), qPrintable(all));
            // The logged address is cut before any query, so no signature or '?' appears in the
            // log.
            QVERIFY2(!all.contains("signature") && !all.contains('?'), qPrintable(all));
            if (failure == "noTrack")
                QVERIFY(all.contains("Music API returned no track. character=corwinThale, type=healing, "
                                     "previousIndex=2, nextIndex=nil"));
        }
        QCOMPARE(store.selectedTypePhase(), Phase::failed);
        QVERIFY(store.canNavigateSelectedType());

        // Play on a failed type starts the load again; the scripted failure applies only to the
        // first attempt here.
        store.togglePlayback(f->character); // retries the load
        QCOMPARE(store.phase(), Phase::loading);
        QTRY_COMPARE(f->media().openDownloads(), 1);
        f->media().releaseSeconds(31);
        QVERIFY(f->advanceUntil([&] { return store.phase() == Phase::playing; }));
        QVERIFY(f->lastOutput()->isPlaying());
    }

    void supersededLoadFailsSilently()
    {
        MusicPlayerStore &store = f->makeStore();
        // The failure reply is held back 200 ms so the stop below comes before it arrives.
        f->account.service.scriptReply("POST", musicPath, [] {
            RestReply reply = RestReply::failure(5001, "late");
            reply.delayMs = 200;
            return reply;
        }());
        hushwend::test::LogCapture log("hushwend.music");
        store.togglePlayback(f->character);
        store.stop();
        // 400 ms outlasts the delay, so the late failure has arrived; the store stays ready and
        // logs no failure for the load it already abandoned.
        QTest::qWait(400);
        QCOMPARE(store.phase(), Phase::ready);
        QVERIFY(log.messages().filter("Music playback failed").isEmpty());
    }

    void signedOutLoadChangesNothing()
    {
        MusicPlayerStore &store = f->makeStore();
        // Without a session, loading leaves the store in ready with no type and sends no request.
        f->manager->clearSession();
        store.loadTrack(f->character, MusicPlaybackType::healing, Navigation::current);
        QCOMPARE(store.phase(), Phase::ready);
        QVERIFY(!store.playbackType());
        QCOMPARE(f->musicRequests(), 0);
    }

    void deviceScope()
    {
        f->defaults.setString(QStringLiteral("quorril.musicPlayer.selectedType.imei.") + MusicStoreFixture::imei(),
                              "sutraRecitation");
        MusicPlayerStore &store = f->makeStore();
        // The stored sutraRecitation is ignored because this test leaves restorableTypes at the
        // fixture's default.
        QCOMPARE(store.selectedType(), MusicPlaybackType::healing); // not a type that may be restored
        startPlaying(store);
        // Spaces and a newline around the same IMEI are ignored, so playback continues.
        store.selectDeviceIMEI(" " + MusicStoreFixture::imei() + "\n");
        QCOMPARE(store.phase(), Phase::playing);
        // A different device stops playback and returns to ready; a blank IMEI leaves the store
        // with none.
        store.selectDeviceIMEI(QStringLiteral("860000000000104"));
        QCOMPARE(store.phase(), Phase::ready);
        QCOMPARE(store.deviceIMEI(), QStringLiteral("860000000000104"));
        store.selectDeviceIMEI(QStringLiteral("  "));
        QVERIFY(!store.deviceIMEI());
    }

    // Sutra recitation, reached through the types a stored choice may restore.
    void sutraCatalogueIsPreparedSortedAndCachedPerDevice()
    {
        f->options.restorableTypes = {MusicPlaybackType::healing, MusicPlaybackType::sutraRecitation};
        f->defaults.setString(QStringLiteral("quorril.musicPlayer.selectedType.imei.") + MusicStoreFixture::imei(),
                              "sutraRecitation");
        MusicPlayerStore &store = f->makeStore();
        QCOMPARE(store.selectedType(), MusicPlaybackType::sutraRecitation);
        // awaitResult waits for the returned operation to finish before the categories are read.
        hushwend::test::awaitResult(store.prepareSutraCatalog(AppLanguage::english));
        QVERIFY(!store.isLoadingSutraCatalog());
        QCOMPARE(store.sutraCategories(),
                 (QStringList{"Diamond Sutra", "Great Compassion Mantra", "Heart Sutra", "Medicine Buddha Sutra"}));
        // A category chosen in English stays chosen when the catalogue is prepared in Chinese,
        // shown under its Chinese name.
        hushwend::test::awaitResult(store.selectSutraCategory(QStringLiteral("Heart Sutra"), f->character));
        hushwend::test::awaitResult(store.prepareSutraCatalog(AppLanguage::chinese));
        QCOMPARE(store.selectedSutraCategory(), QStringLiteral("心经")); // the same category, renamed
        QCOMPARE(store.sutraCategories(), (QStringList{"大悲咒", "金刚经", "心经", "药师经"}));
        QVERIFY(!store.playbackType()); // preparing never plays

        // The service fails: a new store falls back to this device's cache, another device has none.
        const auto cached = BuddhaSutraAudioCache::loadCatalog(MusicStoreFixture::imei(), f->defaults);
        QCOMPARE(cached.size(), 5);
        for (int i = 0; i < 2; ++i)
            f->account.service.scriptReply("POST", cataloguePath, RestReply::failure(5001, "down"));
        // makeStore replaces the store, so the new one starts without the catalogue held in
        // memory.
        MusicPlayerStore &again = f->makeStore();
        {
            hushwend::test::LogCapture log("hushwend.music");
            hushwend::test::awaitResult(again.prepareSutraCatalog(AppLanguage::english));
            // Falling back to the cached catalogue logs nothing about the catalogue.
            QVERIFY(log.messages().filter("Sutra catalog").isEmpty());
        }
        QCOMPARE(again.sutraCategories().size(), 4);
        // The other device has no cache, so its categories are empty and the failed preparation is
        // logged exactly once.
        again.selectDeviceIMEI(QStringLiteral("860000000000104"));
        QVERIFY(again.sutraCategories().isEmpty());
        hushwend::test::LogCapture log("hushwend.music");
        hushwend::test::awaitResult(again.prepareSutraCatalog(AppLanguage::english));
        QVERIFY(again.sutraCategories().isEmpty());
        QCOMPARE(log.messages().filter("Sutra catalog could not be prepared. error=serverCode(5001)").size(), 1);
    }

    void recitationPlaysAdvancesAndWraps()
    {
        f->options.restorableTypes = {MusicPlaybackType::healing, MusicPlaybackType::sutraRecitation};
        f->defaults.setString(QStringLiteral("quorril.musicPlayer.selectedType.imei.") + MusicStoreFixture::imei(),
                              "sutraRecitation");
        MusicPlayerStore &store = f->makeStore();
        // Runs a load and lets it buffer until it plays.
        const auto play = [&](const std::function<void()> &load) {
            const int requests = f->media().requestCount();
            load();
            QTRY_COMPARE(f->media().requestCount(), requests + 1);
            f->media().releaseSeconds(30.5);
            QTRY_COMPARE(store.phase(), Phase::playing);
        };

        store.togglePlayback(f->character);
        QCOMPARE(store.phase(), Phase::loading);
        // Polled because the catalogue must be fetched before the first recitation is known;
        // value_or gives an empty id until then.
        QTRY_COMPARE(store.currentSutraAudio().value_or(BuddhaSutraAudio()).id, QStringLiteral("sutra-1"));
        QCOMPARE(store.sutraTrackNumber(), 1);
        QCOMPARE(store.sutraTrackCount(), 5);
        QCOMPARE(store.currentTrackCategory(), QStringLiteral("心经")); // categories start in Chinese
        QTRY_COMPARE(f->media().requestCount("/media/sutras/1.pcm"), 1);
        // 29 s buffered is short of 30; the extra 1.5 s crosses it.
        f->media().releaseSeconds(29);
        QTest::qWait(50);
        QCOMPARE(store.phase(), Phase::loading);
        f->media().releaseSeconds(1.5);
        QTRY_COMPARE(store.phase(), Phase::playing);
        // The playing recitation's id is stored per IMEI in defaults.
        QCOMPARE(BuddhaSutraAudioCache::currentAudioID(MusicStoreFixture::imei(), f->defaults), QStringLiteral("sutra-1"));

        // The end of a recitation starts the next by itself, once.
        f->media().releaseAll();
        // 33 s rendered passes the end of the 32-second recitation.
        f->lastOutput()->renderSeconds(33);
        QVERIFY(f->advanceUntil([&] { return store.currentSutraAudio().value_or(BuddhaSutraAudio()).id == "sutra-2"; }));
        QCOMPARE(store.phase(), Phase::loading);
        QTRY_COMPARE(f->media().requestCount("/media/sutras/2.pcm"), 1);
        f->media().releaseSeconds(30.5);
        QTRY_COMPARE(store.phase(), Phase::playing);
        // The end moved to the second recitation only; the third is never fetched.
        QCOMPARE(f->media().requestCount("/media/sutras/3.pcm"), 0);

        // Previous from the first track wraps to the last; next from the last to the first.
        play([&] { store.loadPreviousSutraTrack(f->character); });
        QCOMPARE(store.currentSutraAudio()->id, QStringLiteral("sutra-1"));
        play([&] { store.loadPreviousSutraTrack(f->character); });
        QCOMPARE(store.currentSutraAudio()->id, QStringLiteral("sutra-5"));
        QCOMPARE(store.sutraTrackNumber(), 5);
        play([&] { store.loadTrack(f->character, MusicPlaybackType::sutraRecitation, Navigation::next); });
        QCOMPARE(store.currentSutraAudio()->id, QStringLiteral("sutra-1"));

        // A category holding the playing track keeps it playing; within it next wraps.
        QVERIFY(store.sutraCategories().contains(QStringLiteral("心经")));
        // The category holds the playing sutra-1, so it keeps playing as track 1 of the category's
        // 2.
        hushwend::test::awaitResult(store.selectSutraCategory(QStringLiteral("心经"), f->character));
        QCOMPARE(store.phase(), Phase::playing);
        QCOMPARE(store.sutraTrackCount(), 2);
        QCOMPARE(store.sutraTrackNumber(), 1);
        play([&] { store.loadTrack(f->character, MusicPlaybackType::sutraRecitation, Navigation::next); });
        QCOMPARE(store.currentSutraAudio()->id, QStringLiteral("sutra-2"));
        // Next from the category's last track wraps to its first; the id changes before this load
        // plays.
        store.loadTrack(f->character, MusicPlaybackType::sutraRecitation, Navigation::next);
        QCOMPARE(store.currentSutraAudio()->id, QStringLiteral("sutra-1"));
    }

    void failedRecitationRetriesOnPlay()
    {
        f->options.restorableTypes = {MusicPlaybackType::healing, MusicPlaybackType::sutraRecitation};
        f->defaults.setString(QStringLiteral("quorril.musicPlayer.selectedType.imei.") + MusicStoreFixture::imei(),
                              "sutraRecitation");
        MusicPlayerStore &store = f->makeStore();
        // Only the first request for the first recitation fails with 500; the retry below gets the
        // audio.
        f->media().failNextRequest("/media/sutras/1.pcm", 500);
        hushwend::test::LogCapture log("hushwend.music");
        store.togglePlayback(f->character);
        QTRY_COMPARE(store.phase(), Phase::failed);
        // The $ anchor requires the logged address to end at the file path, with no query after
        // it.
        QCOMPARE(log.messages().filter(QRegularExpression("type=sutraRecitation, error=invalidResponse, "
                                                             "address=http://127.0.0.1:\\d+/media/sutras/1.pcm$")).size(),
                 1);
        store.togglePlayback(f->character);
        QCOMPARE(store.phase(), Phase::loading);
        QTRY_COMPARE(f->media().openDownloads(), 1);
        f->media().releaseSeconds(30.5);
        QTRY_COMPARE(store.phase(), Phase::playing);
    }
};

// The store tests need no GUI application, only an event loop for the waits and replies.
QTEST_GUILESS_MAIN(TestMusicPlayerStore)
#include "tst_music_player_store.moc"
