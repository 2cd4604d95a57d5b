/*
 * Loads the real PetView.qml into one software-rendered QQuickView that all slots share. A
 * PetHitTestState is handed in as the root's hitTestState. Slots drive the view model returned by
 * pet(), then check grabbed pixels and the frames the QML writes into m_state. The view persists
 * between slots, so most slots end by undoing what they changed: hover ended, card closed, scale
 * 1, position and screen area restored. Pictures are saved only when HUSHWEND_SCREENSHOT_DIR is
 * set.
 */
#include "common/NotificationNames.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Preferences.h"
#include "pet/PetAppearancePreferences.h"
#include "pet/PetHitTestState.h"
#include "pet/PetViewModel.h"
#include "reminders/DailyAlmanacReminderDeliveryCenter.h"
#include "TestSupport.h"

#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <sys/resource.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// The three Quorril QML plugins are linked statically, so they are imported here so that their qrc
// modules resolve.
Q_IMPORT_QML_PLUGIN(Quorril_PetPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_L10nPlugin)

using namespace quorril;

// The pet view as the panel shows it, on a plain backdrop so that pictures of
// it are readable. Checks that the view loads, draws an opaque character and
// reports each overlay's frame where it is drawn.
class TestPetViewRender : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    // The view is created in initTestCase, after the graphics API is chosen, because that choice
    // must come before the first QQuickWindow exists.
    std::unique_ptr<QQuickView> m_view;
    // The QML writes each overlay's frame into this object. Tests read those frames back and set
    // the screen area on it.
    PetHitTestState m_state;
    // An empty value means pictures are still grabbed for checks but never written to disk.
    QString m_shots;

    PetViewModel *pet() const { return m_view->rootObject()->property("pet").value<PetViewModel *>(); }

    QImage shoot(const QString &name)
    {
        // 450 ms is waited so that running transitions are finished before the grab.
        QTest::qWait(450); // let transitions settle
        QImage image = m_view->grabWindow();
        if (!m_shots.isEmpty())
            image.save(QDir(m_shots).filePath(name + QStringLiteral(".png")));
        return image;
    }

