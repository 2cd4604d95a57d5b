// Placement, clamping and docking formulas with the numbers users rely on.
// Frames below are written bottom-left-origin where the numbers are easier to
// recognise that way and turned into Qt geometry by the screen adapter.
#include "FakeScreenList.h"
#include "pet/PetWindowGeometry.h"
#include "platform/x11/ScreenAdapter.h"

#include <QTest>

using namespace quorril;
namespace G = PetWindowGeometry;

namespace {
// Height of the laptop desktop, used to flip frames between the bottom-left origin of the expected
// numbers and Qt's top-left geometry.
constexpr qreal desktopHeight = 875;
// qt() turns a bottom-left-origin frame into Qt geometry and design() turns a result back, so each
// check can use bottom-left numbers.
QRectF qt(QRectF bottomLeftOrigin) { return ScreenAdapter::fromBottomLeftOrigin(bottomLeftOrigin, desktopHeight); }
QRectF design(QRectF topLeftOrigin) { return ScreenAdapter::toBottomLeftOrigin(topLeftOrigin, desktopHeight); }
// Screen name, full frame and visible frame; here both frames cover the same 1440 × 875 area.
ScreenInfo laptop() { return {QStringLiteral("eDP-1"), QRectF(0, 0, 1440, 875), QRectF(0, 0, 1440, 875)}; }
const QSizeF panel = G::panelSize;
} // namespace

