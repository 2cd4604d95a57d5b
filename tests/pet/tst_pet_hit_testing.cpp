// Opaque-pixel hit testing, press routing, click counting and the drag
// threshold of the pet panel, plus the input region built from them.
#include "FakeScreenList.h"
#include "foundation/NotificationCenter.h"
#include "ManualClock.h"
#include "pet/DraggableHostingView.h"
#include "pet/PetAlphaMask.h"
#include "pet/PetAssets.h"
#include "pet/PetHitTestState.h"
#include "pet/PetPanel.h"
#include "pet/PetWindowGeometry.h"

#include <QPainter>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>

using namespace quorril;
using hushwend::test::FakeScreenList;

namespace {
// 246 x 246 px artwork, transparent but for one opaque square in the middle
// (px 103..142), so 1 px = 0.75 pt at size factor 1.
const QString artwork = QStringLiteral("test-square");
// Builds the 246 px artwork: transparent except a 40 px square of full alpha covering 103..142,
// painted by a temporary QPainter that finishes before the image is returned.
QImage squareArtwork()
{
    QImage image(246, 246, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(QRect(103, 103, 40, 40), QColor(0, 0, 0, 255));
    return image;
}
// The panel point of an artwork pixel centre (size 1, at rest).
QPointF pointOfPixel(qreal px, qreal py)
{
    // The character rect is taken at size 1 with breath 0. Each artwork pixel covers 0.75 pt and
    // +0.5 aims at the pixel's centre, so pixel 120 lands 90.375 pt right of the rect's left edge.
    const QRectF rect = petCharacterRect(PetWindowGeometry::panelSize, 1.0, 0);
    return {rect.x() + (px + 0.5) * 0.75, rect.y() + (py + 0.5) * 0.75};
}

// Names and user infos of observed notifications are appended together, so index i of each list
// belongs to the same post.
struct Posted {
    QStringList names;
    QList<QVariantMap> infos;
};
} // namespace

class TestPetHitTesting : public QObject {
    Q_OBJECT
    QQmlEngine *m_engine = nullptr;
    FakeScreenList *m_screens = nullptr;
    ManualClock *m_clock = nullptr;
    PetPanel *m_panel = nullptr;
    DraggableHostingView *m_hosting = nullptr;
    PetHitTestState *m_state = nullptr;
    Posted m_posted;
    quint64 m_time = 1000;

    // Presses at a panel-local point and passes the desktop point as the local point plus the
    // panel's top-left.
    void press(QPointF local)
    {
        m_time += 1000; // far apart: each press starts a new click sequence
        m_hosting->mouseDown(local, local + m_panel->frame().topLeft(), m_time);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The test artwork's mask is inserted directly, so hit tests on it read no file.
        PetAlphaMask::shared().insert(artwork, squareArtwork());
        // One observer is added for each of the five routed notifications, once for the whole
        // case; init clears m_posted, so each test sees only its own posts.
        for (const char *name : {"quorril.primaryClick", "quorril.dismissInteractionCard",
                                 "quorril.performInteractionCardAction", "quorril.dismissReminderBubble",
                                 "quorril.openReminderImage"}) {
            NotificationCenter::defaultCenter().addObserver(QLatin1String(name), this,
                                                               [this](const Notification &n) {
                                                                   m_posted.names.append(n.name);
                                                                   m_posted.infos.append(n.userInfo);
                                                               });
        }
    }

    void init()
    {
        m_engine = new QQmlEngine;
        // One 2000 × 1200 screen with no reserved areas, large enough to hold the panel frame set
        // below.
        m_screens = new FakeScreenList({{QStringLiteral("A"), QRectF(0, 0, 2000, 1200), QRectF(0, 0, 2000, 1200)}});
        // The breathing phase is 0 at whole multiples of 6.4 s after 2001-01-01.
        m_clock = new ManualClock(QDateTime::fromSecsSinceEpoch(978307200 + 64 * 1000000, Qt::UTC));
        // A 505 × 836 panel whose scale callback returns 1.0, matching the size used by
        // pointOfPixel.
        m_panel = new PetPanel(m_engine, *m_screens, [] { return 1.0; }, QSize(505, 836));
        // With the panel at (400, 300), desktop points are local points plus (400, 300).
        m_panel->setFrame(QRectF(400, 300, 505, 836));
        m_hosting = new DraggableHostingView(m_panel, *m_clock);
        m_state = new PetHitTestState(m_panel);
        // The hosting view reads overlays, the position lock and the scale from this state, and
        // reads the artwork name from the callback below.
        m_hosting->setHitTestState(m_state);
        m_hosting->setArtworkName([] { return artwork; });
        m_panel->setHostingView(m_hosting);
        m_posted = {};
    }
    // The panel is deleted first, because the panel and its hosting view were given the clock and
    // the screen list, which have to outlive them.
    void cleanup()
    {
        delete m_panel;
        delete m_clock;
        delete m_screens;
        delete m_engine;
    }

