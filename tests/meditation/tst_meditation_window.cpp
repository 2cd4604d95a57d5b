// The meditation panel under a real X server: placement, the sign-in gate
// and the meditation lock, closing and hiding, and the view it hosts.
#include "MeditationServiceFixture.h"
#include "WindowManagerProbe.h"
#include "common/AppFeatureActivity.h"
#include "foundation/Preferences.h"
#include "meditation/MeditationThemeSidebarState.h"
#include "meditation/MeditationViewState.h"
#include "meditation/MeditationWindowController.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// The QML modules are linked in statically, and these imports register them so the panel's
// QQuickView can load its QML.
Q_IMPORT_QML_PLUGIN(Quorril_MeditationPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)

using namespace quorril;
using namespace hushwend::test;
using PhaseKind = MeditationStore::PhaseKind;
using Feature = AppFeatureActivity::Feature;

namespace {
// Collected warnings; cleanup() fails the test if any were gathered during it.
QStringList g_warnings;
// Keeps warning, critical and fatal messages that mention qml in any case. Installing the handler
// replaces Qt's default one, so messages are no longer printed.
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && message.contains(QLatin1String("qml"), Qt::CaseInsensitive))
        g_warnings.append(message);
}
} // namespace

// The fixture is started once for the whole case. Each test then gets a new store, a new
// feature-activity tracker and a new window controller.
class TestMeditationWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // The fixture keeps its files under this folder, which lasts for the whole test case.
    QTemporaryDir m_dir;
    std::unique_ptr<MeditationServiceFixture> m_fixture;
    std::unique_ptr<AppFeatureActivity> m_activity;
    std::unique_ptr<MeditationWindowController> m_controller;
    // The text of every question the local chat endpoint receives, in order. The sign-in tests
    // read the first one to learn which language a press used.
    QStringList m_questions;
    // Counts the calls to the authentication-required callback, one for each press made while
    // signed out.
    int m_signInRequests = 0;

    MeditationServiceFixture &f() { return *m_fixture; }
    MeditationStore &store() { return *m_fixture->store; }
    AuthenticationManager &account() { return *m_fixture->manager; }
    QQuickView &panel() { return *m_controller->panel(); }
    bool isLocked() const { return m_activity->isMeditationUsageLocked(); }

    // After signing in, the pending action is resumed, so the press that waited for sign-in runs
    // at once.
    void signIn()
    {
        f().account.signIn(account());
        account().resumePendingAction();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // User folders are moved into the temporary home first, so the language preference written
        // next does not touch real settings.
        isolateUserFolders(m_home);
        qInstallMessageHandler(collectWarnings);
        Preferences::standard().setString(QStringLiteral("quorril.language"), QStringLiteral("english"));
        m_fixture = std::make_unique<MeditationServiceFixture>(m_dir.path());
        QVERIFY(f().start());
        connect(&f().chat(), &hushwend::local::ChatEndpoint::questionReceived, this,
                [this](const hushwend::local::ChatEndpoint::Question &question) { m_questions.append(question.text); });
        // Every time sign-in is needed, the counter goes up instead of a real sign-in flow being
        // shown.
        account().setOnAuthenticationRequired([this] { ++m_signInRequests; });
    }

    void init()
    {
        // Work left from the last test is quieted before a new store is made. The activity tracker
        // uses the fixture's clock and notification center.
        f().quiesce();
        f().makeStore();
        m_activity = std::make_unique<AppFeatureActivity>(f().account.clock, f().center);
        m_controller = std::make_unique<MeditationWindowController>(store(), account(), *m_activity);
        m_questions.clear();
        m_signInRequests = 0;
        g_warnings.clear();
        // A previous test may have signed out; each test starts signed in unless it clears the
        // session itself.
        if (!account().isAuthenticated())
            f().account.signIn(account());
    }

    void cleanup()
    {
        // The controller is destroyed before the check, so QML warnings raised while it tears down
        // count too.
        m_controller.reset();
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(QLatin1Char('\n'))));
    }

    void cleanupTestCase() { m_fixture.reset(); }

    // Not a check: writes the panel in each state for looking at, when asked.
    void screenshots()
    {
        // The test runs only when this variable names a folder, and it writes one PNG there per
        // state.
        const QString directory = qEnvironmentVariable("HUSHWEND_SCREENSHOT_DIR");
        if (directory.isEmpty())
            QSKIP("set HUSHWEND_SCREENSHOT_DIR to write the panel's screenshots");
        // Each shot waits 300 ms so the panel has drawn the new state before it is grabbed.
        auto shot = [&](const QString &name) {
            QTest::qWait(300);
            QVERIFY(panel().grabWindow().save(directory + QLatin1Char('/') + name + QStringLiteral(".png")));
        };
        auto &state = f().service().state();
        for (const PetCharacter character : PetCharacter::allCases) {
            for (const QString language : {QStringLiteral("english"), QStringLiteral("chinese")}) {
                const QString prefix = character.rawValue() + QLatin1Char('-') + language + QLatin1Char('-');
                // The language preference is written before show(), so the panel opens in that
                // language.
                Preferences::standard().setString(QStringLiteral("quorril.language"), language);
                m_controller->show(character);
                QVERIFY(QTest::qWaitForWindowExposed(&panel()));
                // The fixture's service offers five themes, and each stage waits for all of them.
                QVERIFY(MeditationServiceFixture::waitUntil([&] { return store().guidances().size() == 5; }));
                shot(prefix + QStringLiteral("idle"));

                store().selectGuidance(store().guidances().at(1));
                // 900 packets are scripted, and the buffering shot waits until at least 18 s are
                // buffered.
                f().chat().scriptReply(MeditationServiceFixture::packets(900));
                m_controller->viewState()->performPrimary();
                QVERIFY(MeditationServiceFixture::waitUntil([&] { return store().bufferedDuration() >= 18; }));
                shot(prefix + QStringLiteral("buffering"));
                // Stopping and quieting between stages means the next press starts from idle.
                store().stop();
                f().quiesce();

                store().selectGuidance(store().guidances().at(2));
                m_controller->viewState()->performPrimary();
                QVERIFY(f().settle([&] { return store().phaseKind() == PhaseKind::playable; }));
                f().render(12.4);
                shot(prefix + QStringLiteral("playing"));
                store().stop();
                f().quiesce();

                // No theme is chosen, and the service state is set so the next press is expected
                // to end in the failed phase.
                store().selectGuidance(std::nullopt);
                state.insert(hushwend::local::Meditation::shortRepliesKey, 1);
                m_controller->viewState()->performPrimary();
                QVERIFY(f().settle([&] { return store().phaseKind() == PhaseKind::failed; }));
                shot(prefix + QStringLiteral("failed"));

                const QString themes = QStringLiteral("/ai/agent/listMeditationGuidancesByMeditationType");
                // A theme load that fails with status 500 after 3000 ms. The loading shot is taken
                // during the delay, and the failed shot once the store holds a failure key.
                hushwend::local::RestReply slow = hushwend::local::RestReply::failure(500, QStringLiteral("slow"));
                slow.delayMs = 3000;
                f().service().scriptReply(QStringLiteral("POST"), themes, slow);
                m_controller->viewState()->loadThemes();
                shot(prefix + QStringLiteral("sidebar-loading"));
                QVERIFY(MeditationServiceFixture::waitUntil([&] { return store().guidanceFailureKey().has_value(); }));
                shot(prefix + QStringLiteral("sidebar-failed"));
                // A second load is expected to bring back all five themes before the search shot.
                m_controller->viewState()->loadThemes();
                QVERIFY(MeditationServiceFixture::waitUntil([&] { return store().guidances().size() == 5; }));
                // The search term is in the panel's language, so the filtered list is not empty.
                m_controller->viewState()->sidebar()->setSearchQuery(language == QLatin1String("chinese")
                                                                         ? QStringLiteral("忧虑")
                                                                         : QStringLiteral("breath"));
                shot(prefix + QStringLiteral("sidebar-search"));
                account().clearSession();
                shot(prefix + QStringLiteral("sidebar-signed-out"));
                f().account.signIn(account());
                // The session is restored, the panel hidden and the service quieted, so the next
                // language starts fresh.
                m_controller->hide();
                f().quiesce();
            }
        }
        // English is restored so the tests that follow read the English texts.
        Preferences::standard().setString(QStringLiteral("quorril.language"), QStringLiteral("english"));
    }

    void showCentresTheFixedPanelOnce()
    {
        m_controller->show(PetCharacter::corwinThale);
        QVERIFY(QTest::qWaitForWindowExposed(&panel()));
        QVERIFY(m_activity->isActive(Feature::meditation));
        // Showing scopes the store to a device for the character shown. The two characters get
        // different IMEIs here and at the second show() below.
        QCOMPARE(store().deviceIMEI(), QStringLiteral("860000000000108"));
        QCOMPARE(panel().size(), QSize(880, 600));
        QVERIFY(panel().rootObject());
        QCOMPARE(panel().rootObject()->size(), QSizeF(880, 600));
        const QPoint centre = panel().screen()->availableGeometry().center();
        // The panel is centred on the available geometry within a few pixels, measured as a
        // Manhattan distance under 4.
        QVERIFY((panel().geometry().center() - centre).manhattanLength() < 4);

        // Moved and shown again while visible: it stays where the user put it.
        panel().setPosition(panel().position() + QPoint(40, 30));
        // Waits until the window system reports a position, before the moved position is read.
        QTRY_VERIFY(panel().position() != QPoint());
        const QPoint moved = panel().position();
        // Showing another character while visible keeps the moved position but still changes the
        // device.
        m_controller->show(PetCharacter::aldricVenn);
        QCOMPARE(panel().position(), moved);
        QCOMPARE(store().deviceIMEI(), QStringLiteral("860000000000104"));

        // Closing ends the meditation activity, and the next show() centres the panel again.
        panel().close();
        QVERIFY(!m_activity->isActive(Feature::meditation));
        m_controller->show(PetCharacter::corwinThale);
        QVERIFY((panel().geometry().center() - centre).manhattanLength() < 4);
    }

    // The window follows the user to every desktop each time it is shown:
    // after the close button and after hide() the window manager has let go
    // of it and forgotten its desktops. Runs under one as
    // tst_meditation_window_desktops.
    void joinsEveryDesktop()
    {
        if (!WindowManager::isRunning())
            QSKIP("needs a window manager: tst_meditation_window_desktops");
        m_controller->show(PetCharacter::corwinThale);
        QVERIFY(QTest::qWaitForWindowExposed(&panel()));
        WindowManager::verifyOnEveryDesktop(&panel());
        // The helpers report failure without leaving this function, so each failure is checked
        // here to stop early.
        if (QTest::currentTestFailed())
            return;
        WindowManager::closeWithItsButton(&panel());
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!m_activity->isActive(Feature::meditation));

        m_controller->show(PetCharacter::corwinThale);
        QVERIFY(QTest::qWaitForWindowExposed(&panel()));
        WindowManager::verifyOnEveryDesktop(&panel());
        if (QTest::currentTestFailed())
            return;
        m_controller->hide();
        // After hide() the window manager must let go of the window before the next show() can be
        // checked.
        QTRY_VERIFY(!WindowManager::isManaged(&panel()));

        m_controller->show(PetCharacter::corwinThale);
        QVERIFY(QTest::qWaitForWindowExposed(&panel()));
        WindowManager::verifyOnEveryDesktop(&panel());
    }

    // The control bar holds one pair of meditation buttons: the filled primary
    // one and the outlined next one, as the kit draws them.
    void theControlBarHoldsTheMeditationButtonPair()
    {
        m_controller->show(PetCharacter::corwinThale);
        QVERIFY(QTest::qWaitForWindowExposed(&panel()));
        QQuickItem *primary = nullptr;
        QQuickItem *next = nullptr;
        // Class names of QML-declared types carry a generated suffix, so only the prefix is
        // compared.
        for (QQuickItem *item : panel().rootObject()->findChildren<QQuickItem *>()) {
            if (QByteArray(item->metaObject()->className()).startsWith("MeditationButtonStyle"))
                (item->property("isPrimary").toBool() ? primary : next) = item;
        }
        QVERIFY(primary && next);
        QCOMPARE(primary->property("text").toString(), m_controller->viewState()->primaryButtonTitle());
        QCOMPARE(next->property("text").toString(), m_controller->viewState()->nextButtonTitle());
        QCOMPARE(primary->size(), next->size());
        QCOMPARE(primary->height(), 48.0);
        // The fill while enabled and while disabled, and the border.
        for (const auto &[button, fill, disabledFill, border] :
             {std::tuple{primary, 1.0, 0.48, 0.0}, std::tuple{next, 0.07, 0.035, 0.8}}) {
            auto *plate = button->findChild<QQuickItem *>(QStringLiteral("plate"));
            QVERIFY(plate);
            const qreal expected = button->isEnabled() ? fill : disabledFill;
            // Alpha is compared with a tolerance of 0.005, because colour channels are stored at
            // limited precision.
            QVERIFY(qAbs(plate->property("color").value<QColor>().alphaF() - expected) < 0.005);
            QCOMPARE(plate->property("border").value<QObject *>()->property("width").toReal(), border);
            QCOMPARE(button->opacity(), button->isEnabled() ? 1.0 : 0.46);
        }
        QVERIFY(primary->isEnabled() && !next->isEnabled()); // no theme is playing yet
    }

    // Hovering the theme line names the whole theme, also when it is not cut.
    void hoveringTheThemeNamesIt()
    {
        m_controller->show(PetCharacter::corwinThale);
        QVERIFY(QTest::qWaitForWindowExposed(&panel()));
        QVERIFY(MeditationServiceFixture::waitUntil([&] { return store().guidances().size() == 5; }));
        store().selectGuidance(store().guidances().at(1));
        auto *topic = panel().rootObject()->findChild<QQuickItem *>("meditationTopic");
        auto *tip = panel().rootObject()->findChild<QObject *>("meditationTopicTip");
        QVERIFY(topic && tip);
        QTRY_VERIFY(!topic->property("text").toString().isEmpty());
        // The theme text fits its line here, so the tooltip is checked for a theme that is not
        // cut.
        QVERIFY(!topic->property("truncated").toBool());
        QTest::qWait(200); // the panel has settled under the pointer
        // The real cursor is moved to the centre of the topic item, mapped from the item to the
        // scene and then to global screen coordinates.
        QCursor::setPos(panel().mapToGlobal(topic->mapToScene(QPointF(topic->width() / 2, topic->height() / 2)).toPoint()));
        QTRY_VERIFY(tip->property("visible").toBool());
        QCOMPARE(tip->property("text").toString(), topic->property("text").toString());
        // When screenshots are asked for, the shown tooltip is also saved.
        if (!qEnvironmentVariableIsEmpty("HUSHWEND_SCREENSHOT_DIR")) {
            QTest::qWait(300);
            panel().grabWindow().save(qEnvironmentVariable("HUSHWEND_SCREENSHOT_DIR") + QStringLiteral("/topic-tooltip.png"));
        }
    }

    // Shown while signed out, the store gets no device and the view reports that the user is not
    // signed in.
    void showingSignedOutScopesNoDevice()
    {
        account().clearSession();
        m_controller->show(PetCharacter::corwinThale);
        QCOMPARE(store().deviceIMEI(), std::nullopt);
        QVERIFY(!m_controller->viewState()->isAuthenticated());
    }

    // A press made while signed out takes the meditation lock and asks for sign-in once, but
    // leaves the store idle.
    void primaryWhileSignedOutLocksAndStartsAfterSignIn()
    {
        account().clearSession();
        m_controller->show(PetCharacter::corwinThale);
        m_controller->viewState()->setLanguageRawValue(QStringLiteral("chinese"));
        m_controller->viewState()->performPrimary();
        QVERIFY(isLocked());
        QCOMPARE(m_signInRequests, 1);
        QCOMPARE(store().phaseKind(), PhaseKind::idle);

        signIn();
        // Resuming the pending press starts buffering at once, and the question sent uses the
        // press's language, Chinese.
        QCOMPARE(store().phaseKind(), PhaseKind::buffering);
        QVERIFY(MeditationServiceFixture::waitUntil([&] { return !m_questions.isEmpty(); }));
        QCOMPARE(m_questions.first(), QStringLiteral("我想要开始打坐修心")); // the language of the press
        // The lock is still held while buffering; hide() releases it before the next test.
        QVERIFY(isLocked());
        m_controller->hide();
    }

    // Two presses each ask for sign-in, but only the later one, next, runs afterwards. Next has
    // nothing to move on from, so the store stays idle and no question is sent within 50 ms.
    void onlyTheLastPressWaitsForSignIn()
    {
        account().clearSession();
        m_controller->show(PetCharacter::corwinThale);
        m_controller->viewState()->performPrimary();
        m_controller->viewState()->performNext();
        QCOMPARE(m_signInRequests, 2);
        signIn();
        QCOMPARE(store().phaseKind(), PhaseKind::idle); // requestNext: nothing to move on from
        QTest::qWait(50);
        QVERIFY(m_questions.isEmpty());
    }

    // Next, pressed while signed out, asks for sign-in without taking the lock.
    void nextNeverLocks()
    {
        account().clearSession();
        m_controller->show(PetCharacter::corwinThale);
        m_controller->viewState()->performNext();
        QVERIFY(!isLocked());
    }

    void closingWhileBufferingStopsAndReleasesTheLock()
    {
        // Only 50 packets come, so buffering never reaches playback and the close happens while
        // still buffering.
        f().chat().scriptReply(MeditationServiceFixture::packets(50)); // and then nothing
        m_controller->show(PetCharacter::corwinThale);
        m_controller->viewState()->performPrimary();
        QCOMPARE(store().phaseKind(), PhaseKind::buffering);
        QVERIFY(isLocked());
        QVERIFY(MeditationServiceFixture::waitUntil([&] { return store().bufferedDuration() > 0; }));

        // Closing stops the store, releases the lock, ends the feature activity and closes the web
        // socket, all before close() returns.
        panel().close();
        QCOMPARE(store().phaseKind(), PhaseKind::idle);
        QVERIFY(!isLocked());
        QVERIFY(!m_activity->isActive(Feature::meditation));
        QVERIFY(!f().activity.isUsingWebSocket());
    }

    // hide() has the same effects on the store, the lock and the activity as closing, but only
    // hides the panel.
    void hidingStopsWithoutClosing()
    {
        m_controller->show(PetCharacter::corwinThale);
        QVERIFY(QTest::qWaitForWindowExposed(&panel()));
        m_controller->viewState()->performPrimary();
        QVERIFY(isLocked());
        m_controller->hide();
        QVERIFY(!panel().isVisible());
        QCOMPARE(store().phaseKind(), PhaseKind::idle);
        QVERIFY(!isLocked());
        QVERIFY(!m_activity->isActive(Feature::meditation));
    }

    void reopeningStartsWithAnEmptySearch()
    {
        m_controller->show(PetCharacter::corwinThale);
        QVERIFY(MeditationServiceFixture::waitUntil([&] { return store().guidances().size() == 5; }));
        m_controller->viewState()->sidebar()->setSearchQuery(QStringLiteral("breath"));
        // A second show() while already visible clears the search query typed before.
        m_controller->show(PetCharacter::corwinThale);
        QCOMPARE(m_controller->viewState()->sidebar()->searchQuery(), QString());
    }
};

// QTEST_MAIN builds the application object that the panel's QQuickView needs.
QTEST_MAIN(TestMeditationWindow)
#include "tst_meditation_window.moc"
