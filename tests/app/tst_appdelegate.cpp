/*
 * Drives AppDelegate through launch, account changes, feature requests, sign-out, quitting and the
 * update gate, using feature doubles built by a DelegateFixture. Each test launches a fixture and
 * compares f.journal, an ordered list of the calls the doubles received, with the expected
 * sequence. f.clock is advanced by hand, so an update check that waits on it only finishes when a
 * test moves the clock on. QTRY_ checks are used wherever the result arrives later through the
 * event loop.
 */
#include "AppFeatureDoubles.h"

#include "common/NotificationNames.h"

#include "TestSupport.h"

#include <QTest>

using namespace quorril;
using namespace hushwend::test;
using namespace std::chrono_literals;
using Feature = AppFeatureActivity::Feature;
using Reply = AppDelegate::TerminateReply;

namespace {

// A release offer of `version`. Tests pass true for `force` when the update must be installed
// before the program can be used.
AppUpdateInfo release(const QString &version, bool force)
{
    return {version, QUrl("https://h.example/p.zip"), QString(), true, force};
}

} // namespace

class TestAppDelegate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Runs once: preferences go into the temporary folder, and the running version is pinned
        // to 1.0.0, so every "9.0" offer below is newer.
        isolateUserFolders(m_folders);
        QCoreApplication::setApplicationVersion("1.0.0");
    }

    // Each test starts with no stored character, so the fallback character is used until a test
    // stores one.
    void init() { Preferences::standard().remove(PetCharacter::preferenceKey); }

    void startUpRunsInOrderAndShowsThePetLast()
    {
        DelegateFixture f;
        f.factory.accountDouble.authenticated = true;
        f.factory.accountDouble.imei = " 8600 ";
        // The check logs itself, then holds the launch task for one second of the fixture clock,
        // so the state during the check can be inspected.
        f.checker->wait = [&]() -> QCoro::Task<> {
            f.journal << "update.check";
            co_await f.clock.sleep(1s);
        };
        AppDelegate &delegate = f.launch();

        // The version check goes out before the windows are built; its answer is awaited last.
        const QStringList expected = {
            "make.almanacStore", "make.fortuneStore", "account.prepareForLaunch", "update.check",
            "make.pet", "make.conversation", "make.meditation", "make.login", "make.dailyFortune",
            "make.fortuneTelling", "make.music", "make.update", "make.reminders", "make.scheduler",
            // The first scope is applied at once, untrimmed: each store trims for itself.
            "pet.selectDeviceIMEI:' 8600 '", "almanacStore.selectDeviceIMEI:' 8600 '",
            "fortuneStore.selectDeviceIMEI:' 8600 '", "deliveries.removeAll", "scheduler.stop",
            "account.refreshCharacterInfos"};
        QCOMPARE(f.journal, expected);

        // While the version check runs the pet stays hidden and cannot be moved.
        QVERIFY(delegate.isUseBlockedByUpdate());
        // A move while the check runs is ignored, not queued: the later journal has no move in it.
        delegate.movePetToDefaultPosition();
        QVERIFY(!f.factory.pet->shown);
        QVERIFY(!f.journal.contains("pet.moveToDefaultPosition"));

        f.journal.clear();
        // Finishing the wait ends the check with no update, which lifts the gate.
        f.clock.advance(1s);
        QTRY_VERIFY(delegate.hasFinishedLaunchUpdateTask());
        // Reminders start once the pet is on screen (this pet's panel draws no frames).
        QCOMPARE(f.journal, QStringList({"pet.show", "scheduler.start"}));
        QVERIFY(!delegate.isUseBlockedByUpdate());
        QVERIFY(!delegate.isUpdateConfirmationRequired());

        // Periodic checks started: one more check after 6 hours.
        f.checker->wait = nullptr;
        f.checker->answer = release("9.0", false);
        f.clock.advance(6h);
        QTRY_VERIFY(f.updates->hasAvailableUpdate());

        f.journal.clear();
        // An optional update does not gate the program, so the move works and is followed by a
        // show.
        delegate.movePetToDefaultPosition();
        QCOMPARE(f.journal, QStringList({"pet.moveToDefaultPosition", "pet.show"}));
    }

    void deviceScopeFollowsTheAccount_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<std::optional<QString>>("imei");
        QTest::addColumn<QStringList>("expected");
        // A disengaged optional, used for an account with no character info.
        const std::optional<QString> none;
        // The launch scoped to "A"; each row assigns a new account state.
        QTest::newRow("same identity after trimming")
            << true << std::optional<QString>(" A\n")
            << QStringList{"pet.selectDeviceIMEI:' A\n'", "almanacStore.selectDeviceIMEI:' A\n'",
                           "fortuneStore.selectDeviceIMEI:' A\n'"};
        // A new identity clears pending deliveries and restarts the scheduler; it starts at once
        // because the pet is already up.
        QTest::newRow("another identity")
            << true << std::optional<QString>("B")
            << QStringList{"pet.selectDeviceIMEI:'B'", "almanacStore.selectDeviceIMEI:'B'",
                           "fortuneStore.selectDeviceIMEI:'B'", "deliveries.removeAll", "scheduler.stop",
                           "scheduler.start"};
        QTest::newRow("signed out keeps no identity")
            << false << std::optional<QString>("A")
            << QStringList{"pet.selectDeviceIMEI:none", "almanacStore.selectDeviceIMEI:none",
                           "fortuneStore.selectDeviceIMEI:none", "deliveries.removeAll", "scheduler.stop",
                           "scheduler.start"};
        QTest::newRow("signed in without a character info")
            << true << none
            << QStringList{"pet.selectDeviceIMEI:none", "almanacStore.selectDeviceIMEI:none",
                           "fortuneStore.selectDeviceIMEI:none", "deliveries.removeAll", "scheduler.stop",
                           "scheduler.start"};
    }

    void deviceScopeFollowsTheAccount()
    {
        QFETCH(bool, signedIn);
        QFETCH(std::optional<QString>, imei);
        QFETCH(QStringList, expected);
        DelegateFixture f;
        f.factory.accountDouble.authenticated = true;
        f.factory.accountDouble.imei = "A";
        f.launch();
        // Only what the account change adds after launch is compared.
        const qsizetype mark = f.journal.size();
        f.factory.accountDouble.assign(signedIn, imei);
        QCOMPARE(f.journal.mid(mark), expected);
    }

    // The scheduler's first pass reads every stored reminder: it comes after
    // the pet's first frame, and a scope change before then starts nothing.
    void remindersStartAfterThePetsFirstFrame()
    {
        DelegateFixture f;
        f.factory.accountDouble.authenticated = true;
        f.factory.accountDouble.imei = "A";
        f.checker->wait = [&]() -> QCoro::Task<> { co_await f.clock.sleep(1s); };
        f.launch();
        PetWindowDouble &pet = *f.factory.pet;
        // This pet draws real frames, so the scheduler waits for frameSwapped instead of starting
        // on show.
        pet.drawsFrames = true;
        QObject::connect(&pet.window, &QQuickWindow::frameSwapped, &pet.window, [&] {
            if (!f.journal.contains("pet.frame"))
                f.journal << "pet.frame";
        });
        // A scope change during the update check stops the scheduler but starts nothing yet.
        f.factory.accountDouble.assign(true, QStringLiteral("B"));
        QVERIFY(f.journal.contains("scheduler.stop"));
        QVERIFY(!f.journal.contains("scheduler.start"));
        // Ending the check shows the pet; its first frame then starts the scheduler.
        f.clock.advance(1s);
        QTRY_VERIFY(f.journal.contains("scheduler.start"));
        const qsizetype shown = f.journal.indexOf("pet.show");
        QVERIFY(shown >= 0 && shown < f.journal.indexOf("pet.frame"));
        QVERIFY(f.journal.indexOf("pet.frame") < f.journal.indexOf("scheduler.start"));
        // Exactly one start, although both the scope change and the first frame led up to it.
        QCOMPARE(f.journal.count("scheduler.start"), 1);
        pet.window.hide();
    }

    void signedOutLaunchScopesToNoIdentity()
    {
        DelegateFixture f;
        f.launch();
        // Both stores start unscoped, so neither changes and the queue is left alone.
        QVERIFY(f.journal.contains("almanacStore.selectDeviceIMEI:none"));
        QVERIFY(!f.journal.contains("deliveries.removeAll"));
        QVERIFY(!f.journal.contains("account.refreshCharacterInfos"));
    }

    void requestsReachTheirControllers()
    {
        DelegateFixture f;
        f.launch();
        // Waits for the launch check so the update gate no longer holds requests back.
        QTRY_VERIFY(f.delegate->hasFinishedLaunchUpdateTask());
        Preferences::standard().setString(PetCharacter::preferenceKey, "aldricVenn");
        f.journal.clear();
        using namespace NotificationNames;
        // The conversation request shows the window at the geometry the journal records, with no
        // character; the other windows get the stored character.
        f.post(quorrilRequestConversation);
        f.post(quorrilRequestMeditation);
        f.post(quorrilRequestDailyFortune);
        f.post(quorrilRequestFortuneTelling);
        f.post(quorrilRequestMusicPlayer);
        f.post(quorrilRequestDailyAlmanacReminder);
        // Starting meditation playback silences both speech and music.
        f.post(quorrilMeditationWillBeginPlayback);
        QCOMPARE(f.journal, (QStringList{"conversation.show:10,20 505x836", "meditation.show:aldricVenn",
                                         "dailyFortune.show:aldricVenn", "fortuneTelling.show:aldricVenn",
                                         "music.show:aldricVenn", "reminders.show:aldricVenn",
                                         "conversation.stopSpeech", "music.stop"}));

        // The character is read at the moment of each request.
        Preferences::standard().setString(PetCharacter::preferenceKey, "someone else");
        f.journal.clear();
        f.post(quorrilRequestMeditation);
        // An unknown key falls back to the same character used when none is stored, as
        // fortunePromptWaitsForSignIn shows.
        QCOMPARE(f.journal, QStringList({"meditation.show:corwinThale"}));
    }

    void signOutTearsEveryFeatureDownInOrder()
    {
        DelegateFixture f;
        f.launch();
        QTRY_VERIFY(f.delegate->hasFinishedLaunchUpdateTask());
        // A window no feature owns; sign-out must still hide it.
        QWindow other;
        other.show();
        f.factory.pet->window.show();
        for (Feature feature : {Feature::meditation, Feature::dailyFortune, Feature::fortuneTelling, Feature::musicPlayer})
            f.activity.set(feature, true);
        f.activity.setMeditationUsageLocked(true);

        f.journal.clear();
        f.post(NotificationNames::quorrilDidSignOut);
        // The order of teardown is checked exactly: conversation first, reminders last.
        QCOMPARE(f.journal,
                 (QStringList{"conversation.hideAll", "conversation.clearForSignOut", "meditation.stop",
                              "meditation.orderOut", "dailyFortune.orderOut", "fortuneTelling.orderOut",
                              "login.close:0", "music.stop", "music.selectDeviceIMEI:none", "music.orderOut",
                              "reminders.close"}));
        QVERIFY(f.activity.activeFeatures().isEmpty());
        QVERIFY(!f.activity.isMeditationUsageLocked());
        QVERIFY(!other.isVisible());
        // The pet is the one window that outlives sign-out.
        QVERIFY(f.factory.pet->window.isVisible());
        QVERIFY(!f.delegate->isUseBlockedByUpdate());
    }

    // A session the service rejected while a window was in use: the windows
    // close as at every sign-out, and the sign-in panel opens to say why.
    void expiredSessionOpensTheSignInPanel_data()
    {
        QTest::addColumn<bool>("expired");
        QTest::addColumn<bool>("windowInUse");
        QTest::addColumn<bool>("signInShown");
        QTest::newRow("expired while the music played") << true << true << true;
        QTest::newRow("expired in a background request") << true << false << false;
        QTest::newRow("signed out from the menu") << false << true << false;
    }
    void expiredSessionOpensTheSignInPanel()
    {
        QFETCH(bool, expired);
        QFETCH(bool, windowInUse);
        QFETCH(bool, signInShown);
        DelegateFixture f;
        f.launch();
        QTRY_VERIFY(f.delegate->hasFinishedLaunchUpdateTask());
        f.activity.set(Feature::musicPlayer, windowInUse);
        f.factory.accountDouble.sessionExpired = expired;

        f.journal.clear();
        f.post(NotificationNames::quorrilDidSignOut);
        QVERIFY(f.journal.contains("music.orderOut"));
        // When shown, the sign-in panel comes after every window has closed.
        QCOMPARE(f.journal.last() == QStringLiteral("login.show"), signInShown);
        QCOMPARE(f.journal.count(QStringLiteral("login.show")), signInShown ? 1 : 0);
    }

    void fortunePromptWaitsForSignIn()
    {
        DelegateFixture f;
        f.launch();
        f.journal.clear();
        int renders = 0;
        // The callback renders the prompt text, counted so the test sees when it runs.
        f.factory.dailyFortune->onSubmit([&] {
            ++renders;
            return QStringLiteral("prompt");
        });
        // Signed out, the submission asks for sign-in with the fallback character and renders
        // nothing yet.
        QCOMPARE(f.journal, QStringList({"account.requireAuthentication:corwinThale", "login.show"}));
        QCOMPARE(renders, 0);
        f.journal.clear();
        f.factory.accountDouble.completeSignIn();
        // Completing sign-in renders the prompt once and sends it through the conversation window.
        QCOMPARE(f.journal, QStringList({"conversation.showSending:prompt@10,20 505x836"}));
        QCOMPARE(renders, 1);
    }

    void noUpdateShowsThePetAndQuitsOnce()
    {
        DelegateFixture f;
        f.launch();
        QTRY_VERIFY(f.factory.pet->shown);
        f.journal.clear();
        // With no update pending, quitting is allowed at once.
        QCOMPARE(f.delegate->applicationShouldTerminate(), Reply::terminateNow);
        f.delegate->applicationWillTerminate();
        // Shutdown order: conversation first, then the scheduler, and the pet position is saved
        // last.
        QCOMPARE(f.journal, (QStringList{"conversation.prepareForApplicationTermination", "scheduler.stop",
                                         "pet.savePosition"}));
        // Closing the last window must not quit the program.
        QVERIFY(!AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
    }

    void failedCheckStillShowsThePet()
    {
        DelegateFixture f;
        // A failed check counts as no update: the pet is shown and nothing is blocked.
        f.checker->answer = AppUpdateError{AppUpdateError::Kind::networkUnavailable};
        f.launch();
        QTRY_VERIFY(f.delegate->hasFinishedLaunchUpdateTask());
        QVERIFY(f.factory.pet->shown);
        QVERIFY(!f.delegate->isUseBlockedByUpdate());
    }

    void forcedUpdateKeepsThePetHiddenUntilPreparationEnds()
    {
        DelegateFixture f;
        f.checker->answer = release("9.0", true);
        f.launch();
        QTRY_VERIFY(f.delegate->hasFinishedLaunchUpdateTask());
        QVERIFY(!f.factory.pet->shown);
        QVERIFY(f.delegate->isUseBlockedByUpdate());
        // A forced offer goes straight to downloading with the pet still hidden.
        QCOMPARE(f.updates->phase(), AppUpdateManager::Phase::downloading);
        // Preparing cannot succeed in this build; the failure unblocks the program.
        QTRY_VERIFY(f.factory.pet->shown);
        QVERIFY(!f.delegate->isUseBlockedByUpdate());
        QVERIFY(!f.delegate->isUpdateConfirmationRequired());
        // The confirmation panel never appeared, because preparation did not complete.
        QVERIFY(!f.factory.updateWindow->visible);
    }

    void preparedUpdateGatesTheProgram()
    {
        DelegateFixture f;
        f.launch();
        QTRY_VERIFY(f.factory.pet->shown);
        QWindow other;
        other.show();
        f.activity.set(Feature::meditation, true);

        f.journal.clear();
        // A prepared update hides the pet and closes every feature window before the confirmation
        // panel is shown.
        f.updates->onPresentationRequired();
        QCOMPARE(f.journal,
                 (QStringList{"pet.hide", "conversation.prepareForApplicationTermination", "meditation.stop",
                              "meditation.orderOut", "dailyFortune.orderOut", "fortuneTelling.orderOut",
                              "login.close:0", "music.stop", "update.showConfirmation"}));
        QVERIFY(f.delegate->isUseBlockedByUpdate());
        QVERIFY(f.delegate->isUpdateConfirmationRequired());
        QVERIFY(!other.isVisible());
        QVERIFY(f.activity.activeFeatures().isEmpty());

        // Quitting is refused in favour of the panel; the corner move does nothing.
        f.journal.clear();
        // Quitting is refused, and the refusal brings the panel forward: that is the one
        // showConfirmation in the journal.
        QCOMPARE(f.delegate->applicationShouldTerminate(), Reply::terminateCancel);
        f.delegate->movePetToDefaultPosition();
        QCOMPARE(f.journal, QStringList({"update.showConfirmation"}));

        // Presented again while the panel is up: nothing is closed twice.
        f.journal.clear();
        f.updates->onPresentationRequired();
        // Features are already closed, so only the hide and the panel are repeated.
        QCOMPARE(f.journal, QStringList({"pet.hide", "update.showConfirmation"}));

        // A failed preparation lifts the gate and leaves the panel where it is.
        f.journal.clear();
        f.updates->onPreparationFailed();
        QCOMPARE(f.journal, QStringList({"pet.show"}));
        QVERIFY(!f.delegate->isUseBlockedByUpdate());
        QVERIFY(!f.delegate->isUpdateConfirmationRequired());
        // Failure lifts the gate without hiding the panel that is already up, and quitting is
        // allowed again.
        QVERIFY(f.factory.updateWindow->visible);
        QCOMPARE(f.delegate->applicationShouldTerminate(), Reply::terminateNow);

        // A failure while the program is usable changes nothing.
        f.journal.clear();
        f.updates->onPreparationFailed();
        // A second failure, with the gate already lifted, must not show the pet again.
        QVERIFY(f.journal.isEmpty());
    }

    // A second launch brings the pet forward; only a pet that no screen shows
    // goes back to its corner. While the update gate holds it changes nothing
    // but bringing a waiting confirmation forward.
    void secondLaunchBringsThePetForward()
    {
        DelegateFixture f;
        f.checker->wait = [&]() -> QCoro::Task<> { co_await f.clock.sleep(1s); };
        f.launch();
        f.journal.clear();
        f.delegate->applicationShouldHandleReopen();
        // During the launch check a reopen does nothing.
        QVERIFY(f.journal.isEmpty());

        f.clock.advance(1s);
        QTRY_VERIFY(f.delegate->hasFinishedLaunchUpdateTask());
        f.journal.clear();
        f.delegate->applicationShouldHandleReopen();
        QCOMPARE(f.journal, QStringList({"pet.show"}));

        // A pet that no screen shows is moved to its corner before being shown.
        f.factory.pet->offEveryScreen = true;
        f.journal.clear();
        f.delegate->applicationShouldHandleReopen();
        QCOMPARE(f.journal, QStringList({"pet.moveToDefaultPosition", "pet.show"}));

        f.updates->onPresentationRequired();
        f.journal.clear();
        f.delegate->applicationShouldHandleReopen();
        // Under the gate, reopening only brings the confirmation forward.
        QCOMPARE(f.journal, QStringList({"update.showConfirmation"}));
    }

    void missingFeaturesAreSkipped()
    {
        // The program today: no account and no feature controllers yet.
        struct EmptyFactory final : AppFeatureFactory {
            AccountControlling *account() override { return nullptr; }
            std::unique_ptr<DailyAlmanacReminderScoping> makeDailyAlmanacReminderStore() override { return {}; }
            std::unique_ptr<DailyAlmanacReminderScoping> makeDailyFortuneReminderStore() override { return {}; }
            std::unique_ptr<PetWindowControlling> makePetWindowController() override { return {}; }
            std::unique_ptr<ConversationWindowControlling> makeConversationWindowController() override { return {}; }
            std::unique_ptr<MeditationWindowControlling> makeMeditationWindowController() override { return {}; }
            std::unique_ptr<LoginWindowControlling> makeLoginWindowController() override { return {}; }
            std::unique_ptr<FortuneFormWindowControlling> makeDailyFortuneWindowController(FortunePromptSubmission) override { return {}; }
            std::unique_ptr<FortuneFormWindowControlling> makeFortuneTellingWindowController(FortunePromptSubmission) override { return {}; }
            std::unique_ptr<MusicPlayerWindowControlling> makeMusicPlayerWindowController() override { return {}; }
            std::unique_ptr<AppUpdateWindowControlling> makeAppUpdateWindowController(AppUpdateManager &) override { return {}; }
            std::unique_ptr<DailyAlmanacReminderWindowControlling> makeDailyAlmanacReminderWindowController() override { return {}; }
            std::unique_ptr<DailyAlmanacReminderScheduling> makeDailyAlmanacReminderScheduler() override { return {}; }
            ReminderDeliveryClearing *reminderDeliveries() override { return nullptr; }
        } factory;
        DelegateFixture f;
        // Built directly, not through f.launch(), so the fixture's doubles are not used as
        // features.
        AppDelegate delegate(factory, *f.updates, f.center, f.activity);
        delegate.applicationDidFinishLaunching();
        QTRY_VERIFY(delegate.hasFinishedLaunchUpdateTask());
        QVERIFY(!delegate.isUseBlockedByUpdate());
        // Requests, sign-out and a presentation with no controllers must pass without effect.
        f.post(NotificationNames::quorrilRequestConversation);
        f.post(NotificationNames::quorrilDidSignOut);
        f.updates->onPresentationRequired(); // no update panel: nothing to present
        QVERIFY(!delegate.isUpdateConfirmationRequired());
        QCOMPARE(delegate.applicationShouldTerminate(), Reply::terminateNow);
    }

private:
    // Kept for the lifetime of the test object, so the isolated folders last across every test.
    QTemporaryDir m_folders;
};

// Creates the application object the tests need and runs every slot.
QTEST_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