    // These are the defaults hit testing works from before anything is reported; the reminder
    // caption is the one flag that starts on.
    void freshStateHasNothingOpen()
    {
        PetHitTestState state;
        QVERIFY(!state.areQuickActionsVisible() && !state.isInteractionCardVisible() && !state.isReminderBubbleVisible());
        QVERIFY(state.quickActionsFrame().isNull() && state.interactionCardFrame().isNull()
                && state.reminderBubbleFrame().isNull());
        QVERIFY(state.interactionCardActionFrames().isEmpty());
        QVERIFY(state.isReminderCaptionExpanded());
        QVERIFY(!state.isPositionLocked());
        QCOMPARE(state.characterScale(), 1.0);
    }

    // Probes reach 4 and 8 px along each axis and diagonally: offsets of 0, 4 and 8 find the
    // pixel, 6 falls between probes and 9 is out of reach. The alpha has to exceed 20 of 255.
    void alphaProbes_data()
    {
        QTest::addColumn<int>("alpha");
        QTest::addColumn<QPoint>("offset"); // of the point from the one opaque pixel
        QTest::addColumn<bool>("opaque");
        QTest::newRow("on it") << 255 << QPoint(0, 0) << true;
        QTest::newRow("4 px left") << 255 << QPoint(-4, 0) << true;
        QTest::newRow("8 px reach") << 255 << QPoint(-8, 0) << true;
        QTest::newRow("8 px right and below") << 255 << QPoint(8, 8) << true;
        QTest::newRow("4 px above") << 255 << QPoint(0, -4) << true;
        QTest::newRow("between probes") << 255 << QPoint(-6, 0) << false;
        QTest::newRow("between probes, below") << 255 << QPoint(0, 6) << false;
        QTest::newRow("out of reach") << 255 << QPoint(-9, 0) << false;
        QTest::newRow("alpha 21 counts") << 21 << QPoint(0, 0) << true;
        QTest::newRow("alpha 20 (0.078) does not") << 20 << QPoint(0, 0) << false;
    }
    void alphaProbes()
    {
        QFETCH(int, alpha);
        QFETCH(QPoint, offset);
        QFETCH(bool, opaque);
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        image.setPixelColor(50, 50, QColor(0, 0, 0, alpha));
        // One at the edge: the probes stop at the image's border and find it from 5 px inside.
        image.setPixelColor(0, 0, QColor(0, 0, 0, alpha));
        PetAlphaMask::shared().insert(QStringLiteral("dot"), image);
        const QPoint at = QPoint(50, 50) + offset;
        // Coordinates are fractions of the image size, and +0.5 aims at the pixel's centre, so
        // offset (-4, 0) probes x = 46.5 / 100.
        QCOMPARE(PetAlphaMask::shared().isOpaque(QStringLiteral("dot"), (at.x() + 0.5) / 100, (at.y() + 0.5) / 100),
                 opaque);
        // Here only the edge pixel can be found, so this probe holds exactly when the alpha
        // exceeds 20.
        QCOMPARE(PetAlphaMask::shared().isOpaque(QStringLiteral("dot"), 5.5 / 100, 0.5 / 100), alpha > 20);
    }

