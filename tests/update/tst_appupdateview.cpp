/*
 * Drives the update view model and its window controller against a real AppUpdateManager whose
 * checker and installer are test doubles, checking the title, message, progress and button each
 * phase shows. CheckerDouble offers the one release set in init. InstallerDouble suspends its
 * download, prepare and launch steps on its Gate until a test emits opened, so a test can read the
 * model while the manager sits in downloading, preparing or installing. init builds fresh
 * preferences, a manager and an English-pinned model before each test; other tests build their own
 * model or controller that follows the language preference. One test sends a close request through
 * xcb and so needs an X11 connection.
 */
#include "update/AppUpdateManager.h"
#include "update/AppUpdateViewModel.h"
#include "update/AppUpdateWindowController.h"
#include "ManualClock.h"
#include "platform/x11/X11Window.h"
#include "foundation/Preferences.h"

#include <QCoro/QCoroSignal>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <xcb/xcb.h>

// The two QML plugins are imported statically so that the QML the panel loads can find their
// types.
Q_IMPORT_QML_PLUGIN(Quorril_UpdatePlugin)
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)

using namespace quorril;
using Phase = AppUpdateManager::Phase;
using Kind = AppUpdateError::Kind;

namespace {

// Offers one release, or none.
class CheckerDouble final : public AppUpdateChecking {
public:
    // Returns a copy of answer whatever version is passed; until a test sets it, the answer
    // reports no update.
    QCoro::Task<AppUpdateInfo> check(QString) override { co_return AppUpdateInfo(answer); }
    AppUpdateInfo answer = AppUpdateInfo::noUpdate();
};

// Each step waits until the test lets it go, then succeeds or fails as told.
class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // Each emit resumes the installer step waiting on it; the tests keep only one step waiting at
    // a time.
    void opened();
};

// Recovery always finds no pending update, so each manager starts with nothing prepared and
// confirm begins with a download.
class InstallerDouble final : public AppUpdateInstalling {
public:
    QCoro::Task<DownloadedAppUpdate> download(AppUpdateInfo, AppUpdateDownloadProgress onProgress) override
    {
        // Kept so the test can report progress during downloading, e.g. progress(50, 200) reads
        // 0.25 in the model.
        progress = std::move(onProgress);
        co_await qCoro(&gate, &Gate::opened);
        co_return DownloadedAppUpdate{"/w/update.zip", "/w"};
    }
    QCoro::Task<std::optional<RecoveredAppUpdate>> recoverPendingUpdate(std::optional<QString>) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<PreparedAppUpdate> prepare(DownloadedAppUpdate, QString) override
    {
        co_await qCoro(&gate, &Gate::opened);
        co_return PreparedAppUpdate{"/w/expanded/Hushwend", "/w"};
    }
    QCoro::Task<void> launchInstaller(PreparedAppUpdate) override
    {
        co_await qCoro(&gate, &Gate::opened);
        // The error is thrown only after the gate opens, so the manager stays in installing until
        // the test releases it.
        if (launchFailure)
            throw *launchFailure;
    }
    Gate gate;
    AppUpdateDownloadProgress progress;
    // When set, launchInstaller throws it, and the manager moves to failed with that error's
    // message.
    std::optional<AppUpdateError> launchFailure;
};

} // namespace

