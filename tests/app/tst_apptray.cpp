#include "AppFeatureDoubles.h"

#include "app/kit/AppFeatureActivity.h"
#include "app/l10n/AppLanguage.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/AppTrayMenu.h"
#include "app/shell/QuorrilApp.h"
#include "app/shell/TerminationSignals.h"
#include "foundation/AppNotificationCenter.h"
#include "foundation/ManualClock.h"
#include "foundation/Preferences.h"
#include "update/AppUpdateManager.h"

#include "TestSupport.h"

#include <QAction>
#include <QMenu>
#include <csignal>
#include <QTest>

using namespace quorril;
using namespace hushwend::test;

class TestAppTray : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QCoreApplication::setApplicationVersion("1.0.0"); }

    void itemsFollowTheUpdateGate()
    {
        Journal journal;
        ManualClock clock;
        AppNotificationCenter center;
        Preferences preferences((QString()));
        AppFeatureActivity activity(clock, center);
        FeatureFactoryDouble factory(journal);
        AppUpdateManager updates(std::make_unique<UpdateCheckerDouble>(), preferences, clock);
        AppDelegate delegate(factory, updates, center, activity);
        int quits = 0;
        AppTrayMenu tray(delegate, preferences, [&] { ++quits; });

        // Launching: the corner item waits for the launch update task.
        QVERIFY(!tray.returnToCornerAction()->isEnabled());
        QVERIFY(tray.quitAction()->isEnabled());
        QVERIFY(!tray.versionAction()->isEnabled());

        delegate.applicationDidFinishLaunching();
        QTRY_VERIFY(tray.returnToCornerAction()->isEnabled());

        updates.onPresentationRequired();
        QVERIFY(!tray.returnToCornerAction()->isEnabled());
        QVERIFY(!tray.quitAction()->isEnabled());
        updates.onPreparationFailed();
        QVERIFY(tray.returnToCornerAction()->isEnabled());
        QVERIFY(tray.quitAction()->isEnabled());

        tray.quitAction()->trigger();
        QCOMPARE(quits, 1);
        journal.clear();
        tray.returnToCornerAction()->trigger();
        QCOMPARE(journal, QStringList({"pet.moveToDefaultPosition", "pet.show"}));
    }

    void languageChoiceSwitchesTextsAndPersists()
    {
        Journal journal;
        ManualClock clock;
        AppNotificationCenter center;
        Preferences preferences((QString()));
        preferences.setString(AppLanguage::preferenceKey, "english");
        AppFeatureActivity activity(clock, center);
        FeatureFactoryDouble factory(journal);
        AppUpdateManager updates(std::make_unique<UpdateCheckerDouble>(), preferences, clock);
        AppDelegate delegate(factory, updates, center, activity);
        AppTrayMenu tray(delegate, preferences, [] {});

        QCOMPARE(tray.returnToCornerAction()->text(), "Return to Bottom Right");
        QCOMPARE(tray.languageMenu()->title(), "Language");
        QCOMPARE(tray.versionAction()->text(), "Hushwend · 1.0.0");
        QCOMPARE(tray.quitAction()->text(), "Quit");
        QVERIFY(tray.englishAction()->isChecked());

        tray.chineseAction()->trigger();
        QCOMPARE(preferences.string(AppLanguage::preferenceKey), "chinese");
        QCOMPARE(tray.returnToCornerAction()->text(), "回到右下角");
        QCOMPARE(tray.languageMenu()->title(), "语言");
        QCOMPARE(tray.quitAction()->text(), "退出");
        QVERIFY(tray.chineseAction()->isChecked());
        QVERIFY(!tray.englishAction()->isChecked());

        // A stored text that is no language shows English with no choice made.
        preferences.setString(AppLanguage::preferenceKey, "klingon");
        QCOMPARE(tray.quitAction()->text(), "Quit");
        QVERIFY(!tray.chineseAction()->isChecked());
        QVERIFY(!tray.englishAction()->isChecked());
    }

    void signalsQuitThroughTheDelegate()
    {
        Journal journal;
        ManualClock clock;
        Preferences preferences((QString()));
        FeatureFactoryDouble factory(journal);
        AppUpdateManager updates(std::make_unique<UpdateCheckerDouble>(), preferences, clock);
        QuorrilApp app(factory, updates, preferences);
        TerminationSignals signals_;
        QVERIFY(signals_.isInstalled());
        int refused = 0;
        connect(&signals_, &TerminationSignals::terminationRequested, &app, [&] {
            if (!app.requestTermination())
                ++refused;
        });
        app.start();
        QTRY_VERIFY(app.delegate().hasFinishedLaunchUpdateTask());

        // While an update waits for confirmation SIGTERM brings the panel forward instead.
        updates.onPresentationRequired();
        journal.clear();
        ::raise(SIGTERM);
        QTRY_COMPARE(refused, 1);
        QCOMPARE(journal, QStringList({"update.showConfirmation"}));

        updates.onPreparationFailed();
        journal.clear();
        ::raise(SIGINT);
        QTRY_VERIFY(journal.contains("pet.savePosition"));
        QCOMPARE(refused, 1);
        QCOMPARE(journal, (QStringList{"conversation.prepareForApplicationTermination", "scheduler.stop",
                                       "pet.savePosition"}));
    }
};

QTEST_MAIN(TestAppTray)
#include "tst_apptray.moc"