    // Points the shared assets at a temporary folder holding the square artwork, and resets the
    // folder at the end.
    void aPrefetchedMaskIsTheMaskMadeOnDemand()
    {
        // Made on a worker from the decoded artwork, or here from the image: the same bits.
        QTemporaryDir folder;
        QVERIFY(squareArtwork().save(folder.filePath(QStringLiteral("test-prefetched.png"))));
        PetAssets::shared().setSearchFolder(folder.path());
        PetAlphaMask &mask = PetAlphaMask::shared();
        mask.prefetch(QStringLiteral("test-prefetched"));
        // A name with no file is prefetched as well, to show that a failed prefetch is not
        // remembered.
        mask.prefetch(QStringLiteral("test-never-drawn"));
        QCOMPARE(mask.bitmap(QStringLiteral("test-prefetched")), PetAlphaMask::bitmapOf(squareArtwork()));
        QCOMPARE(mask.bitmap(artwork), PetAlphaMask::bitmapOf(squareArtwork()));
        // Missing artwork has no mask, and is looked for again.
        QVERIFY(mask.bitmap(QStringLiteral("test-never-drawn")).isNull());
        // Once the file exists, the next lookup builds the mask, so the earlier miss was not
        // cached.
        QVERIFY(squareArtwork().save(folder.filePath(QStringLiteral("test-never-drawn.png"))));
        QVERIFY(!mask.bitmap(QStringLiteral("test-never-drawn")).isNull());
        PetAssets::shared().setSearchFolder(QString());
    }

    // A name with neither mask nor file reports opaque, even 1 % in from the corner.
    void missingArtworkCountsAsOpaque()
    {
        QVERIFY(PetAlphaMask::shared().isOpaque(QStringLiteral("no-such-artwork"), 0.01, 0.01));
    }

    // At phase 1, breathing grows the rect by 1.5 % in height and 0.55 % in width, while its
    // bottom stays 44 pt above the panel's bottom.
    void characterRectBreathes()
    {
        const QRectF rect = petCharacterRect(PetWindowGeometry::panelSize, 1.14, 1);
        QCOMPARE(qRound(rect.height() * 10), 2135); // 246 x 0.855 x 1.015
        QCOMPARE(qRound(rect.width() * 10), 2115);  // 246 x 0.855 x 1.0055
        QCOMPARE(rect.bottom(), 836 - 44.0);
    }

    void pressOnTransparentPixelGoesToTheView()
    {
        // Pixel (20, 20) is transparent: mouseDown returns false, so the event stays with the view
        // and no drag or click follows.
        QVERIFY(!m_hosting->mouseDown(pointOfPixel(20, 20), {}, 1));
        QVERIFY(!m_hosting->isDraggingCharacter());
        QVERIFY(m_posted.names.isEmpty());
    }

    // Presses at 5000 and 5200 fall in one sequence and count 1 then 2, while 9000 is far enough
    // away to restart at 1. The (2, -2) move stays under the drag threshold, so the first press
    // remains a click and the frame does not move.
    void clickCounting()
    {
        const QPointF p = pointOfPixel(120, 120);
        const QPointF global = p + m_panel->frame().topLeft();
        QVERIFY(m_hosting->mouseDown(p, global, 5000));
        QVERIFY(m_hosting->isDraggingCharacter());
        m_hosting->mouseDragged(global + QPointF(2, -2));
        m_hosting->mouseUp(global);
        QVERIFY(m_hosting->mouseDown(p, global, 5200));
        m_hosting->mouseUp(global);
        QVERIFY(m_hosting->mouseDown(p, global, 9000));
        m_hosting->mouseUp(global);
        QCOMPARE(m_posted.names, QStringList(3, QStringLiteral("quorril.primaryClick")));
        QCOMPARE(m_posted.infos.at(0).value(QStringLiteral("clickCount")).toInt(), 1);
        QCOMPARE(m_posted.infos.at(1).value(QStringLiteral("clickCount")).toInt(), 2);
        QCOMPARE(m_posted.infos.at(2).value(QStringLiteral("clickCount")).toInt(), 1);
        QCOMPARE(m_panel->frame().topLeft(), QPointF(400, 300));
    }

    // A 3 pt move on both axes still counts as a press, while 3.5 pt on one axis starts the drag.
    // The limit is therefore checked per axis, not against the 4.24 pt diagonal distance.
    void dragThreshold()
    {
        int started = 0, ended = 0;
        m_hosting->onCharacterDragStarted = [&] { ++started; };
        m_hosting->onCharacterDragEnded = [&] { ++ended; };
        const QPointF p = pointOfPixel(120, 120);
        const QPointF global = p + m_panel->frame().topLeft();
        press(p);
        m_hosting->mouseDragged(global + QPointF(3, 3)); // exactly 3: no drag
        QCOMPARE(started, 0);
        QCOMPARE(m_panel->frame().topLeft(), QPointF(400, 300));
        m_hosting->mouseDragged(global + QPointF(0, 3.5));
        QCOMPARE(started, 1);
        // The frame follows the pointer's travel, rounded: 300 + 3.5 gives 304.
        QCOMPARE(m_panel->frame().topLeft(), QPointF(400, 304)); // rounded to whole pixels
        m_hosting->mouseDragged(global + QPointF(40, 20));
        // Once a drag has started, it keeps following even inside the threshold: 400 + 1 = 401.
        m_hosting->mouseDragged(global + QPointF(1, 0)); // back near the start: still follows
        QCOMPARE(m_panel->frame().topLeft(), QPointF(401, 300));
        m_hosting->mouseUp(global);
        QCOMPARE(started, 1);
        QCOMPARE(ended, 1);
        // Releasing ends the drag and posts no click.
        QVERIFY(!m_posted.names.contains(QStringLiteral("quorril.primaryClick")));
        QVERIFY(!m_hosting->isDraggingCharacter());
    }