class TestAppUpdateView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The model reads the current version from here, giving "Current 1.9" in the version line.
    void initTestCase() { QCoreApplication::setApplicationVersion(QStringLiteral("1.9")); }

    void init()
    {
        m_preferences = std::make_unique<Preferences>(QString());
        auto checker = std::make_unique<CheckerDouble>();
        // Release 2.0 against the current 1.9, so a check finds an update.
        checker->answer = AppUpdateInfo{"2.0", QUrl("https://example.org/p.zip"), "notes", true, false};
        auto installer = std::make_unique<InstallerDouble>();
        // Raw pointer taken before the installer is moved into the manager, which then owns it; it
        // is valid while m_manager lives.
        m_installer = installer.get();
        m_manager = std::make_unique<AppUpdateManager>(std::move(checker), std::move(installer), *m_preferences, m_clock);
        // A callback that does nothing, so any termination the manager requests has no effect in
        // the tests.
        m_manager->onTerminationRequested = [] {};
        // Pinned to English, so this model ignores the language preference.
        m_model = std::make_unique<AppUpdateViewModel>(*m_manager, *m_preferences, AppLanguage::english);
    }

    // Before any check the manager knows no release, so the new version is blank, the button is
    // off and confirm leaves the phase idle.
    void withoutAnUpdateTheButtonIsOff()
    {
        QCOMPARE(m_model->versionLine(), "Current 1.9  ·  New ");
        QCOMPARE(m_model->title(), "Update Ready");
        QVERIFY(!m_model->isButtonEnabled());
        m_model->confirm();
        QCOMPARE(m_manager->phase(), Phase::idle);
    }

    // Walks one release through downloading, preparing, ready, installing and failed, releasing
    // the gate between phases.
    void eachPhaseReadsAsItShould()
    {
        QCoro::waitFor(m_manager->checkForUpdates());
        QCOMPARE(m_model->versionLine(), "Current 1.9  ·  New 2.0");
        QVERIFY(m_model->isButtonEnabled());

        m_model->confirm(); // nothing prepared: downloads
        expect(Phase::downloading, "Preparing Update", "Downloading the release package…", true, "Confirm and Restart", false);
        QCOMPARE(m_model->progress(), 0.0);
        // 50 of 200 bytes gives 50 / 200 = 0.25.
        m_installer->progress(50, 200);
        QCOMPARE(m_model->progress(), 0.25);
        Q_EMIT m_installer->gate.opened();
        expect(Phase::preparing, "Preparing Update", "Unpacking and verifying the update…", true, "Confirm and Restart", false);
        // While preparing, progress reads -1 even though showsProgress stays true.
        QCOMPARE(m_model->progress(), -1.0);
        Q_EMIT m_installer->gate.opened();
        expect(Phase::readyToRestart, "Update Ready",
               "The update has finished downloading. Confirm to restart Hushwend and finish installing it.", false,
               "Confirm and Restart", true);
        // Set before confirming so the released launch throws authorizationDenied and the failed
        // phase shows the permission message.
        m_installer->launchFailure = AppUpdateError{Kind::authorizationDenied};
        m_model->confirm();
        expect(Phase::installing, "Update Ready", "Installing the update and restarting…", true, "Confirm and Restart", false);
        m_model->confirm(); // disabled while installing
        Q_EMIT m_installer->gate.opened();
        expect(Phase::failed, "Update Couldn’t Be Prepared", "Permission to replace the app was not granted.", false,
               "Try Again", true);
        QVERIFY(m_model->isFailed());
    }

    // A model built without a language follows the preference and emits changed once per setting
    // change, while the pinned m_model stays English.
    void languageFollowsTheSettingUnlessOverridden()
    {
        AppUpdateViewModel following(*m_manager, *m_preferences);
        QSignalSpy changes(&following, &AppUpdateViewModel::changed);
        m_preferences->setString(AppLanguage::preferenceKey, "chinese");
        QCOMPARE(changes.size(), 1);
        QCOMPARE(following.title(), "更新已就绪");
        QCOMPARE(following.buttonTitle(), "确认并重启");
        QCOMPARE(m_model->title(), "Update Ready");
        // An unrecognised language value falls back to English.
        m_preferences->setString(AppLanguage::preferenceKey, "klingon");
        QCOMPARE(following.title(), "Update Ready");
    }

    void panelRefusesTheUsersCloseButNotTheProgramsOwn()
    {
        AppUpdateWindowController controller(*m_manager, *m_preferences);
        QVERIFY(!controller.isPanelVisible());
        controller.showConfirmation();
        QVERIFY(QTest::qWaitForWindowExposed(controller.panel()));
        QCOMPARE(controller.panel()->width(), AppUpdateWindowController::panelWidth);
        QVERIFY(controller.panel()->height() >= AppUpdateWindowController::panelHeight);
        // The window manager's close request must leave the panel open; the 200 ms wait lets the X
        // server deliver it before visibility is checked.
        sendDeleteWindow(controller.panel());
        QTest::qWait(200);
        QVERIFY(controller.isPanelVisible());
        // Closing every window on sign-out closes it; the next confirmation brings it back, rebuilt.
        QPointer<AppUpdateViewModel> first = controller.viewModel();
        // A close from the program itself does hide the panel, unlike the user's request.
        controller.panel()->close();
        QVERIFY(!controller.isPanelVisible());
        controller.showConfirmation();
        QVERIFY(controller.isPanelVisible());
        // Reopening builds a new view model, so the pointer differs from the first one.
        QVERIFY(controller.viewModel() != first);
    }

    // Every state fits the panel in both languages; with HUSHWEND_SCREENSHOTS
    // set to a folder, each is saved there to be looked at.
    void panelShowsEachStateInBothLanguages()
    {
        AppUpdateWindowController controller(*m_manager, *m_preferences);
        QCoro::waitFor(m_manager->checkForUpdates());
        // Shows the panel for one state in each language in turn, waiting for its height to match
        // the QML root's before any screenshot.
        const auto capture = [&](const QString &state) {
            for (const QString language : {"english", "chinese"}) {
                m_preferences->setString(AppLanguage::preferenceKey, language);
                controller.showConfirmation();
                QVERIFY(QTest::qWaitForWindowExposed(controller.panel()));
                QQuickItem *root = controller.panel()->rootObject();
                QVERIFY(root);
                QCOMPARE(root->width(), 430.0);
                // The window takes its new size when the window system confirms it.
                QTRY_COMPARE(controller.panel()->height(), qRound(root->height()));
                const QString folder = qEnvironmentVariable("HUSHWEND_SCREENSHOTS");
                if (!folder.isEmpty())
                    controller.panel()->grabWindow().save(QString("%1/update-%2-%3.png").arg(folder, state, language));
            }
        };
        m_model->confirm();
        QTRY_COMPARE(m_manager->phase(), Phase::downloading);
        // 3 MiB of 8 MiB, so the downloading capture shows 0.375.
        m_installer->progress(3 << 20, 8 << 20);
        capture("downloading");
        Q_EMIT m_installer->gate.opened();
        QTRY_COMPARE(m_manager->phase(), Phase::preparing);
        Q_EMIT m_installer->gate.opened();
        QTRY_COMPARE(m_manager->phase(), Phase::readyToRestart);
        capture("ready");
        m_installer->launchFailure = AppUpdateError{Kind::invalidApplication};
        // Called on the manager directly rather than through the model; the set failure then ends
        // installing in failed.
        m_manager->confirmRestartOrRetry();
        QTRY_COMPARE(m_manager->phase(), Phase::installing);
        capture("installing");
        Q_EMIT m_installer->gate.opened();
        QTRY_COMPARE(m_manager->phase(), Phase::failed);
        capture("failed");
    }