class TestPetGeometry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void footprintAtNormalSize()
    {
        // At size 1 the footprint is 185.51 × 235.27 pt. Side slack is half of the remaining
        // width, (505 - 185.51) / 2 = 159.74. Top slack is all of the remaining height, 836 -
        // 235.27 = 600.73.
        QCOMPARE(qRound(G::footprintWidth(1) * 100), 18551);
        QCOMPARE(qRound(G::footprintHeight(1) * 100), 23527);
        QCOMPARE(qRound(G::sideSlack(505, 1) * 100), 15974);
        QCOMPARE(qRound(G::topSlack(836, 1) * 100), 60073);
    }

    void constrainedFrame_data()
    {
        QTest::addColumn<QPointF>("requested"); // bottom-left origin
        QTest::addColumn<QPointF>("expected");
        // Clamped on the left, the footprint starts 4 pt inside the screen (-159.74 + 4 =
        // -155.74), and the bottom is held at 0.
        QTest::newRow("below and left of the screen") << QPointF(-500, -100) << QPointF(-155.74, 0);
        // The footprint's top (bottom + 235.27) meets the visible top.
        QTest::newRow("far above") << QPointF(300, 5000) << QPointF(300, 875 - 836 + 600.73);
        // On the right the footprint's right edge stops 4 pt inside: 1090.74 + 159.74 + 185.51 ≈
        // 1436.
        QTest::newRow("far right") << QPointF(5000, 10) << QPointF(1440 - 505 + 159.74 - 4, 10);
        QTest::newRow("inside stays") << QPointF(200, 10) << QPointF(200, 10);
    }
    void constrainedFrame()
    {
        QFETCH(QPointF, requested);
        QFETCH(QPointF, expected);
        const QRectF result = design(G::constrainedFrame(qt(QRectF(requested, panel)), laptop(), 1.0));
        QCOMPARE(qRound(result.x() * 100), qRound(expected.x() * 100));
        QCOMPARE(qRound(result.y() * 100), qRound(expected.y() * 100));
        // Clamping moves only the origin; the size stays the panel size.
        QCOMPARE(result.size(), panel);
    }

    // On a 100 pt screen the footprint cannot fit, so the range is inverted, and the result
    // resolves toward xMax on x and yMin on y.
    void tooSmallScreenLetsRightAndTopBoundsWin()
    {
        const ScreenInfo tiny{QStringLiteral("tiny"), QRectF(0, 0, 100, 100), QRectF(0, 0, 100, 100)};
        const auto range = G::placementRange(tiny.visibleFrame, panel, 1.0);
        const QRectF result = G::constrainedFrame(QRectF(QPointF(900, 900), panel), tiny, 1.0);
        QVERIFY(range.xMax < range.xMin);
        QCOMPARE(result.x(), range.xMax);
        QCOMPARE(result.y(), range.yMin); // the footprint's top stays on the screen
    }

    void screenContainingMostOf()
    {
        const ScreenInfo left{QStringLiteral("A"), QRectF(0, 0, 1000, 800), QRectF(0, 0, 1000, 800)};
        const ScreenInfo right{QStringLiteral("B"), QRectF(1000, 0, 1000, 800), QRectF(1000, 0, 1000, 800)};
        // The screen holding more of the frame wins: 100 pt on A against 200 on B gives B. Equal
        // shares (150 each, then 100 each) and a frame off every screen give A, the first in the
        // list; an empty list gives no screen.
        QCOMPARE(G::screenContainingMostOf({left, right}, QRectF(900, 0, 300, 100))->identifier, QStringLiteral("B"));
        QCOMPARE(G::screenContainingMostOf({left, right}, QRectF(850, 0, 300, 100))->identifier, QStringLiteral("A"));
        QCOMPARE(G::screenContainingMostOf({left, right}, QRectF(900, 0, 200, 100))->identifier, QStringLiteral("A"));
        QCOMPARE(G::screenContainingMostOf({left, right}, QRectF(5000, 5000, 10, 10))->identifier, QStringLiteral("A"));
        QVERIFY(!G::screenContainingMostOf({}, QRectF(0, 0, 10, 10)));
    }

    void defaultOriginIsBottomRight()
    {
        // The visible frame loses 30 pt at the top but still ends at 1000, so the whole panel sits
        // 24 pt in from the right and bottom: x = 1071, y = 140. With no screen the origin is (0,
        // 0).
        const ScreenInfo main{QStringLiteral("M"), QRectF(0, 0, 1600, 1000), QRectF(0, 30, 1600, 970)};
        QCOMPARE(G::defaultOrigin(main, {main}, panel, 24), QPointF(1600 - 505 - 24, 1000 - 24 - 836));
        QCOMPARE(G::defaultOrigin(std::nullopt, {}, panel, 24), QPointF(0, 0));
    }

    void edgeDockCandidate_data()
    {
        // Docking is offered within 22 pt of the left edge, whether inside or beyond it; 23 pt is
        // too far.
        QTest::addColumn<qreal>("footprintLeft"); // distance of the footprint's left edge from the visible left
        QTest::addColumn<int>("expected");        // -1 none, 0 left, 1 right
        QTest::newRow("22 inside") << 22.0 << 0;
        QTest::newRow("22 beyond") << -22.0 << 0;
        QTest::newRow("23 inside") << 23.0 << -1;
        QTest::newRow("23 beyond") << -23.0 << -1;
    }
    void edgeDockCandidate()
    {
        QFETCH(qreal, footprintLeft);
        QFETCH(int, expected);
        const QRectF visible(0, 0, 1440, 875);
        // The frame is centred on the footprint's middle, so the footprint's left edge lands
        // exactly footprintLeft from the visible left.
        const qreal half = G::footprintWidth(1) / 2; // 92.76
        const qreal midX = footprintLeft + half;
        const QRectF frame(midX - 505 / 2.0, 0, 505, 836);
        const auto edge = G::edgeDockCandidate(frame, visible, 1.0);
        QCOMPARE(edge ? int(*edge) : -1, expected);
    }

    void equalDistancesChooseLeft()
    {
        // The visible area is 10 pt wider than the footprint, so a centred frame is 5 pt from both
        // edges and the tie goes to the left.
        const QRectF visible(0, 0, G::footprintWidth(1) + 10, 875);
        const QRectF frame(visible.center().x() - 252.5, 0, 505, 836);
        QVERIFY(G::edgeDockCandidate(frame, visible, 1.0) == PetScreenEdge::left);
    }

    void dockedLayout()
    {
        const ScreenInfo s = laptop();
        // The revealed right-docked frame keeps the same 4 pt inset as clamping: 1440 - 505 +
        // 159.74 - 4.
        const QRectF revealed(G::revealedX(PetScreenEdge::right, s.visibleFrame, 505, 1), 20, 505, 836);
        QCOMPARE(revealed.x(), 1440 - 505 + G::sideSlack(505, 1) - 4);
        // Hidden: 8 pt beyond the full frame.
        QCOMPARE(G::hiddenOrigin(PetScreenEdge::right, s.frame, revealed), QPointF(1448, 20));
        // Docked left, the panel's right edge ends 8 pt beyond the screen's left edge (-513 + 505
        // = -8), and y keeps the revealed 20.
        QCOMPARE(G::hiddenOrigin(PetScreenEdge::left, s.frame, revealed), QPointF(-513, 20));
        // The door: 11 pt wide, as tall as the character, bottom level with the artwork.
        const QRectF door = G::indicatorFrame(PetScreenEdge::right, s.visibleFrame, revealed, 1.14);
        QCOMPARE(door.width(), 11.0);
        QCOMPARE(door.x(), 1440 - 11.0);
        // At size 1.14 the door is 184.5 × 1.14 = 210.33 pt tall.
        QCOMPARE(qRound(door.height() * 100), 21033);
        // The door's bottom is 44 pt above the panel's bottom, where the artwork stands.
        QCOMPARE(door.bottom(), revealed.bottom() - 44);
        // Held 8 pt inside the visible frame.
        const QRectF low(0, 400, 505, 836);
        // low reaches down to 1236 and high up to -800, both past the 875 pt visible frame.
        QCOMPARE(G::indicatorFrame(PetScreenEdge::left, s.visibleFrame, low, 1).bottom(), 875 - 8.0);
        const QRectF high(0, -800, 505, 836);
        QCOMPARE(G::indicatorFrame(PetScreenEdge::left, s.visibleFrame, high, 1).top(), 8.0);
    }

    void neighbouringScreenRefusesDocking()
    {
        const ScreenInfo a{QStringLiteral("A"), QRectF(0, 0, 1440, 875), QRectF(0, 0, 1440, 875)};
        const ScreenInfo b{QStringLiteral("B"), QRectF(1440, 0, 1000, 600), QRectF(1440, 0, 1000, 600)};
        const QRectF atCharacterHeight(1000, -300, 505, 836); // middle of the character at y ~ 400
        // B adjoins A's right edge over y 0 to 600, and the character's middle near 400 lies
        // beside it, so right docking is refused while left docking is allowed.
        QVERIFY(!G::canDock(PetScreenEdge::right, a, {a, b}, atCharacterHeight, 1));
        QVERIFY(G::canDock(PetScreenEdge::left, a, {a, b}, atCharacterHeight, 1));
        const QRectF belowNeighbour(1000, 0, 505, 836); // middle at ~ 700, below B's bottom
        // A middle near 700 lies below B's bottom at 600, so the right edge is free; with A as the
        // only screen, the right edge is free as well.
        QVERIFY(G::canDock(PetScreenEdge::right, a, {a, b}, belowNeighbour, 1));
        QVERIFY(G::canDock(PetScreenEdge::right, a, {a}, atCharacterHeight, 1));
    }
};

QTEST_GUILESS_MAIN(TestPetGeometry)
#include "tst_pet_geometry.moc"
