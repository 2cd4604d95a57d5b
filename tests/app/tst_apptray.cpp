/*
 * Tests the tray menu and the program's quit paths against the fixture's doubles. They check which
 * tray items are enabled as the delegate moves through launch and update states, and how the
 * language choice rewrites texts and is kept in the fixture's preferences. Termination signals and
 * the pet's Quit are traced through the delegate, and the pet's menu is shown to carry the tray
 * entries only when no tray is available. The fixture's journal records calls to the doubles in
 * order; each test clears it just before the step it checks, so only that step's calls are
 * compared.
 */
#include "AppFeatureDoubles.h"

#include "l10n/AppLanguage.h"
#include "app/AppTrayMenu.h"
#include "app/PetViewStandardEnvironment.h"
#include "app/QuorrilApp.h"
#include "app/TrayIconImage.h"
#include "app/TerminationSignals.h"
#include "foundation/Preferences.h"

#include "TestSupport.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <csignal>
#include <QTest>

using namespace quorril;
using namespace hushwend::test;

class TestAppTray : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // m_folders is a member, so the temporary folder outlives every test function and is
        // removed only when the test object is destroyed.
        isolateUserFolders(m_folders);
        // The version set here is what the tray's version line and the pet's tray entries show
        // below.
        QCoreApplication::setApplicationVersion("1.0.0");
    }

    void itemsFollowTheUpdateGate()
    {
        DelegateFixture f;
        AppDelegate &delegate = f.makeDelegate();
        // quits counts calls to the quit callback handed to the tray, so the test can check that
        // Quit calls it exactly once.
        int quits = 0;
        AppTrayMenu tray(delegate, f.preferences, [&] { ++quits; });

        // Launching: the corner item waits for the launch update task.
        QVERIFY(!tray.returnToCornerAction()->isEnabled());
        // During launch Quit stays enabled while the corner item waits.
        QVERIFY(tray.quitAction()->isEnabled());
        QVERIFY(!tray.versionAction()->isEnabled());

        delegate.applicationDidFinishLaunching();
        // Polled, because the launch update task finishes through the event loop after
        // applicationDidFinishLaunching returns.
        QTRY_VERIFY(tray.returnToCornerAction()->isEnabled());

        // A pending update presentation disables both the corner item and Quit; a failed
        // preparation enables both again.
        f.updates->onPresentationRequired();
        QVERIFY(!tray.returnToCornerAction()->isEnabled());
        QVERIFY(!tray.quitAction()->isEnabled());
        f.updates->onPreparationFailed();
        QVERIFY(tray.returnToCornerAction()->isEnabled());
        QVERIFY(tray.quitAction()->isEnabled());

        tray.quitAction()->trigger();
        QCOMPARE(quits, 1);
        // Cleared so that only the corner action's calls are compared: the pet is moved first,
        // then shown.
        f.journal.clear();
        tray.returnToCornerAction()->trigger();
        QCOMPARE(f.journal, QStringList({"pet.moveToDefaultPosition", "pet.show"}));
    }

    void languageChoiceSwitchesTextsAndPersists()
    {
        DelegateFixture f;
        // Stored before the tray is made, so the expected texts are English whatever the system
        // language is.
        f.preferences.setString(AppLanguage::preferenceKey, "english");
        AppTrayMenu tray(f.makeDelegate(), f.preferences, [] {});

        QCOMPARE(tray.returnToCornerAction()->text(), "Return to Bottom Right");
        QCOMPARE(tray.languageMenu()->title(), "Language");
        QCOMPARE(tray.versionAction()->text(), "Hushwend · 1.0.0");
        QCOMPARE(tray.quitAction()->text(), "Quit");
        QVERIFY(tray.englishAction()->isChecked());
        // One exclusive group: radio marks, as in the pet's menu.
        QVERIFY(tray.englishAction()->actionGroup()->isExclusive());
        QCOMPARE(tray.englishAction()->actionGroup(), tray.chineseAction()->actionGroup());

        // Triggering the Chinese item writes "chinese" under the same key and retranslates the
        // texts without a new tray.
        tray.chineseAction()->trigger();
        QCOMPARE(f.preferences.string(AppLanguage::preferenceKey), "chinese");
        QCOMPARE(tray.returnToCornerAction()->text(), "回到右下角");
        QCOMPARE(tray.languageMenu()->title(), "语言");
        QCOMPARE(tray.quitAction()->text(), "退出");
        QVERIFY(tray.chineseAction()->isChecked());
        QVERIFY(!tray.englishAction()->isChecked());

        // A stored text that is no language shows English with no choice made.
        f.preferences.setString(AppLanguage::preferenceKey, "klingon");
        // The store was changed directly, not through an action, so the tray follows changes to
        // the preference itself.
        QCOMPARE(tray.quitAction()->text(), "Quit");
        QVERIFY(!tray.chineseAction()->isChecked());
        QVERIFY(!tray.englishAction()->isChecked());
    }

    // With nothing stored the checked choice is the language the texts are in;
    // the program-wide preferences are another store and do not count.
    void withNothingStoredTheShownLanguageIsChecked()
    {
        // The standard preferences get the language the system would not choose. If the tray read
        // them, the checked item would differ from the expected one.
        const bool systemChinese =
            AppLanguage::fromPreferredLanguages(AppLanguage::systemPreferredLanguages()) == AppLanguage::chinese;
        Preferences::standard().setString(AppLanguage::preferenceKey, systemChinese ? "english" : "chinese");
        DelegateFixture f;
        AppTrayMenu tray(f.makeDelegate(), f.preferences, [] {});
        // Removed once the tray exists, so the value does not leak into later tests.
        Preferences::standard().remove(AppLanguage::preferenceKey);

        QCOMPARE(tray.quitAction()->text(), systemChinese ? "退出" : "Quit");
        QCOMPARE(tray.chineseAction()->isChecked(), systemChinese);
        QCOMPARE(tray.englishAction()->isChecked(), !systemChinese);
    }

    void signalsQuitThroughTheDelegate()
    {
        DelegateFixture f;
        QuorrilApp app(f.factory, *f.updates, f.preferences);
        // refused counts requests that requestTermination turns down. &app as context ties the
        // connection to the app's lifetime.
        TerminationSignals signals_;
        QVERIFY(signals_.isInstalled());
        int refused = 0;
        connect(&signals_, &TerminationSignals::terminationRequested, &app, [&] {
            if (!app.requestTermination())
                ++refused;
        });
        app.start();
        // The gate must be open before the signals are raised; otherwise the launch task would
        // block termination for another reason.
        QTRY_VERIFY(app.delegate().hasFinishedLaunchUpdateTask());

        // While an update waits for confirmation SIGTERM brings the panel forward instead.
        f.updates->onPresentationRequired();
        f.journal.clear();
        ::raise(SIGTERM);
        // Polled, because the slot runs through the event loop after ::raise has returned.
        QTRY_COMPARE(refused, 1);
        QCOMPARE(f.journal, QStringList({"update.showConfirmation"}));

        f.updates->onPreparationFailed();
        f.journal.clear();
        ::raise(SIGINT);
        // Waits for the last expected entry before comparing the full order. refused stays at 1,
        // so SIGINT was accepted.
        QTRY_VERIFY(f.journal.contains("pet.savePosition"));
        QCOMPARE(refused, 1);
        QCOMPARE(f.journal, (QStringList{"conversation.prepareForApplicationTermination", "scheduler.stop",
                                       "pet.savePosition"}));
    }

    // The pet's Quit takes the same road as the tray's: refused in favour of
    // a waiting update, else the delegate prepares and the program quits.
    void petMenuQuitsThroughTheDelegate()
    {
        DelegateFixture f;
        QuorrilApp app(f.factory, *f.updates, f.preferences);
        app.start();
        QTRY_VERIFY(app.delegate().hasFinishedLaunchUpdateTask());
        // The standard pet environment reaches the app started above, so pet.quit goes through the
        // same delegate.
        const PetViewEnvironment pet = standardPetViewEnvironment();

        f.updates->onPresentationRequired();
        f.journal.clear();
        pet.quit();
        QCOMPARE(f.journal, QStringList({"update.showConfirmation"}));

        f.updates->onPreparationFailed();
        f.journal.clear();
        pet.quit();
        QCOMPARE(f.journal, (QStringList{"conversation.prepareForApplicationTermination", "scheduler.stop",
                                       "pet.savePosition"}));
    }

    // Without a tray the pet's menu gets the corner and the version line.
    void petMenuCarriesTheTrayEntriesOnlyWithoutATray()
    {
        DelegateFixture f;
        // The checker waits one second on the fixture's clock, which keeps the launch update task
        // running until the clock is advanced.
        f.checker->wait = [&]() -> QCoro::Task<> { co_await f.clock.sleep(std::chrono::seconds(1)); };
        QuorrilApp app(f.factory, *f.updates, f.preferences);
        bool trayShown = true;
        // Tray availability reads trayShown at each call, so the test can take the tray away after
        // start.
        app.trayMenu().isSystemTrayAvailable = [&] { return trayShown; };
        app.start();
        QVERIFY(!standardPetViewEnvironment().trayEntries());

        trayShown = false;
        auto entries = standardPetViewEnvironment().trayEntries();
        QVERIFY(entries);
        QCOMPARE(entries->version, QStringLiteral("1.0.0"));
        QVERIFY(!entries->canReturnToCorner); // the launch update task still runs
        // Advancing the fixture clock ends the checker's wait, and with it the launch update task.
        f.clock.advance(std::chrono::seconds(1));
        QTRY_VERIFY(app.delegate().hasFinishedLaunchUpdateTask());
        // Fetched again, so canReturnToCorner reflects the finished task.
        entries = standardPetViewEnvironment().trayEntries();
        QVERIFY(entries->canReturnToCorner);
        f.journal.clear();
        entries->returnToCorner();
        QCOMPARE(f.journal, QStringList({"pet.moveToDefaultPosition", "pet.show"}));
    }

    void leftClickOpensTheMenu()
    {
        DelegateFixture f;
        AppTrayMenu tray(f.makeDelegate(), f.preferences, [] {});
        QVERIFY(!tray.trayIcon()); // made when shown, after the pet's first frame
        tray.show();
        // Trigger is a left click; the menu appears through the event loop, hence the polling.
        Q_EMIT tray.trayIcon()->activated(QSystemTrayIcon::Trigger);
        QTRY_VERIFY(tray.menu()->isVisible());
        tray.menu()->hide();
        Q_EMIT tray.trayIcon()->activated(QSystemTrayIcon::Context); // the icon's own context menu handling
        QVERIFY(!tray.menu()->isVisible());
    }

    // A filled leaf that stands out on a dark and on a light panel.
    void trayIconReadsOnDarkAndLightPanels_data()
    {
        // One dark and one light panel grey; the same icon must stand out against both.
        QTest::addColumn<QColor>("panel");
        QTest::newRow("dark") << QColor("#2b2b2b");
        QTest::newRow("light") << QColor("#f0f0f0");
    }

    void trayIconReadsOnDarkAndLightPanels()
    {
        QFETCH(QColor, panel);
        const int size = 22;
        // ARGB32 gives qAlpha and qGray straight per-pixel values for the checks below.
        const QImage icon = trayIconImage().pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        QImage onPanel(icon.size(), QImage::Format_ARGB32);
        onPanel.fill(panel);
        // The icon is drawn over the panel colour, so the contrast is measured on what the panel
        // would show.
        QPainter(&onPanel).drawImage(0, 0, icon);

        int opaque = 0;
        int standingOut = 0;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                // A pixel counts as opaque above alpha 200 of 255; it stands out when its grey
                // differs from the panel's by more than 110.
                opaque += qAlpha(icon.pixel(x, y)) > 200 ? 1 : 0;
                standingOut += qAbs(qGray(onPanel.pixel(x, y)) - qGray(panel.rgb())) > 110 ? 1 : 0;
            }
        }
        // With 22×22 = 484 pixels, more than 121 must be opaque and more than 60 (484 / 8 in
        // integer division) must stand out; a failure prints the count.
        QVERIFY2(opaque > size * size / 4, qPrintable(QString::number(opaque))); // filled, not a thin outline
        QVERIFY2(standingOut > size * size / 8, qPrintable(QString::number(standingOut)));
    }

private:
    QTemporaryDir m_folders;
};

QTEST_MAIN(TestAppTray)
#include "tst_apptray.moc"