private:
    // What a window manager sends when the user closes a window.
    static void sendDeleteWindow(QWindow *window)
    {
        xcb_connection_t *connection = X11Window::connection();
        QVERIFY(connection);
        const auto atom = [connection](const char *name) {
            xcb_intern_atom_reply_t *reply =
                xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, qstrlen(name), name), nullptr);
            // A failed intern yields XCB_ATOM_NONE rather than a null dereference; the reply is
            // freed either way.
            const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            free(reply);
            return atom;
        };
        // A 32-bit ClientMessage of type WM_PROTOCOLS carrying WM_DELETE_WINDOW and a timestamp is
        // the ICCCM form of a close request.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = xcb_window_t(window->winId());
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        // With no propagation and an empty event mask, X delivers the event to the client that
        // created the window, the test itself; the flush sends it at once.
        xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        xcb_flush(connection);
    }

    // Waits for the phase first, since phase changes come from coroutines resumed on the event
    // loop, then checks every visible field together.
    void expect(Phase phase, const QString &title, const QString &message, bool progress, const QString &button,
                bool enabled)
    {
        QTRY_COMPARE(m_manager->phase(), phase);
        QCOMPARE(m_model->title(), title);
        QCOMPARE(m_model->message(), message);
        QCOMPARE(m_model->showsProgress(), progress);
        QCOMPARE(m_model->buttonTitle(), button);
        QCOMPARE(m_model->isButtonEnabled(), enabled);
    }

    // Passed to the manager; no test here advances it.
    ManualClock m_clock;
    std::unique_ptr<Preferences> m_preferences;
    // Non-owning; the manager owns the installer.
    InstallerDouble *m_installer = nullptr;
    std::unique_ptr<AppUpdateManager> m_manager;
    // Members are destroyed in reverse order, so the model goes before the manager and preferences
    // it was built from.
    std::unique_ptr<AppUpdateViewModel> m_model;
};

QTEST_MAIN(TestAppUpdateView)
#include "tst_appupdateview.moc"
