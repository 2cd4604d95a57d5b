/*
 * Drives the music player view model over a fixture's store, sign-in manager, feature activity and
 * defaults, and checks what it shows and how its controls react. Each test builds the model
 * through makeModel after any setup the store needs, then presses controls and waits on the
 * store's phase. Sign-in prompts are counted through the manager's authentication callback. A
 * deferred action runs only when resumePendingAction is called after signing in.
 */
#include "MusicStoreFixture.h"

#include "music/MusicPlayerViewModel.h"

#include <QSignalSpy>

using namespace quorril;
using hushwend::test::MusicStoreFixture;
using Phase = MusicPlayerStore::Phase;

// What the music view shows and what its controls do: texts in both
// languages, the enabling rules, the sign-in gate and the meditation lock.
class TestMusicViewModel : public QObject {
    Q_OBJECT
    std::unique_ptr<MusicStoreFixture> f;
    // Rebuilt by each makeModel call, so any reference it returned holds only until the next call
    // or cleanup.
    std::unique_ptr<MusicPlayerViewModel> model;
    // Counts the manager's authentication prompts; reset in init.
    int signInRequests = 0;

    // The language is written before the store and model are made, so both start in it.
    MusicPlayerViewModel &makeModel(const QString &language = QStringLiteral("english"))
    {
        f->defaults.setString(QString::fromLatin1(AppLanguage::preferenceKey), language);
        f->makeStore();
        model = std::make_unique<MusicPlayerViewModel>(*f->store, MusicStoreFixture::character, *f->manager, f->activity,
                                                       f->defaults);
        return *model;
    }
    // Called before makeModel, so the store is built with sutra recitation among the restorable
    // types and with it remembered as the selected type under this device's IMEI key.
    void useSutraRecitation()
    {
        f->options.restorableTypes = {MusicPlaybackType::healing, MusicPlaybackType::sutraRecitation};
        f->defaults.setString(QStringLiteral("quorril.musicPlayer.selectedType.imei.") + MusicStoreFixture::imei(),
                              "sutraRecitation");
    }
    // Counts the catalogue requests the fake service has received, to tell whether the model's
    // catalogue task ran again.
    int catalogueRequests() const
    {
        return int(f->account.service.receivedRequests("/ai/agent/listBuddhaSutraRecitationAudios").size());
    }

private Q_SLOTS:
    // A fresh fixture per test: a 36-second track and a 32-second recitation in the fake media,
    // and no sign-in prompts counted yet.
    void init()
    {
        f = std::make_unique<MusicStoreFixture>();
        f->media().setTrackSeconds(36);
        f->media().setRecitationSeconds(32);
        signInRequests = 0;
        f->manager->setOnAuthenticationRequired([this] { ++signInRequests; });
    }
    void cleanup()
    {
        // The model is destroyed before the fixture whose store, manager, activity and defaults it
        // was built from.
        model.reset();
        f.reset();
    }

    void streamedAreaFollowsThePhase_data()
    {
        QTest::addColumn<QString>("language");
        // Each list holds the texts of one phase in the order shown() returns them; the ready
        // status is empty.
        QTest::addColumn<QStringList>("ready");   // title, status, play
        QTest::addColumn<QStringList>("loading");
        QTest::addColumn<QStringList>("playing");
        QTest::newRow("English") << "english" << QStringList{"Calming Sounds", "", "Play"}
                                 << QStringList{"Calming Sounds", "Preparing the next track…", "Play"}
                                 << QStringList{"Calming Sounds", "Playing", "Pause"};
        QTest::newRow("Chinese") << "chinese" << QStringList{"静心音乐", "", "播放"}
                                 << QStringList{"静心音乐", "正在准备下一段音频…", "播放"}
                                 << QStringList{"静心音乐", "正在播放", "暂停"};
    }
    void streamedAreaFollowsThePhase()
    {
        QFETCH(QString, language);
        MusicPlayerViewModel &m = makeModel(language);
        // Read again at every check, so it reflects the model's texts at that moment.
        const auto shown = [&] { return QStringList{m.trackTitle(), m.statusText(), m.playTitle()}; };
        QTEST(shown(), "ready");
        QCOMPARE(m.symbolName(), "music.note");
        QVERIFY(!m.isSutraSelected() && !m.isLoading());
        QVERIFY(m.isNavigationDisabled()); // signed in with nothing loaded
        QCOMPARE(m.playbackProgress(), 0.0);
        QVERIFY(m.progressText().isEmpty());

        // QTRY_COMPARE below polls the event loop, because the phase change comes asynchronously.
        m.togglePlayback();
        QTRY_COMPARE(f->store->phase(), Phase::loading);
        QTEST(shown(), "loading");
        QVERIFY(m.isLoading() && m.isNavigationDisabled());
        QTRY_COMPARE(f->media().openDownloads(), 1);
        // Playing is reached with 31 of the 36 seconds released, so the whole track need not
        // arrive first.
        f->media().releaseSeconds(31);
        // Fails the test if the fixture stops advancing before the model reports playing.
        QVERIFY(f->advanceUntil([&] { return m.isPlaying(); }));
        QTEST(shown(), "playing");
        QCOMPARE(m.playSymbol(), "pause.fill");
        QVERIFY(!m.isNavigationDisabled());
    }

