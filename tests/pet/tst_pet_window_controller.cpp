// The pet window controller against a fake screen list, pointer and clock:
// per-device placement, drops that dock, the door's reveal and hide, size
// changes and screens going away while docked.
#include "FakeScreenList.h"
#include "ManualClock.h"
#include "foundation/Preferences.h"
#include "pet/DraggableHostingView.h"
#include "pet/PetAlphaMask.h"
#include "pet/PetAppearancePreferences.h"
#include "pet/PetHitTestState.h"
#include "pet/PetPanel.h"
#include "pet/PetWindowController.h"
#include "pet/PetWindowGeometry.h"
#include "pet/StoredPetPosition.h"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QSignalSpy>
#include <QTest>

using namespace quorril;
using namespace std::chrono_literals;
using hushwend::test::FakePointerSource;
using hushwend::test::FakeScreenList;
namespace G = PetWindowGeometry;

namespace {
ScreenInfo screenA() { return {QStringLiteral("A"), QRectF(0, 0, 1600, 1000), QRectF(0, 0, 1600, 1000)}; }
ScreenInfo screenB() { return {QStringLiteral("B"), QRectF(1600, 0, 1280, 1000), QRectF(1600, 0, 1280, 1000)}; }
const QString keyABC = QStringLiteral("quorril.windowPosition.v1.imei.ABC");
// A point well inside the character, in panel coordinates.
const QPointF onCharacter(252.5, 836 - 44 - 60);

struct Fixture {
    Preferences defaults{{}};
    FakeScreenList screens{{screenA(), screenB()}};
    FakePointerSource pointer;
    ManualClock clock;
    QQmlEngine engine;
    PetAppearancePreferences appearance{defaults};

    std::unique_ptr<PetWindowController> make()
    {
        PetWindowController::Environment env;
        env.screens = &screens;
        env.pointer = &pointer;
        env.clock = &clock;
        env.defaults = &defaults;
        env.appearance = &appearance;
        env.engine = &engine;
        return std::make_unique<PetWindowController>(env);
    }
};

// Presses on the character, drags it so the panel's origin moves by `by`, releases.
void drag(PetWindowController &c, QPointF by)
{
    const QPointF start = c.panel()->frame().topLeft() + onCharacter;
    DraggableHostingView *hosting = c.hostingView();
    QVERIFY(hosting->mouseDown(onCharacter, start, 1));
    hosting->mouseDragged(start + by / 2);
    hosting->mouseDragged(start + by);
    hosting->mouseUp(start + by);
}

std::optional<StoredPetPosition> stored(Preferences &defaults, const QString &key = keyABC)
{
    const auto data = defaults.dataValue(key);
    return data ? StoredPetPosition::fromJson(*data) : std::nullopt;
}

QPointF doorCentre(PetWindowController &c) { return c.edgeIndicatorPanel()->frame().center(); }
} // namespace