    // While the position is locked, a press never becomes a drag: the frame stays put and the
    // release posts one click, however far the pointer went.
    void lockedPositionTurnsDragIntoClick()
    {
        m_state->setPositionLocked(true);
        int started = 0;
        m_hosting->onCharacterDragStarted = [&] { ++started; };
        const QPointF p = pointOfPixel(120, 120);
        const QPointF global = p + m_panel->frame().topLeft();
        press(p);
        m_hosting->mouseDragged(global + QPointF(300, 200));
        m_hosting->mouseUp(global + QPointF(300, 200));
        QCOMPARE(started, 0);
        QCOMPARE(m_panel->frame().topLeft(), QPointF(400, 300));
        QCOMPARE(m_posted.names, QStringList{QStringLiteral("quorril.primaryClick")});
    }

    // The close button and the action frames are checked before the card body they lie in. A press
    // on the character outside the card dismisses the card instead of starting a drag.
    void cardRouting()
    {
        m_state->setInteractionCardVisible(true);
        m_state->setInteractionCardFrame(QRectF(100, 440, 300, 140));
        m_state->setInteractionCardCloseButtonFrame(QRectF(370, 445, 20, 20));
        m_state->setInteractionCardActionFrames({{QStringLiteral("aldricVenn.talk"), QRectF(110, 500, 80, 40)}});
        // (380, 455) falls inside the close button; (120, 510) falls inside the aldricVenn.talk
        // frame.
        press(QPointF(380, 455));
        press(QPointF(120, 510));
        QVERIFY(!m_hosting->mouseDown(QPointF(250, 470), {}, 1)); // card body: the card's own content
        press(pointOfPixel(120, 120)); // the character, outside the card: dismiss, no drag
        QVERIFY(!m_hosting->isDraggingCharacter());
        QCOMPARE(m_posted.names, (QStringList{QStringLiteral("quorril.dismissInteractionCard"),
                                              QStringLiteral("quorril.performInteractionCardAction"),
                                              QStringLiteral("quorril.dismissInteractionCard")}));
        QCOMPARE(m_posted.infos.at(1).value(QStringLiteral("interactionCardActionID")), QStringLiteral("aldricVenn.talk"));

        // Hiding the card forgets its frames in the same step.
        m_state->setInteractionCardVisible(false);
        QVERIFY(m_state->interactionCardFrame().isNull() && m_state->interactionCardActionFrames().isEmpty());
    }

    // With both the card and the bubble shown, presses go to the bubble and none of them dismisses
    // the card. Where frames overlap, close beats the caption toggle and the image button.
    void bubbleButtonsWin()
    {
        m_state->setInteractionCardVisible(true);
        m_state->setReminderBubbleVisible(true);
        m_state->setReminderBubbleFrame(QRectF(20, 10, 460, 580));
        m_state->setReminderCloseButtonFrame(QRectF(440, 15, 30, 30));
        m_state->setReminderCaptionToggleFrame(QRectF(430, 20, 40, 40)); // overlaps the close button
        m_state->setReminderImageButtonFrame(QRectF(25, 15, 450, 560));
        press(QPointF(450, 25)); // close wins over toggle and picture
        QVERIFY(!m_hosting->mouseDown(QPointF(465, 55), {}, 1)); // toggle: the view's own button
        press(QPointF(100, 300)); // picture
        // (22, 585) is inside the bubble but outside the image button, so the view keeps it.
        QVERIFY(!m_hosting->mouseDown(QPointF(22, 585), {}, 1)); // bubble body
        QCOMPARE(m_posted.names, (QStringList{QStringLiteral("quorril.dismissReminderBubble"),
                                              QStringLiteral("quorril.openReminderImage")}));
        m_state->clearReminderFrames();
        QVERIFY(m_state->reminderBubbleFrame().isNull() && m_state->reminderCloseButtonFrame().isNull()
                && m_state->reminderCaptionToggleFrame().isNull() && m_state->reminderImageButtonFrame().isNull());
    }