private Q_SLOTS:
    void initTestCase()
    {
        hushwend::test::isolateUserFolders(m_home);
        m_shots = qEnvironmentVariable("HUSHWEND_SCREENSHOT_DIR");
        // The software renderer is used so that grabs work without a GPU.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        m_view = std::make_unique<QQuickView>();
        m_view->setColor(QColor(0x8e, 0xa7, 0xb8)); // a desktop-like backdrop
        m_view->engine()->addImportPath(QStringLiteral("qrc:/")); // as the pet's window controller does
        // Initial properties must be set before setSource so that the root object has hitTestState
        // from creation.
        m_view->setInitialProperties({{QStringLiteral("hitTestState"), QVariant::fromValue<QObject *>(&m_state)}});
        m_view->setSource(QUrl(QStringLiteral("qrc:/Quorril/Pet/PetView.qml")));
        // On a load failure, the QML errors are printed as the failure message.
        QVERIFY2(m_view->status() == QQuickView::Ready, qPrintable(QDebug::toString(m_view->errors())));
        m_view->setPosition(600, 40);
        QCursor::setPos(5, 5); // keep the pointer off the pet: hovering would wake it
        m_view->show();
        // Every slot grabs this window, so it must be exposed before any slot runs.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    // There are six rows, two characters times three scales, named like "corwinThale-0.84".
    void charactersAwakeAndAsleepAtEverySize_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<double>("scale");
        for (const char *character : {"corwinThale", "aldricVenn"})
            for (double scale : {0.84, 1.0, 1.14})
                QTest::addRow("%s-%g", character, scale) << QString::fromLatin1(character) << scale;
    }
    void charactersAwakeAndAsleepAtEverySize()
    {
        QFETCH(QString, character);
        QFETCH(double, scale);
        // The character is set through the stored preference rather than selectCharacter, which in
        // the settings test passes through a sign-in gate.
        Preferences::standard().setString(QStringLiteral("quorril.selectedCharacter"), character);
        pet()->setCharacterScale(scale);
        // Marking an interaction makes sure the awake shot is not taken with the character already
        // asleep.
        pet()->idleLife()->markInteraction();
        const QImage awake = shoot(QStringLiteral("%1-%2-awake").arg(character).arg(scale));
        // The figure's middle is drawn; the corners stay the backdrop.
        const QPoint middle(505 / 2, 836 - 44 - 6 - int(184.5 * scale * 0.4));
        QVERIFY(awake.pixelColor(middle) != m_view->color());
        QCOMPARE(awake.pixelColor(5, 5), m_view->color());
        // The rising letters' golden fill shows above the figure's right shoulder.
        const auto letterPixels = [](const QImage &image) {
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // A pixel counts as letter gold when red is above 235, green is from 186 to
                    // 224 and blue is below 90. The backdrop colour (0x8e, 0xa7, 0xb8) fails this
                    // test.
                    count += c.red() > 235 && c.green() > 185 && c.green() < 225 && c.blue() < 90;
                }
            return count;
        };
        QCOMPARE(letterPixels(awake), 0);
        pet()->idleLife()->enterSleep();
        // The letters fade in over the 0.55 s of falling asleep, which a busy
        // machine may not have drawn to the end by the shot.
        QTRY_VERIFY_WITH_TIMEOUT(letterPixels(m_view->grabWindow()) > 20, 3000);
        shoot(QStringLiteral("%1-%2-asleep").arg(character).arg(scale));
        // Waking the character here lets the next row start awake.
        pet()->idleLife()->wakeUp();
    }

    void hoverStripReportsItsFrame()
    {
        Preferences::standard().setString(QStringLiteral("quorril.selectedCharacter"), QStringLiteral("corwinThale"));
        pet()->setCharacterScale(1.0);
        // At scale 1 the point (250, 700) lies over the figure, which brings up the quick-action
        // strip.
        pet()->actions()->handleHover(250, 700);
        shoot(QStringLiteral("hover-strip"));
        const QRectF frame = m_state.quickActionsFrame();
        QVERIFY(!frame.isNull());
        // The window is 836 tall, so the strip is expected to sit near the bottom of the view.
        QVERIFY(frame.bottom() > 790 && frame.bottom() < 836);
        pet()->actions()->handleHoverEnded();
    }

    // The strip's shadow is soft and nothing clips it to the plate: it spreads
    // past the plate's sides, fading outwards, and lies deepest below it.
    void hoverStripShadowSpreadsPastThePlate_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("english") << "english";
        QTest::newRow("chinese") << "chinese";
    }
    void hoverStripShadowSpreadsPastThePlate()
    {
        QFETCH(QString, language);
        Preferences::standard().setString(QStringLiteral("quorril.selectedCharacter"), QStringLiteral("corwinThale"));
        pet()->setCharacterScale(1.0);
        pet()->selectLanguage(language);
        pet()->actions()->handleHover(250, 700);
        const QImage image = shoot(QStringLiteral("hover-strip-") + language);
        const QRectF plate = m_state.quickActionsFrame();
        QVERIFY(!plate.isNull());
        const int backdrop = m_view->color().blue();
        // The backdrop's blue is 0xb8 = 184. A shadow darkens it, so shade is how much blue was
        // lost, and 0 means bare backdrop.
        const auto shade = [&](double x, double y) { return backdrop - image.pixelColor(QPointF(x, y).toPoint()).blue(); };
        // The sample row is 8 above the plate's bottom, inside the height where the shadow runs
        // past its sides.
        const double row = plate.bottom() - 8;
        const QString seen = QStringLiteral("left %1 %2, right %3, below %4")
                                 .arg(shade(plate.left() - 4, row)).arg(shade(plate.left() - 12, row))
                                 .arg(shade(plate.right() + 4, row)).arg(shade(plate.center().x(), plate.bottom() + 2));
        QVERIFY2(shade(plate.left() - 4, row) > 2 && shade(plate.right() + 4, row) > 2, qPrintable(seen));
        // Shade 4 pt out must exceed shade 12 pt out, so the shadow fades outwards.
        QVERIFY2(shade(plate.left() - 4, row) > shade(plate.left() - 12, row), qPrintable(seen));
        // Just below the plate the shade must beat the side shade by more than 4, so the shadow is
        // deepest below.
        QVERIFY2(shade(plate.center().x(), plate.bottom() + 2) > shade(plate.left() - 4, row) + 4, qPrintable(seen));
        pet()->actions()->handleHoverEnded();
    }

    void cardInBothLanguagesReportsItsButtons_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("english") << "english";
        QTest::newRow("chinese") << "chinese";
    }
    void cardInBothLanguagesReportsItsButtons()
    {
        QFETCH(QString, language);
        pet()->selectLanguage(language);
        pet()->actions()->presentInteractionCard();
        shoot(QStringLiteral("card-") + language);
        QVERIFY(!m_state.interactionCardFrame().isNull());
        QVERIFY(m_state.interactionCardFrame().contains(m_state.interactionCardCloseButtonFrame()));
        // The card is expected to report four action frames, keyed by action id, each stored as a
        // QRectF in a QVariant.
        QCOMPARE(m_state.interactionCardActionFrames().size(), 4);
        // Hit-testing the centre of the talk button's frame must give back that button's id.
        QCOMPARE(m_state.interactionCardActionAt(
                     m_state.interactionCardActionFrames().value(QStringLiteral("corwinThale.talk")).toRectF().center()),
                 QStringLiteral("corwinThale.talk"));
        pet()->actions()->closeInteractionCard();
        // Closing must null the frame so that clicks stop landing on the hidden card.
        QVERIFY(m_state.interactionCardFrame().isNull());
    }

    // The card's top follows the character's height at each size.
    void cardFollowsTheSize_data()
    {
        QTest::addColumn<double>("scale");
        for (double scale : {0.84, 1.0, 1.14})
            QTest::addRow("%g", scale) << scale;
    }
    void cardFollowsTheSize()
    {
        QFETCH(double, scale);
        pet()->selectLanguage(QStringLiteral("english"));
        pet()->setCharacterScale(scale);
        pet()->actions()->presentInteractionCard();
        // Stack inset 6, the card's own margin 4 above its body.
        const double top = 6 + PetViewModel::overlayY(141, 18, scale) + 4;
        // QTRY is used because the card animates into place. A 1-pt tolerance allows for rounding.
        QTRY_VERIFY2(qAbs(m_state.interactionCardFrame().top() - top) < 1,
                     qPrintable(QStringLiteral("%1 != %2").arg(m_state.interactionCardFrame().top()).arg(top)));
        shoot(QStringLiteral("card-size-%1").arg(scale));
        // Whatever the size, the card's body ends above the character's drawn top.
        QVERIFY(m_state.interactionCardFrame().bottom() <= 6 + 786 - 184.5 * scale);
        pet()->actions()->closeInteractionCard();
        // Scale 1 is restored for the slots that follow.
        pet()->setCharacterScale(1.0);
    }

    // At a screen's edge the card and the strip shift sideways to stay on it.
    void overlaysStayOnTheScreenAtItsEdge_data()
    {
        QTest::addColumn<bool>("rightEdge");
        QTest::newRow("right") << true;
        QTest::newRow("left") << false;
    }
    void overlaysStayOnTheScreenAtItsEdge()
    {
        QFETCH(bool, rightEdge);
        pet()->selectLanguage(QStringLiteral("english"));
        pet()->setCharacterScale(1.0);
        // The panel hangs 155 pt off the screen, as the placement allows.
        const int shown = 505 - 155;
        const QRect screen = m_view->screen()->geometry();
        const QPoint before = m_view->position();
        // For the right edge, the window starts 350 before the screen's end. For the left edge, it
        // starts 155 before the screen's start, so its first 155 are hidden.
        m_view->setPosition(rightEdge ? screen.right() + 1 - shown : screen.left() - 155, 40);
        // The visible part is given in window coordinates: the first 350 for the right edge, and
        // 155 to 505 for the left edge.
        const QRectF area = rightEdge ? QRectF(0, 0, shown, 836) : QRectF(155, 0, shown, 836);
        // The screen area is set by hand here. The placement is judged against m_state's area.
        m_state.setScreenArea(area);

        pet()->actions()->presentInteractionCard();
        QTRY_VERIFY(!m_state.interactionCardFrame().isNull());
        // Half a point of slack is allowed for rounding in the 4-pt margin check.
        QTRY_VERIFY2(m_state.interactionCardFrame().left() >= area.left() + 4 - 0.5
                         && m_state.interactionCardFrame().right() <= area.right() - 4 + 0.5,
                     qPrintable(QDebug::toString(m_state.interactionCardFrame())));
        QTest::qWait(450);
        if (!m_shots.isEmpty())
            m_view->screen()->grabWindow(0).save(
                QDir(m_shots).filePath(QStringLiteral("card-at-%1-edge.png").arg(rightEdge ? "right" : "left")));
        pet()->actions()->closeInteractionCard();

        pet()->actions()->handleHover(250, 700);
        QTRY_VERIFY(!m_state.quickActionsFrame().isNull());
        QTRY_VERIFY2(m_state.quickActionsFrame().left() >= area.left() + 4 - 0.5
                         && m_state.quickActionsFrame().right() <= area.right() - 4 + 0.5,
                     qPrintable(QDebug::toString(m_state.quickActionsFrame())));
        pet()->actions()->handleHoverEnded();

        // An empty area and the old position are restored so later slots see the whole panel
        // again.
        m_state.setScreenArea(QRectF());
        m_view->setPosition(before);
    }

    void toast()
    {
        pet()->selectLanguage(QStringLiteral("english"));
        pet()->toast()->show(PetToast{QStringLiteral("gear.badge"), QStringLiteral("Allow Hushwend in your session's startup settings.")});
        // The 450 ms wait in shoot is well inside the 3.6 s toast lifetime pinned by the toast
        // test, so the toast is still shown at the check.
        shoot(QStringLiteral("toast"));
        QVERIFY(pet()->toast()->hasToast());
    }

    void reminderBubbleWithImageAndWithPoster()
    {
        // The poster is written into the temporary home so the delivery can point at a local file.
        QImage poster(360, 450, QImage::Format_RGB32);
        poster.fill(QColor(0xe9, 0xd9, 0xbd));
        const QString file = m_home.filePath(QStringLiteral("almanac.png"));
        QVERIFY(poster.save(file));
        // This is the real shared delivery center. The first delivery shows, and the second waits
        // behind it.
        auto &deliveries = DailyAlmanacReminderDeliveryCenter::shared();
        deliveries.enqueue({QUuid::createUuid(), QDateTime::currentDateTimeUtc(),
                            QStringLiteral("Thinking, please wait a moment. Today favours quiet work, tidying the "
                                           "house and visiting old friends; avoid long journeys and hasty "
                                           "promises."),
                            QUrl::fromLocalFile(file), PetReminderContentKind::dailyAlmanac});
        deliveries.enqueue({QUuid::createUuid(), QDateTime::currentDateTimeUtc(), QStringLiteral("Your fortune today: steady."),
                            {}, PetReminderContentKind::dailyFortune});
        // 300 ms is waited so the bubble can appear before shoot adds its own wait.
        QTest::qWait(300);
        shoot(QStringLiteral("reminder-image"));
        QVERIFY(m_state.isReminderBubbleVisible());
        QVERIFY(!m_state.reminderImageButtonFrame().isNull());
        QVERIFY(!m_state.reminderCloseButtonFrame().isNull());
        // The long almanac text makes a tall bubble. Its top must stay at least 4 from the view's
        // top, which matches the floor in overlayY.
        QVERIFY(m_state.reminderBubbleFrame().top() >= 4);
        // Dismissing moves to the fortune delivery, which has no URL, so its image button frame
        // must be null.
        pet()->reminder()->dismissCurrentDelivery();
        shoot(QStringLiteral("reminder-poster"));
        QVERIFY(m_state.reminderImageButtonFrame().isNull());
        // Dismissing the last queued delivery hides the bubble.
        pet()->reminder()->dismissCurrentDelivery();
        QVERIFY(!m_state.isReminderBubbleVisible());
    }

    // Idle cost with the real artwork and idle life: HUSHWEND_IDLE_SECONDS=60
    // measures that long awake and as long asleep and prints CPU and memory.
    void idleCost()
    {
        const int seconds = qEnvironmentVariableIntValue("HUSHWEND_IDLE_SECONDS");
        // The test is skipped unless the variable is set, since it runs for twice the given number
        // of seconds.
        if (seconds <= 0)
            QSKIP("set HUSHWEND_IDLE_SECONDS to measure");
        // The lambda returns user plus system CPU time of this process, in seconds, from
        // getrusage.
        const auto cpuSeconds = [] {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
                   + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        };
        const auto measure = [&](const char *what) {
            const double before = cpuSeconds();
            QElapsedTimer wall;
            wall.start();
            // An event loop, not qWait, which polls every few milliseconds itself.
            QEventLoop loop;
            QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
            loop.exec();
            // The share is CPU time over wall time. For example, 0.6 s of CPU over 60 s of wall
            // time gives 1 % of one core.
            const double share = 100.0 * (cpuSeconds() - before) / (wall.elapsed() / 1000.0);
            qInfo("%s: %.2f %% of one core over %d s", what, share, seconds);
        };
        pet()->idleLife()->markInteraction();
        QTest::qWait(500);
        measure("awake");
        pet()->idleLife()->enterSleep();
        // The 1 s wait lets the 0.55 s fall into sleep finish, so the asleep figure measures only
        // steady sleep.
        QTest::qWait(1000);
        measure("asleep");
        // This file exists on Linux only. If it cannot be opened, the memory lines are skipped.
        // VmRSS is the resident size now and VmHWM its peak.
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("VmRSS") || line.startsWith("VmHWM"))
                    qInfo("%s", line.constData());
    }
};

QTEST_MAIN(TestPetViewRender)
#include "tst_pet_view_render.moc"