class TestPetWindowController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every step of a drag moves the panel; only its end stores the place.
    void aDragSavesOnceWhenItEnds()
    {
        Fixture f;
        auto c = f.make();
        c->selectDeviceIMEI(QStringLiteral("ABC"));
        QSignalSpy sets(&f.defaults, &Preferences::valueChanged);
        const QPointF start = c->panel()->frame().topLeft() + onCharacter;
        QVERIFY(c->hostingView()->mouseDown(onCharacter, start, 1));
        for (int step = 1; step <= 30; ++step)
            c->hostingView()->mouseDragged(start + QPointF(-4 * step, -2 * step));
        QCOMPARE(sets.count(), 0);
        c->hostingView()->mouseUp(start + QPointF(-120, -60));
        QCOMPARE(sets.count(), 1);
        QCOMPARE(sets.at(0).at(0).toString(), keyABC);
        const auto range = G::placementRange(screenA().visibleFrame, G::panelSize, 1.0);
        QCOMPARE(stored(f.defaults)->relativeX, (c->panel()->frame().x() - range.xMin) / (range.xMax - range.xMin));
    }

    // The pet view learns which part of the panel its screen shows.
    void screenAreaFollowsThePanel()
    {
        Fixture f;
        auto c = f.make();
        QCOMPARE(c->hitTestState()->screenArea(), QRectF(QPointF(), G::panelSize)); // the corner shows it all
        c->panel()->setPetOrigin({5000, 0}); // as far right as the placement allows
        const QRectF frame = c->panel()->frame();
        QVERIFY(frame.right() > 1600);
        QCOMPARE(c->hitTestState()->screenArea(), QRectF(0, 0, 1600 - frame.x(), 1000 - frame.y()).intersected(
                                                       QRectF(QPointF(), G::panelSize)));
    }

    void perDevicePlacement()
    {
        Fixture f;
        auto c = f.make();
        const QPointF corner(1600 - 505 - 24, 1000 - 24 - 836);
        QCOMPARE(c->panel()->frame(), QRectF(corner, G::panelSize));
        drag(*c, {-300, -50});
        QCOMPARE(c->panel()->frame().topLeft(), corner + QPointF(-300, -50));
        QVERIFY(f.defaults.filePath().isEmpty());
        QVERIFY(!stored(f.defaults, QStringLiteral("quorril.windowPosition.v1.imei.")));

        // A known device brings back its place; an unknown one the default corner.
        f.defaults.setData(keyABC, StoredPetPosition{QStringLiteral("B"), 0.5, 0.0, std::nullopt}.toJson());
        c->selectDeviceIMEI(QStringLiteral(" ABC "));
        const auto range = G::placementRange(screenB().visibleFrame, G::panelSize, 1.0);
        QCOMPARE(c->panel()->frame().topLeft(), QPointF(qRound((range.xMin + range.xMax) / 2), range.yMax));
        QVERIFY(stored(f.defaults)->screenIdentifier == QStringLiteral("B")); // restoring saved nothing new

        drag(*c, {-100, -100}); // dragging saves under the device's key
        QCOMPARE(stored(f.defaults)->relativeY, 100 / (range.yMax - range.yMin));

        const QRectF beforeReselect = c->panel()->frame();
        c->panel()->setFrame(beforeReselect.translated(5, 0));
        c->selectDeviceIMEI(QStringLiteral("ABC\n")); // the same identity: nothing moves
        QCOMPARE(c->panel()->frame(), beforeReselect.translated(5, 0));

        c->selectDeviceIMEI(QStringLiteral("XYZ"));
        QCOMPARE(c->panel()->frame(), QRectF(corner, G::panelSize));

        // Restart: the stored place comes back.
        c->selectDeviceIMEI(QStringLiteral("ABC"));
        const QRectF saved = c->panel()->frame();
        c.reset();
        auto again = f.make();
        again->selectDeviceIMEI(QStringLiteral("ABC"));
        QCOMPARE(again->panel()->frame(), saved);
    }

    void appearanceReachesHitTestState()
    {
        Fixture f;
        f.defaults.setDouble(QStringLiteral("quorril.characterScale.imei.ABC"), 1.14);
        f.defaults.setBool(QStringLiteral("quorril.positionLocked.imei.ABC"), true);
        auto c = f.make();
        c->selectDeviceIMEI(QStringLiteral("ABC"));
        QCOMPARE(c->hitTestState()->characterScale(), 1.14);
        QVERIFY(c->hitTestState()->isPositionLocked());
        const QRectF before = c->panel()->frame();
        drag(*c, {-300, 0}); // locked: a click, no move
        QCOMPARE(c->panel()->frame(), before);
    }

    void dropAtEdgeDocksAndTheDoorReveals()
    {
        Fixture f;
        auto c = f.make();
        c->selectDeviceIMEI(QStringLiteral("ABC"));
        c->show();
        QVERIFY(!c->isMouseRoutingActive()); // no pointer polling while undocked
        const qreal xMin = G::placementRange(screenA().visibleFrame, G::panelSize, 1).xMin;
        drag(*c, {xMin - c->panel()->frame().x() + 10, -200}); // footprint 10 pt from the left edge
        QVERIFY(c->dockedEdge() == PetScreenEdge::left);
        QVERIFY(c->isMouseRoutingActive());
        QVERIFY(c->panel()->inputRegion().isEmpty());
        const QRectF revealed = *c->dockedVisibleFrame();
        QCOMPARE(revealed.x(), xMin);
        QVERIFY(stored(f.defaults)->dockedEdge == PetScreenEdge::left);

        f.pointer.point = doorCentre(*c); // the pointer rests on the door after the drop
        f.clock.advance(400ms);
        QCOMPARE(c->panel()->frame().x(), -505.0 - 8); // slid out beyond the screen
        QVERIFY(c->edgeIndicatorPanel()->isVisible());
        QCOMPARE(c->edgeIndicatorPanel()->frame().x(), 0.0);
        QVERIFY(!c->isDockedPetRevealed()); // not until the pointer left the door once

        f.pointer.point = QPointF(800, 500);
        f.clock.advance(50ms);
        f.pointer.point = doorCentre(*c);
        f.clock.advance(400ms);
        QVERIFY(c->isDockedPetRevealed());
        QCOMPARE(c->panel()->frame().x(), qRound(xMin));
        QVERIFY(!c->panel()->inputRegion().isEmpty());

        // Back on the character within 0.52 s keeps it in; away longer hides it.
        f.pointer.point = QPointF(800, 500);
        f.clock.advance(400ms);
        f.pointer.point = c->panel()->frame().topLeft() + onCharacter;
        f.clock.advance(400ms);
        QVERIFY(c->isDockedPetRevealed());
        f.pointer.point = QPointF(800, 500);
        f.clock.advance(500ms);
        QVERIFY(c->isDockedPetRevealed());
        f.clock.advance(100ms);
        QVERIFY(!c->isDockedPetRevealed());
        f.clock.advance(400ms);
        QCOMPARE(c->panel()->frame().x(), -513.0);
        // The animated slides saved nothing but the revealed frame.
        QCOMPARE(stored(f.defaults)->relativeX, 0.0);

        // Dragging the revealed pet away undocks it.
        f.pointer.point = doorCentre(*c);
        f.clock.advance(400ms);
        QVERIFY(c->isDockedPetRevealed());
        drag(*c, {400, 0});
        QVERIFY(!c->dockedEdge());
        QVERIFY(!c->isMouseRoutingActive());
        QVERIFY(!c->edgeIndicatorPanel()->isVisible());
        QVERIFY(!stored(f.defaults)->dockedEdge);
    }

    void neighbouringScreenRefusesDocking()
    {
        Fixture f;
        auto c = f.make();
        c->selectDeviceIMEI(QStringLiteral("ABC"));
        // Drop with the footprint just inside A's right edge, which borders B.
        const qreal xMax = G::placementRange(screenA().visibleFrame, G::panelSize, 1).xMax;
        drag(*c, {xMax - c->panel()->frame().x() - 5, 0});
        QVERIFY(!c->dockedEdge());
        QVERIFY(stored(f.defaults) && !stored(f.defaults)->dockedEdge);
    }

    void restoredDockRevealsAtOnce()
    {
        Fixture f;
        f.defaults.setData(keyABC, StoredPetPosition{QStringLiteral("B"), 1.0, 0.2, PetScreenEdge::right}.toJson());
        auto c = f.make();
        c->selectDeviceIMEI(QStringLiteral("ABC"));
        c->show();
        QVERIFY(c->dockedEdge() == PetScreenEdge::right);
        QCOMPARE(c->panel()->frame().x(), 2880.0 + 8); // hidden without animation
        f.pointer.point = doorCentre(*c);
        f.clock.advance(20ms);
        QVERIFY(c->isDockedPetRevealed());

        // hide() keeps the revealed frame and edge; show() brings both panels back.
        c->hide();
        QVERIFY(!c->panel()->isVisible() && !c->edgeIndicatorPanel()->isVisible());
        QVERIFY(stored(f.defaults)->dockedEdge == PetScreenEdge::right);
        QCOMPARE(stored(f.defaults)->relativeX, 1.0);
        c->show();
        QVERIFY(c->panel()->isVisible() && c->edgeIndicatorPanel()->isVisible());
    }

    void presentationDisabledRevealsNothing()
    {
        Fixture f;
        f.defaults.setData(keyABC, StoredPetPosition{QStringLiteral("B"), 1.0, 0.2, PetScreenEdge::right}.toJson());
        auto c = f.make();
        c->selectDeviceIMEI(QStringLiteral("ABC"));
        f.pointer.point = doorCentre(*c);
        f.clock.advance(100ms);
        QVERIFY(!c->isDockedPetRevealed());
    }

    void sizeChangeWhileDocked()
    {
        Fixture f;
        f.defaults.setData(keyABC, StoredPetPosition{QStringLiteral("B"), 1.0, 0.2, PetScreenEdge::right}.toJson());
        auto c = f.make();
        c->selectDeviceIMEI(QStringLiteral("ABC"));
        c->show();
        const QRectF door = c->edgeIndicatorPanel()->frame();
        c->hitTestState()->setCharacterScale(1.14);
        f.appearance.setCharacterScale(1.14);
        f.clock.advance(20ms);
        QCOMPARE(c->dockedVisibleFrame()->x(), G::revealedX(PetScreenEdge::right, screenB().visibleFrame, 505, 1.14));
        QVERIFY(c->edgeIndicatorPanel()->frame().height() > door.height());
        QCOMPARE(c->panel()->frame().x(), 2888.0); // still hidden, moved without animation
    }

    void screenRemovedWhileDocked()
    {
        Fixture f;
        f.defaults.setData(keyABC, StoredPetPosition{QStringLiteral("B"), 1.0, 0.9, PetScreenEdge::right}.toJson());
        auto c = f.make();
        c->selectDeviceIMEI(QStringLiteral("ABC"));
        c->show();
        QVERIFY(c->dockedEdge() == PetScreenEdge::right);

        // B goes away: nothing overlaps it, so the first screen takes the pet,
        // docked and hidden at the same edge.
        f.screens.setScreens({screenA()});
        QVERIFY(c->dockedEdge() == PetScreenEdge::right);
        QCOMPARE(c->panel()->frame().x(), 1600.0 + 8);
        QCOMPARE(c->dockedVisibleFrame()->x(), G::revealedX(PetScreenEdge::right, screenA().visibleFrame, 505, 1));
        QCOMPARE(stored(f.defaults)->screenIdentifier, QStringLiteral("A"));
        f.pointer.point = doorCentre(*c);
        f.clock.advance(400ms);
        QVERIFY(c->isDockedPetRevealed()); // on screen, not lost beyond the old edge
        QVERIFY(screenA().visibleFrame.intersects(c->panel()->frame()));

        // A screen whose right edge continues into another display: undocked,
        // pulled onto a screen, plain position saved.
        const ScreenInfo wide{QStringLiteral("W"), QRectF(1000, 0, 600, 1000), QRectF(1000, 0, 600, 1000)};
        const ScreenInfo beyond{QStringLiteral("V"), QRectF(1600, 0, 800, 1000), QRectF(1600, 0, 800, 1000)};
        f.screens.setScreens({wide, beyond});
        QVERIFY(!c->dockedEdge());
        QVERIFY(!c->isMouseRoutingActive());
        QVERIFY(!stored(f.defaults)->dockedEdge);
        const QRectF frame = c->panel()->frame();
        const QRectF onScreen = G::constrainedFrame(frame, G::screenContainingMostOf(f.screens.screens(), frame), 1.0);
        QVERIFY(qAbs(onScreen.x() - frame.x()) < 1 && qAbs(onScreen.y() - frame.y()) < 1); // whole pixels

        // With no screens at all nothing breaks and nothing is saved.
        const QByteArray before = *f.defaults.dataValue(keyABC);
        f.screens.setScreens({});
        c->moveToDefaultPosition();
        QCOMPARE(*f.defaults.dataValue(keyABC), before);
    }
};

Q_IMPORT_QML_PLUGIN(Quorril_PetPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_L10nPlugin)
QTEST_MAIN(TestPetWindowController)
#include "tst_pet_window_controller.moc"
