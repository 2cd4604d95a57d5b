// The sign-in panel on a real X server: opened by the sign-in gate, 470 x 300,
// above other windows on every desktop, movable by its background, both steps
// in English and Chinese with their symbols in colour, and the pending
// action's fate on each way out. With HUSHWEND_SCREENSHOT_DIR set it also
// writes a picture of both steps in both languages.
#include "AwaitResult.h"
#include "SignedInAccount.h"
#include "TestSupport.h"
#include "common/AppFeatureActivity.h"
#include "l10n/L10n.h"
#include "foundation/Preferences.h"
#include "service/AppAPIError.h"
#include "service/EmailOTPLoginViewModel.h"
#include "service/LoginWindowController.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

// The statically linked QML plugins are imported so the panel's QML modules resolve in this
// binary.
Q_IMPORT_QML_PLUGIN(Quorril_ServicePlugin)
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)

using namespace quorril;
using namespace std::chrono_literals;
using hushwend::test::awaitResult;
using hushwend::test::SignedInAccount;

// init builds a local signed-in account, a manager and a controller for each test and wires the
// manager's authentication-required callback to show the controller, so each test opens the panel
// the way the gate does.
class TestLoginWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Recreated in init, so each test gets its own account data and service.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SignedInAccount> m_account;
    std::unique_ptr<AuthenticationManager> m_manager;
    std::unique_ptr<LoginWindowController> m_controller;

    // Finds an item by objectName under the panel's root; an unknown name gives null, and callers
    // dereference it directly.
    QQuickItem *item(const char *name) const
    {
        return m_controller->panel()->rootObject()->findChild<QQuickItem *>(QString::fromLatin1(name));
    }

    QString textOf(const char *name) const { return item(name)->property("text").toString(); }

    // Distinct colours in the panel's pixels: a blank or failed rendering has one or two.
    int colourCount() const
    {
        // Samples every second pixel in both directions, enough to tell a drawn panel from a blank
        // one; tests require more than 8 colours.
        const QImage image = m_controller->panel()->grabWindow();
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                colours.insert(image.pixel(x, y));
        return int(colours.size());
    }

    // The darkest pixel under an item: the colour its symbol is drawn in.
    QColor darkestPixelUnder(const char *name) const
    {
        const QImage image = m_controller->panel()->grabWindow();
        QQuickItem *symbol = item(name);
        // The item's scene box is clipped to the image, so only its visible pixels count.
        const QRect area = symbol->mapRectToScene(symbol->boundingRect()).toAlignedRect() & image.rect();
        // Starting from white means an empty area returns white, which isWarm rejects since its
        // red and blue are equal.
        QColor darkest = Qt::white;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (const QColor c = image.pixelColor(x, y); c.lightness() < darkest.lightness())
                    darkest = c;
        return darkest;
    }

    // Bronze and the error tone are warm; black or grey is not.
    static bool isWarm(const QColor &c) { return c.red() - c.blue() > 30; }

    // Writes a PNG named after the step and language only when HUSHWEND_SCREENSHOT_DIR is set.
    void shoot(const QString &name) const
    {
        const QString dir = qEnvironmentVariable("HUSHWEND_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            m_controller->panel()->grabWindow().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }

    // Each character goes as a key click by its Latin-1 code, so only Latin-1 text can be typed
    // this way.
    static void typeText(QWindow *window, const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }

    // requireAuthentication stores the action as pending and fires the callback set in init, which
    // shows the controller.
    void showThroughTheGate(std::function<void()> action)
    {
        m_manager->requireAuthentication(PetCharacter::corwinThale, std::move(action));
        QVERIFY(QTest::qWaitForWindowExposed(m_controller->panel()));
        QVERIFY2(m_controller->panel()->rootObject(), "the sign-in view did not load");
    }

private Q_SLOTS:
    void initTestCase() { hushwend::test::isolateUserFolders(m_home); }

    // Reset to English because some tests switch the language and the preference outlives a test.
    void init()
    {
        Preferences::standard().setString("quorril.language", "english");
        m_dir = std::make_unique<QTemporaryDir>();
        m_account = std::make_unique<SignedInAccount>(m_dir->path());
        QVERIFY(m_account->start());
        m_manager = m_account->makeManager();
        m_controller = std::make_unique<LoginWindowController>(*m_manager, m_account->clock);
        m_manager->setOnAuthenticationRequired([this] { m_controller->show(); });
    }

    // The controller goes before the manager because it was built on a reference to *m_manager.
    void cleanup()
    {
        m_controller.reset();
        m_manager.reset();
    }

    void opensFromTheGateAsAFloatingPanel()
    {
        showThroughTheGate([] {});
        QQuickView *panel = m_controller->panel();
        QCOMPARE(panel->size(), QSize(470, 300));
        QVERIFY(panel->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(panel->flags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(AppFeatureActivity::shared().isActive(AppFeatureActivity::Feature::login));

        // The window-manager state is read with xprop on the panel's X window id; the test is
        // skipped where xprop cannot run.
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {"-id", QString::number(panel->winId()), "_NET_WM_STATE"});
        if (!xprop.waitForFinished(5000) || xprop.exitCode() != 0)
            QSKIP("xprop is not available");
        const QByteArray states = xprop.readAllStandardOutput();
        QVERIFY2(states.contains("_NET_WM_STATE_ABOVE"), states.constData());
        QVERIFY2(states.contains("_NET_WM_STATE_STICKY"), states.constData());

        // Centred on the screen.
        const QRect available = panel->screen()->availableGeometry();
        // One pixel is allowed because centring can round by one.
        QVERIFY(qAbs(panel->geometry().center().x() - available.center().x()) <= 1);
    }

    void movesByItsBackground()
    {
        showThroughTheGate([] {});
        QQuickView *panel = m_controller->panel();
        const QPoint before = panel->position();
        // x 235 is half the 470-pixel width; y 262 is in the lowest part of the 300-pixel panel,
        // away from every control.
        const QPoint grab(235, 262); // empty background below the content
        QTest::mousePress(panel, Qt::LeftButton, {}, grab);
        QTest::mouseMove(panel, grab + QPoint(40, 25));
        // The window followed the pointer, so the pointer is back over the grabbed spot.
        QTest::mouseRelease(panel, Qt::LeftButton, {}, grab);
        // QTRY waits for the window manager to apply the move.
        QTRY_COMPARE(panel->position(), before + QPoint(40, 25));
    }

    void bothStepsInBothLanguages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "english";
        QTest::newRow("Chinese") << "chinese";
    }

    void bothStepsInBothLanguages()
    {
        QFETCH(QString, language);
        // Anything but "chinese" maps to English for the expected strings.
        const AppLanguage appLanguage = language == "chinese" ? AppLanguage::chinese : AppLanguage::english;
        Preferences::standard().setString("quorril.language", language);
        showThroughTheGate([] {});

        QVERIFY(item("emailStep")->isVisible());
        QCOMPARE(textOf("title"), L10n::text(L10nKey::authTitle, appLanguage));
        // Waits until the panel is really drawn before judging symbol colours.
        QTRY_VERIFY(colourCount() > 8);
        // The leaf and the envelope are bronze.
        QTRY_VERIFY2(isWarm(darkestPixelUnder("leafSymbol")), qPrintable(darkestPixelUnder("leafSymbol").name()));
        QVERIFY2(isWarm(darkestPixelUnder("fieldSymbol")), qPrintable(darkestPixelUnder("fieldSymbol").name()));
        shoot(QStringLiteral("login-email-") + language);

        EmailOTPLoginViewModel *model = m_controller->viewModel();
        model->setEmail("sage@example.com");
        // Once the local service has sent the code, the panel must switch to the code step.
        awaitResult(model->sendCode(false));
        QTRY_VERIFY(item("otpStep")->isVisible());
        QVERIFY(!item("emailStep")->isVisible());
        QCOMPARE(textOf("title"), L10n::text(L10nKey::authOTPTitle, appLanguage));
        QCOMPARE(textOf("otpSentTo"), L10n::format(L10nKey::authOTPSentTo, appLanguage, {"sage@example.com"}));
        // The resend button starts at a 90-second countdown.
        QCOMPARE(textOf("resendButton"), L10n::format(L10nKey::authResendCountdown, appLanguage, {90}));
        QTRY_VERIFY(colourCount() > 8);
        shoot(QStringLiteral("login-otp-") + language);
    }

    // A network error under the "existing code" link runs to two lines: the
    // panel grows so that nothing is cut, in both languages, and returns to
    // its size when the message goes.
    void panelGrowsToFitAnErrorUnderTheCodeLink_data() { bothStepsInBothLanguages_data(); }
    void panelGrowsToFitAnErrorUnderTheCodeLink()
    {
        QFETCH(QString, language);
        Preferences::standard().setString("quorril.language", language);
        // A service of its own, so that it can go away.
        auto service = std::make_unique<hushwend::local::LocalService>();
        QVERIFY(service->start());
        auto options = m_account->options();
        options.baseUrl = service->restBaseUrl();
        AuthenticationManager manager(options);
        LoginWindowController controller(manager, m_account->clock);
        controller.show();
        QVERIFY(QTest::qWaitForWindowExposed(controller.panel()));
        // Searches this local controller's panel, since item() reads m_controller's.
        const auto find = [&controller](const char *name) {
            return controller.panel()->rootObject()->findChild<QQuickItem *>(QString::fromLatin1(name));
        };

        EmailOTPLoginViewModel *model = controller.viewModel();
        model->setEmail("sage@example.com");
        awaitResult(model->sendCode(false));
        // The first send succeeded, so a code exists to return to; that is why backToOTPLink shows
        // with the error.
        model->changeEmail();
        model->setEmail("other@example.com");
        // Destroying the service before the second send makes that send fail.
        service.reset();
        awaitResult(model->sendCode(false));
        QTRY_VERIFY(find("errorBanner")->isVisible());
        QVERIFY(find("backToOTPLink")->isVisible());

        QQuickView *panel = controller.panel();
        for (const char *name : {"errorBanner", "backToOTPLink", "primaryButton"}) {
            QQuickItem *shown = find(name);
            // Each item's bottom must lie at least 12 pixels above the panel's bottom; QTRY gives
            // the panel time to grow.
            QTRY_VERIFY2(shown->mapRectToScene(shown->boundingRect()).bottom() <= panel->height() - 12,
                         qPrintable(QStringLiteral("%1 ends at %2 in a panel %3 high")
                                        .arg(name)
                                        .arg(shown->mapRectToScene(shown->boundingRect()).bottom())
                                        .arg(panel->height())));
        }
        QCOMPARE(panel->width(), 470);
        QTest::qWait(200);
        if (const QString dir = qEnvironmentVariable("HUSHWEND_SCREENSHOT_DIR"); !dir.isEmpty())
            panel->grabWindow().save(QDir(dir).filePath(QStringLiteral("login-network-error-") + language + ".png"));

        model->returnToExistingCode(); // the message goes
        // With the banner gone the panel shrinks back to its usual 300-pixel height.
        QTRY_COMPARE(panel->height(), 300);
    }

    // The message of an expired session follows a change of language while
    // the panel shows it, as every other text of the panel does.
    void expiredSessionMessageFollowsTheLanguage()
    {
        m_account->signIn(*m_manager);
        // The local service answers the chat-history request with HTTP 401, which the fetch below
        // must report as AppAPIError before the gate shows the expired-session message.
        m_account->service.scriptReply("POST", "/ai/agent/queryUserChatHistory", hushwend::local::RestReply::http(401));
        QVERIFY(hushwend::test::failureOf<AppAPIError>(
            m_manager->fetchChatHistoryPage("860000000000108", m_account->clock.now(), 1)));
        showThroughTheGate([] {});
        const auto message = [this] { return item("errorBanner")->property("message").toString(); };
        QTRY_VERIFY(item("errorBanner")->isVisible());
        QCOMPARE(message(), L10n::text(L10nKey::authSessionExpired, AppLanguage::english));

        Preferences::standard().setString("quorril.language", "chinese");
        // Waiting for the title first ensures the new language is applied before the message is
        // compared.
        QTRY_COMPARE(textOf("title"), L10n::text(L10nKey::authTitle, AppLanguage::chinese));
        QCOMPARE(message(), L10n::text(L10nKey::authSessionExpired, AppLanguage::chinese));
        shoot(QStringLiteral("login-session-expired-chinese"));
        Preferences::standard().setString("quorril.language", "english");
        // Switching back proves the message follows each change, not only the first.
        QTRY_COMPARE(message(), L10n::text(L10nKey::authSessionExpired, AppLanguage::english));
    }

    void typingGoesToTheFocusedField()
    {
        showThroughTheGate([] {});
        QQuickView *panel = m_controller->panel();
        // The e-mail field has focus as soon as the panel shows, without a click.
        QTRY_VERIFY(item("emailField")->hasActiveFocus());
        typeText(panel, "sage@example.com");
        QCOMPARE(m_controller->viewModel()->email(), QStringLiteral("sage@example.com"));
        // Return sends the code and moves focus to the code field.
        QTest::keyClick(panel, Qt::Key_Return);
        QTRY_VERIFY(item("otpField")->hasActiveFocus());
        // The code is read from the local service's last e-mail to that address.
        const QString code = *hushwend::local::Account::lastEmailCode(m_account->service, "sage@example.com");
        // Two letters are typed before the code, and sign-in must still complete.
        typeText(panel, "ab" + code);
        QTRY_VERIFY(m_manager->isAuthenticated());
    }

    void completedSignInRunsThePendingActionOnce()
    {
        int ran = 0;
        showThroughTheGate([&] { ++ran; });
        EmailOTPLoginViewModel *model = m_controller->viewModel();
        model->setEmail("sage@example.com");
        awaitResult(model->sendCode(false));
        model->setOtp(*hushwend::local::Account::lastEmailCode(m_account->service, "sage@example.com"));
        QTRY_VERIFY(item("successBanner")->isVisible());
        QVERIFY(m_controller->panel()->isVisible());
        // The controller runs on the account's clock, so advancing it 600 ms closes the panel at
        // once, without real waiting.
        m_account->clock.advance(600ms);
        QVERIFY(!m_controller->panel()->isVisible());
        QVERIFY(!AppFeatureActivity::shared().isActive(AppFeatureActivity::Feature::login));
        QCOMPARE(ran, 1);
        // No pending action is left, so a later close(true) keeps the count at 1.
        m_controller->close(true);
        QCOMPARE(ran, 1);
    }

    void closingDropsThePendingActionAndShowsAFreshView()
    {
        int ran = 0;
        showThroughTheGate([&] { ++ran; });
        EmailOTPLoginViewModel *first = m_controller->viewModel();
        first->setEmail("sage@example.com");
        awaitResult(first->sendCode(false));

        // Showing again while open keeps the view but returns to the e-mail step.
        m_controller->show();
        QCOMPARE(m_controller->viewModel(), first);
        QCOMPARE(first->step(), EmailOTPLoginViewModel::Step::email);
        // The code sent earlier survives the return to the e-mail step.
        QVERIFY(first->hasActiveChallenge());

        QQuickItem *close = item("closeButton");
        // Clicks the centre of the close button, mapped to scene coordinates.
        QTest::mouseClick(m_controller->panel(), Qt::LeftButton, {},
                          close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
        QTRY_VERIFY(!m_controller->panel()->isVisible());
        QVERIFY(!m_manager->hasPendingAction());

        m_controller->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_controller->panel()));
        // After a close the controller makes a new view model, so no challenge carries over.
        QVERIFY(m_controller->viewModel() != first);
        QVERIFY(!m_controller->viewModel()->hasActiveChallenge());
        m_account->signIn(*m_manager);
        // close(true) after signing in runs nothing, because the action was dropped when the panel
        // closed.
        m_controller->close(true);
        QCOMPARE(ran, 0);
    }

    void closedByTheWindowManagerDropsThePendingAction()
    {
        int ran = 0;
        showThroughTheGate([&] { ++ran; });
        QVERIFY(m_manager->hasPendingAction());
        // panel()->close() acts as the window manager closing the window, not the panel's own
        // button.
        m_controller->panel()->close();
        QTRY_VERIFY(!m_controller->panel()->isVisible());
        QVERIFY(!m_manager->hasPendingAction());
        QVERIFY(!AppFeatureActivity::shared().isActive(AppFeatureActivity::Feature::login));
        m_account->signIn(*m_manager);
        m_manager->resumePendingAction();
        QCOMPARE(ran, 0);
    }

    void signOutClosesWithoutRunningTheAction()
    {
        int ran = 0;
        showThroughTheGate([&] { ++ran; });
        m_manager->clearSession(); // what the delegate does on quorril.didSignOut:
        // close(false) shuts the panel without running the action; a later sign-in and resume
        // still find nothing to run.
        m_controller->close(false);
        m_account->signIn(*m_manager);
        m_manager->resumePendingAction();
        QCOMPARE(ran, 0);
        QVERIFY(!m_controller->panel()->isVisible());
    }
};

// QTEST_MAIN creates a GUI application, which the panel's window needs.
QTEST_MAIN(TestLoginWindow)
#include "tst_login_window.moc"