    void failureShowsItsTextAndPlayStaysEnabled()
    {
        // The next-track request is scripted to fail with code 5001, which moves the store to
        // failed.
        f->account.service.scriptReply("POST", "/ai/agent/skipToNextMusicAndPlay",
                                       hushwend::local::RestReply::failure(5001, "busy"));
        MusicPlayerViewModel &m = makeModel();
        m.togglePlayback();
        QTRY_COMPARE(f->store->phase(), Phase::failed);
        QCOMPARE(m.statusText(), QStringLiteral("Couldn’t prepare this track. Please try again."));
        QVERIFY(!m.isLoading());
        // The model picks the new language up at once, with no wait, and the failure text changes
        // with it.
        f->defaults.setString(QString::fromLatin1(AppLanguage::preferenceKey), "chinese");
        QCOMPARE(m.language(), "chinese");
        QVERIFY(m.statusText() != QStringLiteral("Couldn’t prepare this track. Please try again."));
    }

    void signedOutPressAsksForSignInAndRunsAfterIt()
    {
        MusicPlayerViewModel &m = makeModel();
        f->manager->clearSession();
        QVERIFY(!m.isNavigationDisabled()); // signed out, the buttons lead to sign-in
        m.togglePlayback();
        QCOMPARE(signInRequests, 1);
        // The short wait gives a wrongly started playback time to show; the phase must still be
        // ready.
        QTest::qWait(20);
        QCOMPARE(f->store->phase(), Phase::ready);

        f->account.signIn(*f->manager);
        // The press parked while signed out runs only here, once a session exists again.
        f->manager->resumePendingAction();
        QTRY_COMPARE(f->store->phase(), Phase::loading);

        // Next after sign-in runs only when navigation is possible then.
        f->store->stop();
        // Stopped and signed in with nothing loaded, navigation is disabled; the parked next is
        // therefore dropped when resumed, and the phase stays ready.
        f->manager->clearSession();
        m.next();
        f->account.signIn(*f->manager);
        f->manager->resumePendingAction();
        QTest::qWait(20);
        QCOMPARE(f->store->phase(), Phase::ready);
    }

    void meditationLockIgnoresPressesAndDropsDeferredOnes()
    {
        MusicPlayerViewModel &m = makeModel();
        // Created before the lock changes, so it records the change signal the lock causes.
        QSignalSpy changed(&m, &MusicPlayerViewModel::changed);
        f->activity.setMeditationUsageLocked(true);
        QVERIFY(m.isLocked());
        QVERIFY(!changed.isEmpty());
        m.togglePlayback();
        QTest::qWait(20);
        QCOMPARE(f->store->phase(), Phase::ready);

        // Pressed while signed out and unlocked; the lock comes on before the sign-in.
        f->activity.set(AppFeatureActivity::Feature::meditation, false);
        QVERIFY(!m.isLocked());
        f->manager->clearSession();
        m.togglePlayback();
        // The lock comes on between the press and its resumption, and the deferred press must then
        // do nothing.
        f->activity.setMeditationUsageLocked(true);
        f->account.signIn(*f->manager);
        f->manager->resumePendingAction();
        QTest::qWait(20);
        QCOMPARE(f->store->phase(), Phase::ready);
    }

    void sutraSectionNamesAndCatalogueTask()
    {
        useSutraRecitation();
        MusicPlayerViewModel &m = makeModel();
        QVERIFY(m.isSutraSelected());
        QCOMPARE(m.symbolName(), "text.book.closed.fill");
        QCOMPARE(m.trackTitle(), "Sutra Recitation");
        QCOMPARE(m.activeSutraCategory(), "All Sutras");
        QVERIFY(m.isCategorySelected(QString()));
        QTRY_COMPARE(m.sutraCategories().size(), 4); // prepared once the view appears
        QCOMPARE(catalogueRequests(), 1);
        // Four categories are more than the section shows at once, so the hint appears.
        QVERIFY(m.showsScrollHint());
        QCOMPARE(m.sutraCategories().first(), "Diamond Sutra");

        // The task runs again on a language change, not on other changes.
        f->store->stop();
        QTest::qWait(20);
        // Stopping playback changes the model but must not repeat the catalogue request.
        QCOMPARE(catalogueRequests(), 1);
        f->defaults.setString(QString::fromLatin1(AppLanguage::preferenceKey), "chinese");
        QTRY_COMPARE(catalogueRequests(), 2);
        QCOMPARE(m.activeSutraCategory(), "全部诵经");
        QCOMPARE(m.sutraCategories().first(), "大悲咒");

        m.selectCategory(QStringLiteral("心经"));
        // The selection takes effect asynchronously, hence the polling check.
        QTRY_VERIFY(m.isCategorySelected(QStringLiteral("心经")));
        QCOMPARE(m.activeSutraCategory(), "心经");
        m.togglePlayback();
        QTRY_COMPARE(f->store->phase(), Phase::loading);
        QCOMPARE(m.trackTitle(), "般若波罗蜜多心经");
        // The Heart Sutra category holds two tracks in the fixture's catalogue, so the first one
        // is 1 of 2.
        QCOMPARE(m.progressText(), "第 1 段，共 2 段");
        f->defaults.setString(QString::fromLatin1(AppLanguage::preferenceKey), "english");
        // Switching the language renames the selected category and the current track without
        // reselecting them.
        QTRY_COMPARE(m.activeSutraCategory(), "Heart Sutra");
        QCOMPARE(m.trackTitle(), "Heart Sutra");
        QCOMPARE(m.progressText(), "Track 1 of 2");
        // Still loading, so navigation stays disabled.
        QVERIFY(m.isNavigationDisabled());
    }
};

QTEST_GUILESS_MAIN(TestMusicViewModel)
#include "tst_music_view_model.moc"
