/*
 * Shows the real music panel through its window controller and checks its window, placement,
 * closing, lock overlay and rendered states. Each test first builds the controller from the
 * fixture's authentication manager, feature activity, defaults and store options, then shows the
 * panel before looking up its QML items by object name. Presses go through mouse clicks on the
 * panel, and the tests wait on the store's phase and the fake media's downloads. Pictures are
 * taken only through snapshot, after the view has had time to settle.
 */
#include "MusicStoreFixture.h"
#include "WindowManagerProbe.h"

#include "music/MusicPlayerViewModel.h"
#include "music/MusicPlayerWindowController.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QtQml/qqmlextensionplugin.h>

// The QML modules are linked in statically, so each plugin is imported here for the panel's QML to
// resolve.
Q_IMPORT_QML_PLUGIN(Quorril_MusicPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_L10nPlugin)

using namespace quorril;
using hushwend::test::MusicStoreFixture;
namespace WindowManager = hushwend::test::WindowManager;
using Phase = MusicPlayerStore::Phase;

// The music panel under a real X server: placement, closing, the lock
// overlay, and each state rendered in both languages. With
// HUSHWEND_SCREENSHOT_DIR set, every state is also saved there as a PNG.
class TestMusicWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<MusicStoreFixture> f;
    // Reset in cleanup before the fixture it depends on.
    std::unique_ptr<MusicPlayerWindowController> controller;

    // With sutra set, the store starts with sutra recitation restorable and already selected for
    // this device's IMEI, as in the view model tests.
    MusicPlayerWindowController &makeController(bool sutra = false)
    {
        if (sutra) {
            f->options.restorableTypes = {MusicPlaybackType::healing, MusicPlaybackType::sutraRecitation};
            f->defaults.setString(QStringLiteral("quorril.musicPlayer.selectedType.imei.") + MusicStoreFixture::imei(),
                                  "sutraRecitation");
        }
        MusicPlayerWindowController::Dependencies dependencies;
        dependencies.authentication = f->manager.get();
        dependencies.featureActivity = &f->activity;
        dependencies.preferences = &f->defaults;
        dependencies.store = f->options;
        // Making the controller must not create a window; that happens on the first show.
        controller = std::make_unique<MusicPlayerWindowController>(dependencies);
        return *controller;
    }
    QQuickItem *item(const char *name) const
    {
        // Looks up a descendant of the panel's root by object name; null if none matches. Only
        // valid once the panel has been shown.
        return controller->panel()->rootObject()->findChild<QQuickItem *>(QString::fromLatin1(name));
    }
    // The orb of the sutra section, the one the panel shows.
    QQuickItem *sutraOrb() const
    {
        // Returns the first visible item whose sutra property is true, or null if there is none.
        for (QQuickItem *candidate : controller->panel()->rootObject()->findChildren<QQuickItem *>())
            if (candidate->property("sutra").toBool() && candidate->isVisible())
                return candidate;
        return nullptr;
    }
    void setLanguage(const QString &language)
    {
        f->defaults.setString(QString::fromLatin1(AppLanguage::preferenceKey), language);
    }
    // Lets the view settle, then keeps a picture of it when asked to.
    void snapshot(const QString &name)
    {
        QTest::mouseMove(controller->panel(), QPoint(2, 2)); // no tooltip in the picture
        // Gives the scene time to render before any picture is taken.
        QTest::qWait(120);
        const QString dir = qEnvironmentVariable("HUSHWEND_SCREENSHOT_DIR");
        // Without the variable set, the test only waits and saves nothing.
        if (dir.isEmpty())
            return;
        // Creates any missing parent folders of the target path.
        QDir().mkpath(dir);
        // A failed save fails the test instead of passing silently.
        QVERIFY(controller->panel()->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<MusicStoreFixture>();
        f->media().setTrackSeconds(36);
        f->media().setRecitationSeconds(32);
        // Any warning mentioning a qrc:/ path or the music view failure text fails the test, so
        // QML load errors cannot pass unnoticed.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/|music view failed")));
    }
    void cleanup()
    {
        controller.reset();
        f.reset();
    }

    // The idle program keeps no hidden windows: each would hold a QML engine.
    void panelIsMadeOnlyWhenFirstShown()
    {
        const qsizetype before = QGuiApplication::allWindows().size();
        MusicPlayerWindowController &c = makeController();
        // Hiding and closing before any show must not create a window either.
        c.orderOut();
        c.windowWillClose();
        QCOMPARE(QGuiApplication::allWindows().size(), before);
        c.show(MusicStoreFixture::character);
        // The first show adds exactly one window.
        QCOMPARE(QGuiApplication::allWindows().size(), before + 1);
        QVERIFY(QTest::qWaitForWindowExposed(c.panel()));
    }

    void showCentresOnceAndClosingStops()
    {
        MusicPlayerWindowController &c = makeController();
        c.show(MusicStoreFixture::character);
        QVERIFY(QTest::qWaitForWindowExposed(c.panel()));
        // The panel has a fixed size of 480 by 330.
        QCOMPARE(c.panel()->size(), QSize(480, 330));
        QVERIFY(f->activity.isActive(AppFeatureActivity::Feature::musicPlayer));
        QCOMPARE(c.store().deviceIMEI(), MusicStoreFixture::imei());
        const QRect screen = c.panel()->screen()->availableGeometry();
        // Centred on the available screen area, within 40 pixels of Manhattan distance.
        QVERIFY((c.panel()->geometry().center() - screen.center()).manhattanLength() < 40);

        c.panel()->setPosition(screen.topLeft() + QPoint(60, 50));
        // Waits because the window system applies a move asynchronously.
        QTRY_COMPARE(c.panel()->position(), screen.topLeft() + QPoint(60, 50));
        c.store().togglePlayback(MusicStoreFixture::character);
        QTRY_COMPARE(f->media().openDownloads(), 1);
        f->media().releaseSeconds(31);
        QVERIFY(f->advanceUntil([&] { return c.store().phase() == Phase::playing; }));
        c.show(MusicStoreFixture::character); // shown again: rebuilt in place, the music plays on
        // The position the user chose survives the second show.
        QCOMPARE(c.panel()->position(), screen.topLeft() + QPoint(60, 50));
        QCOMPARE(c.store().phase(), Phase::playing);

        // Closing the window stops playback and ends the music feature's activity.
        c.panel()->close();
        QCOMPARE(c.store().phase(), Phase::ready);
        QVERIFY(!f->activity.isActive(AppFeatureActivity::Feature::musicPlayer));
        c.show(MusicStoreFixture::character);
        QVERIFY(QTest::qWaitForWindowExposed(c.panel()));
        // After a close, the next show centres the panel again instead of restoring the earlier
        // position.
        QVERIFY((c.panel()->geometry().center() - screen.center()).manhattanLength() < 40);
    }

    // Like the meditation window, the music window follows the user to every
    // desktop, also when it is shown again after closing: a window manager
    // forgets the desktops of a window it has let go of. Runs under one as
    // tst_music_window_desktops.
    void joinsEveryDesktop()
    {
        // Skipped when no window manager runs; the desktops test target runs it under one.
        if (!WindowManager::isRunning())
            QSKIP("needs a window manager: tst_music_window_desktops");
        MusicPlayerWindowController &c = makeController();
        // The same checks run on the first show and again on a show after a close.
        for (const char *round : {"first show", "shown again after closing"}) {
            qInfo() << round;
            c.show(MusicStoreFixture::character);
            QVERIFY(QTest::qWaitForWindowExposed(c.panel()));
            WindowManager::verifyOnEveryDesktop(c.panel());
            // A failure inside a helper only returns from that helper, so the test checks for it
            // and stops here.
            if (QTest::currentTestFailed())
                return;
            WindowManager::closeWithItsButton(c.panel());
            if (QTest::currentTestFailed())
                return;
            QVERIFY(!f->activity.isActive(AppFeatureActivity::Feature::musicPlayer));
        }
    }

    void lockOverlayCoversThePanel()
    {
        MusicPlayerWindowController &c = makeController();
        c.show(MusicStoreFixture::character);
        QVERIFY(QTest::qWaitForWindowExposed(c.panel()));
        QQuickItem *overlay = item("lockOverlay");
        QVERIFY(overlay);
        QVERIFY(!overlay->isVisible());
        f->activity.setMeditationUsageLocked(true);
        // The overlay appears as soon as the lock is set, with no wait.
        QVERIFY(overlay->isVisible());
        // It covers the whole 480 by 330 panel.
        QCOMPARE(overlay->size(), QSizeF(480, 330));
        QQuickItem *play = item("playButton");
        // The click lands 24 pixels into the play button; under the overlay it must not reach the
        // button.
        QTest::mouseClick(c.panel(), Qt::LeftButton, {}, play->mapToScene(QPointF(24, 24)).toPoint());
        QTest::qWait(50);
        QCOMPARE(c.store().phase(), Phase::ready);
        snapshot(QStringLiteral("locked-english"));
        // Turning meditation off lifts the lock, and the same click now starts loading.
        f->activity.set(AppFeatureActivity::Feature::meditation, false);
        QVERIFY(!overlay->isVisible());
        QTest::mouseClick(c.panel(), Qt::LeftButton, {}, play->mapToScene(QPointF(24, 24)).toPoint());
        QTRY_COMPARE(c.store().phase(), Phase::loading);
    }

    void everyStateRenders_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "english";
        QTest::newRow("Chinese") << "chinese";
    }
    void everyStateRenders()
    {
        QFETCH(QString, language);
        // Set before the controller is made, so the panel starts in that language.
        setLanguage(language);
        MusicPlayerWindowController &c = makeController();
        c.show(MusicStoreFixture::character);
        QVERIFY(QTest::qWaitForWindowExposed(c.panel()));
        snapshot("ready-" + language);

        // The scripted failure makes the first press end in the failed state.
        f->account.service.scriptReply("POST", "/ai/agent/skipToNextMusicAndPlay",
                                       hushwend::local::RestReply::failure(5001, "busy"));
        QTest::mouseClick(c.panel(), Qt::LeftButton, {}, item("playButton")->mapToScene(QPointF(24, 24)).toPoint());
        QTRY_COMPARE(c.store().phase(), Phase::failed);
        QVERIFY(!c.viewModel()->statusText().isEmpty());
        snapshot("failed-" + language);

        // The second press reaches loading; the scripted failure does not repeat for it.
        QTest::mouseClick(c.panel(), Qt::LeftButton, {}, item("playButton")->mapToScene(QPointF(24, 24)).toPoint());
        QTRY_COMPARE(c.store().phase(), Phase::loading);
        snapshot("loading-" + language);
        QTRY_COMPARE(f->media().openDownloads(), 1);
        f->media().releaseSeconds(31);
        QVERIFY(f->advanceUntil([&] { return c.store().phase() == Phase::playing; }));
        // Let a few seconds play so that the arc shows progress.
        for (const auto &output : f->outputs)
            if (output)
                output->renderSeconds(9);
        snapshot("playing-" + language);
    }

    // Runs once per language, as everyStateRenders does.
    void sutraSectionRenders_data() { everyStateRenders_data(); }
    void sutraSectionRenders()
    {
        QFETCH(QString, language);
        setLanguage(language);
        MusicPlayerWindowController &c = makeController(true);
        c.show(MusicStoreFixture::character);
        QVERIFY(QTest::qWaitForWindowExposed(c.panel()));
        // Waits for the catalogue's four categories before taking the picture.
        QTRY_COMPARE(c.store().sutraCategories().size(), 4);
        snapshot("sutra-ready-" + language);
        // The orb's disc runs from its top-left to its bottom-right: the
        // corners across the other diagonal are alike (the card below is a
        // shade lighter at the top), the top-left is deeper than the top-right.
        QQuickItem *orb = sutraOrb();
        QVERIFY(orb);
        // The pixels are read from a fresh grab of the whole panel.
        const QImage shot = c.panel()->grabWindow();
        const QPointF centre = orb->mapToScene(QPointF(orb->width() / 2, orb->height() / 2));
        // Reads the blue channel of the picture at an offset from the orb's centre in scene
        // coordinates.
        const auto blueAt = [&](double dx, double dy) { return shot.pixelColor((centre + QPointF(dx, dy)).toPoint()).blue(); };
        // Each sample lies 17 pixels from the centre along one of the two diagonals.
        const int topLeft = blueAt(-17, -17), topRight = blueAt(17, -17);
        const int bottomLeft = blueAt(-17, 17), bottomRight = blueAt(17, 17);
        // Top-right must be at least 3 bluer than top-left, bottom-right at least 4, and top-right
        // within 3 of bottom-left; for example 100, 104 / 102, 106 passes. On failure the message
        // prints the four values.
        QVERIFY2(topRight - topLeft >= 3 && bottomRight - topLeft >= 4 && qAbs(topRight - bottomLeft) <= 3,
                 qPrintable(QStringLiteral("%1 %2 / %3 %4").arg(topLeft).arg(topRight).arg(bottomLeft).arg(bottomRight)));
        QTest::mouseClick(c.panel(), Qt::LeftButton, {}, item("playButton")->mapToScene(QPointF(24, 24)).toPoint());
        QTRY_COMPARE(f->media().openDownloads(), 1);
        // 30.5 of the 32 recitation seconds are released, which is enough to reach playing.
        f->media().releaseSeconds(30.5);
        QTRY_COMPARE(c.store().phase(), Phase::playing);
        for (const auto &output : f->outputs)
            if (output)
                output->renderSeconds(8);
        // Advances the account fixture's manual clock by 100 ms before the picture is taken.
        f->account.clock.advance(std::chrono::milliseconds(100));
        snapshot("sutra-playing-" + language);
    }
};

QTEST_MAIN(TestMusicWindow)
#include "tst_music_window.moc"
