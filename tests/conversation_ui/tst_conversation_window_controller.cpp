/*
 * Drives the conversation window controller against a fixture's store, gate, activity, clock and
 * recorder plus two fake screens. It checks where the window is placed, when its frame and
 * full-screen state reach the standard preferences, and what showing, hiding and shutting down do
 * to the conversation. Each test gets a fresh fixture and controller from init, after the frame
 * and full-screen keys are removed, so no placement carries over. Geometry changes arrive from the
 * window system asynchronously, so the helpers wait for them in real time, while debounce and
 * guard timing run on the fixture's clock, which is advanced by hand.
 */
#include "ConversationWindowFixture.h"
#include "FakeScreenList.h"
#include "conversation_ui/ConversationWindowController.h"
#include "conversation_ui/FullConversationViewModel.h"

#include <QFile>
#include <QQuickView>
#include <QTest>

using namespace quorril;
using namespace hushwend::test;
using namespace std::chrono_literals;

namespace {

// Preference keys under which the controller stores the user's window frame and the full-screen
// flag; tests clear and read them directly.
const QString kFrame = QString::fromLatin1(ConversationWindowController::userFrameKey);
const QString kFullScreen = QString::fromLatin1(ConversationWindowController::fullScreenKey);

} // namespace

class TestConversationWindowController : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Rebuilt in init for every test.
    std::unique_ptr<ConversationWindowFixture> f;
    // Two screens side by side; the first has a 25 pt top bar.
    FakeScreenList m_screens{{fakeScreen(QStringLiteral("A"), QRectF(0, 0, 1440, 900), 25),
                              fakeScreen(QStringLiteral("B"), QRectF(1440, 0, 1000, 600))}};
    std::unique_ptr<ConversationWindowController> c;

    void makeController()
    {
        // Builds a controller from the fixture's parts and the fake screens. The identity lambda
        // always answers "imei-1", which is why the use-count key in everyShowIsANewPresentation
        // ends in that value.
        c = std::make_unique<ConversationWindowController>(
            ConversationWindowController::Environment{*f->store, f->gate, Preferences::standard(), f->activity,
                                                      f->center, f->clock, m_screens},
            [] { return std::optional(QStringLiteral("imei-1")); }, f->makeRecorder(), QUrl());
    }
    Preferences &prefs() { return Preferences::standard(); }
    // The window system reports geometry changes later; let them arrive first.
    void settleGuard()
    {
        QTest::qWait(20);
        // Advancing past the guard makes later geometry changes count as the user's rather than as
        // the controller's own placement.
        f->clock.advance(ConversationWindowController::programmaticFrameGuard);
    }
    void moveTo(int x, int y)
    {
        // Waits until the window reports the new position, then gives the change notification a
        // moment to reach the controller before the test moves the clock.
        c->window()->setPosition(x, y);
        QTRY_COMPARE(c->window()->position(), QPoint(x, y));
        QTest::qWait(10);
    }
    void resizeTo(int width, int height)
    {
        // Same wait as moveTo, for the size.
        c->window()->resize(width, height);
        QTRY_COMPARE(c->window()->size(), QSize(width, height));
        QTest::qWait(10);
    }