    // The region is the opaque square plus an 8 px reach: pixel 96 is 7 px from the square's edge
    // at 103 and is included, while pixel 90 is 13 px away and is not. The square's 30 pt plus 6
    // pt of reach on each side keeps the region under 60 pt wide.
    void inputRegionIsOpaquePixelsPlusOverlays()
    {
        QRegion region = m_panel->inputRegion();
        QVERIFY(region.contains(pointOfPixel(120, 120).toPoint()));
        QVERIFY(region.contains(pointOfPixel(96, 120).toPoint()));  // within the 8 px reach
        QVERIFY(!region.contains(pointOfPixel(90, 120).toPoint())); // beyond it
        QVERIFY(!region.contains(QPoint(250, 100)));
        QVERIFY(!region.contains(QPoint(252, 800)));
        QVERIFY(region.boundingRect().width() < 60);

        // The quick-action strip: its fallback place, then its reported frame.
        m_state->setAreQuickActionsVisible(true);
        region = m_panel->inputRegion();
        // Before a frame is reported, the strip takes a fallback area near the bottom centre (252
        // is half of 505); a reported frame then replaces it.
        QVERIFY(region.contains(QPoint(252, 836 - 30)));
        QVERIFY(region.contains(QPoint(252 - 115, 836 - 60)));
        m_state->setQuickActionsFrame(QRectF(50, 700, 100, 40));
        region = m_panel->inputRegion();
        QVERIFY(region.contains(QPoint(60, 710)));
        QVERIFY(!region.contains(QPoint(252 - 115, 836 - 60)));

        // An open card or bubble takes the whole panel.
        m_state->setInteractionCardVisible(true);
        // With the card or the bubble open, the region is the whole 505 × 836 panel.
        QCOMPARE(m_panel->inputRegion(), QRegion(0, 0, 505, 836));
        m_state->setInteractionCardVisible(false);
        m_state->setReminderBubbleVisible(true);
        QCOMPARE(m_panel->inputRegion(), QRegion(0, 0, 505, 836));
        m_state->setReminderBubbleVisible(false);
        m_state->setAreQuickActionsVisible(false);
        // Hiding the strip also drops its reported frame from the region.
        QVERIFY(!m_panel->inputRegion().contains(QPoint(60, 710)));

        // A bigger character takes a bigger region; ignoring takes none.
        const QRect normal = m_panel->inputRegion().boundingRect();
        m_state->setCharacterScale(1.14);
        // The scale comes from the hit-test state, so 1.14 widens the opaque area.
        QVERIFY(m_panel->inputRegion().boundingRect().width() > normal.width());
        m_panel->setIgnoresMouseEvents(true);
        // Ignoring mouse events empties the region, whatever is shown.
        QVERIFY(m_panel->inputRegion().isEmpty());
    }

    // shouldReceiveMouse takes desktop points and answers like the input region: yes on the opaque
    // square, no on a transparent corner or outside the panel, and yes anywhere inside once the
    // bubble is open.
    void shouldReceiveMouseAtDesktopPoints()
    {
        const QPointF origin = m_panel->frame().topLeft();
        QVERIFY(m_hosting->shouldReceiveMouse(origin + pointOfPixel(120, 120)));
        QVERIFY(!m_hosting->shouldReceiveMouse(origin + QPointF(10, 10)));
        QVERIFY(!m_hosting->shouldReceiveMouse(origin + QPointF(-10, 10))); // outside the panel
        m_state->setReminderBubbleVisible(true);
        QVERIFY(m_hosting->shouldReceiveMouse(origin + QPointF(10, 10)));
        // No state at all: no overlays, unlocked, size 1.
        m_hosting->setHitTestState(nullptr);
        // The corner point that the open bubble had accepted is refused again once the state is
        // gone.
        QVERIFY(!m_hosting->shouldReceiveMouse(origin + QPointF(10, 10)));
        QVERIFY(m_hosting->shouldReceiveMouse(origin + pointOfPixel(120, 120)));
    }
};

QTEST_MAIN(TestPetHitTesting)
#include "tst_pet_hit_testing.moc"