private Q_SLOTS:
    void initTestCase()
    {
        isolateUserFolders(m_home);
        // Points the runtime directory at the temporary home as well.
        qputenv("XDG_RUNTIME_DIR", m_home.path().toUtf8());
    }
    void init()
    {
        // Preferences::standard() is reached from every test, so each test starts from English, no
        // chosen character and no stored frame or full-screen flag.
        prefs().setString(QStringLiteral("quorril.language"), QStringLiteral("english"));
        prefs().remove(QStringLiteral("quorril.selectedCharacter"));
        prefs().remove(kFrame);
        prefs().remove(kFullScreen);
        f = std::make_unique<ConversationWindowFixture>();
        makeController();
    }
    void cleanup()
    {
        // The controller goes first, then the fixture it was built from.
        c.reset();
        f.reset();
    }

    void firstShowCentresOnThePetsScreen_data()
    {
        QTest::addColumn<std::optional<QRectF>>("pet");
        QTest::addColumn<QRect>("frame");
        // Expected frames are the window size centred in the visible area of the pet's screen, or
        // of the first screen when there is no pet. On the second screen, x = 1440 + (1000 - 680)
        // / 2 = 1600 and y = (600 - 552) / 2 = 24. With no pet, x = (1440 - 680) / 2 = 380 and y =
        // 25 + (875 - 720) / 2 = 102.5, shown as 103.
        QTest::newRow("pet on the second screen") << std::optional(QRectF(2000, 300, 200, 200))
                                                  << QRect(1600, 24, 680, 552);
        QTest::newRow("no pet") << std::optional<QRectF>() << QRect(380, 103, 680, 720);
    }
    void firstShowCentresOnThePetsScreen()
    {
        QFETCH(std::optional<QRectF>, pet);
        c->showConversation(pet);
        QFETCH(QRect, frame);
        QCOMPARE(c->window()->geometry(), frame);
        QVERIFY(c->window()->isVisible());
        QVERIFY(f->activity.isActive(AppFeatureActivity::Feature::conversation));
        // Even after the guard, the controller's own placement never reaches the saved-frame key.
        settleGuard();
        QVERIFY(!prefs().stringValue(kFrame)); // placement is not the user's frame
    }

    void savedFrame_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<bool>("kept");
        // Saved frames use the "{{x, y}, {w, h}}" text form. One that is kept is used as is; a
        // too-small one or one off every screen is removed from the preferences, and the window
        // falls back to the centred default.
        QTest::newRow("on a screen") << "{{1500, 40}, {600, 540}}" << QRect(1500, 40, 600, 540) << true;
        QTest::newRow("too small") << "{{100, 100}, {400, 600}}" << QRect(380, 103, 680, 720) << false;
        QTest::newRow("on no screen") << "{{4000, 100}, {600, 600}}" << QRect(380, 103, 680, 720) << false;
    }
    void savedFrame()
    {
        QFETCH(QString, saved);
        prefs().setString(kFrame, saved);
        c->showConversation(std::nullopt);
        QFETCH(QRect, frame);
        QCOMPARE(c->window()->geometry(), frame);
        QFETCH(bool, kept);
        QCOMPARE(prefs().stringValue(kFrame).has_value(), kept);
    }

    void userFramesAreSavedAfterAQuietPeriod()
    {
        c->showConversation(std::nullopt);
        settleGuard();
        moveTo(400, 120);
        f->clock.advance(100ms);
        moveTo(410, 130);
        // The second move restarts the quiet period: 179 ms after it nothing is stored, and at 180
        // ms the latest frame is.
        f->clock.advance(179ms);
        QVERIFY(!prefs().stringValue(kFrame));
        f->clock.advance(1ms);
        QCOMPARE(prefs().string(kFrame), QStringLiteral("{{410, 130}, {680, 720}}"));

        // Five resizes 100 ms apart keep restarting the wait, so the saved frame stays the earlier
        // one until 180 ms after the last resize, which is 640 x 700.
        for (int width = 600; width <= 640; width += 10) {
            resizeTo(width, 700);
            f->clock.advance(100ms);
        }
        QCOMPARE(prefs().string(kFrame), QStringLiteral("{{410, 130}, {680, 720}}"));
        f->clock.advance(180ms);
        QCOMPARE(prefs().string(kFrame), QStringLiteral("{{410, 130}, {640, 700}}"));

        // Nothing is saved while hidden.
        c->hideAll();
        // A move made while hidden goes unsaved even after a full second on the clock.
        c->window()->setPosition(10, 10);
        QTest::qWait(20);
        f->clock.advance(1s);
        QCOMPARE(prefs().string(kFrame), QStringLiteral("{{410, 130}, {640, 700}}"));
    }

    void everyShowIsANewPresentation()
    {
        // Per-device use count, keyed by the identity from makeController; it rises only when a
        // show makes a hidden window visible.
        const QString countKey = QStringLiteral("quorril.conversationStarters.useCount.imei.imei-1");
        c->showConversation(std::nullopt);
        QCOMPARE(f->preferences.integerValue(countKey), std::optional<qint64>(1));
        const QUuid first = f->store->presentationID();
        c->showConversation(std::nullopt); // already visible: not counted
        // A show always starts a new presentation, even when it counts nothing.
        QVERIFY(f->store->presentationID() != first);
        QCOMPARE(f->preferences.integerValue(countKey), std::optional<qint64>(1));
        const QRect frame = c->window()->geometry();
        c->hideAll();
        // This pet rect on the second screen would place the window elsewhere, but placement
        // happens only on the first show, and the greeting stays the single message.
        c->showConversation(std::optional(QRectF(2000, 300, 10, 10)));
        QCOMPARE(f->preferences.integerValue(countKey), std::optional<qint64>(2));
        QCOMPARE(c->window()->geometry(), frame); // placed once only
        QCOMPARE(f->messages().size(), 1);
        QCOMPARE(f->messages()[0].source, ConversationMessage::Source::greeting);
    }

    void hidingPausesSpeechAndClosesTheMicrophone()
    {
        c->showConversation(std::nullopt);
        // Voice input starts the recorder, so its recording file exists before the close.
        c->viewModel()->switchToVoiceInput();
        f->speak(1);
        const QString file = c->recorder().recordingPath();
        // Closing the window hides it: speech is paused once, the conversation activity ends,
        // capture stops and the recording file is deleted.
        c->window()->close();
        QVERIFY(!c->window()->isVisible());
        QCOMPARE(f->player->pauses, 1);
        QVERIFY(!f->activity.isActive(AppFeatureActivity::Feature::conversation));
        QVERIFY(!f->input->isCapturing());
        QVERIFY(!QFile::exists(file));
        c->showConversation(std::nullopt);
        c->hideAll();
        QCOMPARE(f->player->pauses, 3); // hideAll pauses, and so does the hide itself
    }

    void characterSwitchedBeforeTheFirstShow()
    {
        // Picks whichever character the store is not using, and gives it its own identity in the
        // gate.
        const PetCharacter other = f->store->conversationCharacter() == PetCharacter::corwinThale
            ? PetCharacter::aldricVenn
            : PetCharacter::corwinThale;
        f->gate.imeis.insert(other, QStringLiteral("imei-other"));
        // Creates the old character's greeting first, so its replacement can be detected.
        f->store->ensureGreeting();
        const QString oldGreeting = f->messages().first().text;
        // The selected character in the preferences now differs from the store's. Showing switches
        // the store over and replaces the greeting rather than adding a second one.
        prefs().setString(QStringLiteral("quorril.selectedCharacter"), other.rawValue());
        c->showConversation(std::nullopt);
        QCOMPARE(f->store->conversationCharacter(), other);
        QCOMPARE(f->messages().size(), 1);
        QVERIFY(f->messages().first().text != oldGreeting);
    }

    void fullScreenIsRememberedAndRestored()
    {
        c->showConversation(std::nullopt);
        c->window()->showFullScreen();
        // QTRY_ because the state change reaches the controller asynchronously; the flag follows
        // every enter and leave.
        QTRY_VERIFY(prefs().boolean(kFullScreen));
        c->window()->showNormal();
        QTRY_VERIFY(!prefs().boolean(kFullScreen));
        c->window()->showFullScreen();
        QTRY_VERIFY(prefs().boolean(kFullScreen));
        c->hideAll();
        c.reset();
        // A fresh controller reads the remembered flag and reopens in full screen.
        makeController();
        c->showConversation(std::nullopt);
        QTRY_VERIFY(c->window()->windowStates() & Qt::WindowFullScreen);
    }

    void shutDownEndsTheReplyAndAPendingPrompt()
    {
        // The first prompt starts a reply at once, producing one chat request.
        c->showConversation(QStringLiteral("queued"), std::nullopt);
        QCOMPARE(f->chat->requests.size(), 1);
        // Sent while that reply is running, the second prompt is held back.
        c->showConversation(QStringLiteral("never"), std::nullopt);
        // After termination the reply is over. The held prompt is never sent, even once time
        // passes, and the active request is cancelled exactly once.
        c->prepareForApplicationTermination();
        QVERIFY(!f->store->isReplying());
        f->clock.advance(1s);
        QCOMPARE(f->chat->requests.size(), 1);
        QTRY_COMPARE(f->chat->cancelActiveCount, 1);
    }
};

QTEST_MAIN(TestConversationWindowController)
#include "tst_conversation_window_controller.moc"
