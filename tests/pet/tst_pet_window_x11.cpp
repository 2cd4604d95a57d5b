// The pet panel on a real X server with a compositing manager: clicks fall
// through everywhere but on the character, the character can be clicked and
// dragged, its place survives a restart, and it docks at a screen edge.
// The pointer is driven with xdotool; receiving windows assert the clicks.
#include "FakeScreenList.h"
#include "XdoTool.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Clock.h"
#include "foundation/Preferences.h"
#include "pet/PetAppearancePreferences.h"
#include "pet/PetHitTestState.h"
#include "pet/PetPanel.h"
#include "pet/PetWindowController.h"
#include "pet/PetWindowGeometry.h"
#include "pet/StoredPetPosition.h"
#include "platform/x11/PointerSource.h"
#include "platform/x11/ScreenAdapter.h"
#include "platform/x11/X11Window.h"
#include "reminders/DailyAlmanacReminderDeliveryCenter.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>

using namespace quorril;
using hushwend::test::xdoPoint;
using hushwend::test::xdotool;
namespace G = PetWindowGeometry;

namespace {
// A point on the character in panel coordinates; adding the panel's top-left gives the global
// point handed to xdotool.
const QPointF onCharacter(252, 836 - 44 - 60);
// A panel point with no character pixels, where a click is expected to pass through to the
// backdrop.
const QPointF transparentSpot(120, 200);
// The key under which the controller stores the position once makeController selects the device
// "WIN".
const QString key = QStringLiteral("quorril.windowPosition.v1.imei.WIN");

// Counts the events of one type that reach an object, before it handles them.
class EventCounter final : public QObject {
public:
    EventCounter(QObject *watched, QEvent::Type type)
        : m_type(type)
    {
        // The filter is installed at construction, so only events from this point on are counted.
        watched->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++count;
        // Returning false lets every event, counted or not, go on to the watched object.
        return false;
    }

private:
    QEvent::Type m_type;
};

// A plain window under the pet that records where it was pressed.
class Backdrop final : public QRasterWindow {
public:
    // Global positions, rounded to whole pixels, of each press that fell through the pet to this
    // window; init clears them before each test.
    QList<QPoint> presses;

protected:
    // Nothing is painted; the window only has to lie beneath the pet to catch presses.
    void paintEvent(QPaintEvent *) override {}
    void mousePressEvent(QMouseEvent *event) override { presses.append(event->globalPosition().toPoint()); }
};
} // namespace

// Runs against the real X server with the system pointer and clock. One set of preferences, one
// backdrop and one QML engine are shared by all tests, so a place saved by one controller is seen
// by the next one made.
class TestPetWindowX11 : public QObject {
    Q_OBJECT
    Preferences m_defaults{{}};
    // Appearance reads from the same preferences the controller stores positions in.
    PetAppearancePreferences m_appearance{m_defaults};
    ScreenAdapter m_screens;
    QQmlEngine m_engine;
    Backdrop m_backdrop;
    // Counts of quorril.primaryClick and quorril.dismissInteractionCard notifications, reset by
    // init.
    int m_primaryClicks = 0;
    int m_dismissals = 0;

    // Builds a controller already bound to the device "WIN" and shown, so each test starts from
    // that device's stored place or the default corner.
    std::unique_ptr<PetWindowController> makeController()
    {
        PetWindowController::Environment env;
        env.screens = &m_screens;
        env.pointer = &PointerSource::system();
        env.clock = &Clock::system();
        env.defaults = &m_defaults;
        env.appearance = &m_appearance;
        env.engine = &m_engine;
        auto controller = std::make_unique<PetWindowController>(env);
        // Selecting the device before show() makes the panel appear at the place stored for its
        // key.
        controller->selectDeviceIMEI(QStringLiteral("WIN"));
        controller->show();
        return controller;
    }

    void click(QPointF global)
    {
        // A single xdotool call moves and then clicks, so button 1 is pressed only once the
        // pointer is on the target; the test fails if the helper returns false.
        QVERIFY(xdotool(QStringLiteral("mousemove ") + xdoPoint(global) + QStringLiteral(" click 1")));
    }
    template <typename Predicate>
    static QQuickItem *findItem(QQuickView *view, Predicate matches)
    {
        // Searches every QQuickItem below the view's root object in findChildren order and returns
        // the first match or nullptr; the root item itself is never tested.
        const QList<QQuickItem *> items = view->rootObject()->findChildren<QQuickItem *>();
        const auto found = std::find_if(items.begin(), items.end(), matches);
        return found == items.end() ? nullptr : *found;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Skips the whole test case unless it runs on xcb with a compositing manager and a working
        // xdotool, since the click-through panel needs both.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
        if (!X11Window::isCompositing())
            QSKIP("needs a compositing manager");
        if (!xdotool(QStringLiteral("getmouselocation")))
            QSKIP("needs xdotool");
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        m_backdrop.setFlags(Qt::FramelessWindowHint);
        // Leaves the bottom 60 pixels uncovered, so a click there lands on the root window; the
        // last step of clicksFallThroughButNotOnTheCharacter relies on this.
        m_backdrop.setGeometry(screen.adjusted(0, 0, 0, -60)); // the bottom strip is bare root window
        m_backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_backdrop));
        // These observers stay for the whole run and only count; init resets the counts.
        NotificationCenter::defaultCenter().addObserver(QStringLiteral("quorril.primaryClick"), this,
                                                           [this](const Notification &) { ++m_primaryClicks; });
        NotificationCenter::defaultCenter().addObserver(QStringLiteral("quorril.dismissInteractionCard"), this,
                                                           [this](const Notification &) { ++m_dismissals; });
    }

    void init()
    {
        m_backdrop.presses.clear();
        m_primaryClicks = 0;
        m_dismissals = 0;
    }

    void clicksFallThroughButNotOnTheCharacter()
    {
        auto pet = makeController();
        QVERIFY(QTest::qWaitForWindowExposed(pet->panel()));
        const QPointF origin = pet->panel()->frame().topLeft();

        click(origin + transparentSpot);
        QTRY_COMPARE(m_backdrop.presses.size(), 1);
        // The press lands at the same global point, so the panel passed the click through without
        // any offset.
        QCOMPARE(m_backdrop.presses.first(), (origin + transparentSpot).toPoint());

        click(origin + onCharacter);
        QTRY_COMPARE(m_primaryClicks, 1);
        // Waits so that a late fall-through press would show up before the backdrop count is
        // checked.
        QTest::qWait(400);
        QCOMPARE(m_backdrop.presses.size(), 1);
        // The pet view answers a single click with its card: close it again.
        NotificationCenter::defaultCenter().post(QStringLiteral("quorril.dismissInteractionCard"));
        // The test clears the card flag itself, because the hit-test state decides whether the
        // whole panel takes input.
        pet->hitTestState()->setInteractionCardVisible(false);
        m_dismissals = 0;

        // From the character straight to a transparent pixel and click, in one go.
        QVERIFY(xdotool(QStringLiteral("mousemove ") + xdoPoint(origin + onCharacter)));
        // Checks that a click still falls through right after the pointer leaves the character,
        // and that it raises no second primary click.
        click(origin + QPointF(400, 650));
        QTRY_COMPARE(m_backdrop.presses.size(), 2);
        QCOMPARE(m_primaryClicks, 1);

        // An open card makes the whole panel take clicks: a press beside it dismisses it.
        pet->hitTestState()->setInteractionCardVisible(true);
        click(origin + transparentSpot);
        QTRY_COMPARE(m_dismissals, 1);
        // Gives a stray fall-through press time to arrive before checking that none did.
        QTest::qWait(100);
        QCOMPARE(m_backdrop.presses.size(), 2);
        pet->hitTestState()->setInteractionCardVisible(false);

        // A press in no window of ours (the bare root) still dismisses the card.
        m_dismissals = 0;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        click(QPointF(10, screen.bottom() - 20));
        QTRY_COMPARE(m_dismissals, 1);
    }

    void hoverOverTheCharacterOpensTheStrip()
    {
        auto pet = makeController();
        QVERIFY(QTest::qWaitForWindowExposed(pet->panel()));
        const QPointF origin = pet->panel()->frame().topLeft();
        QVERIFY(xdotool(QStringLiteral("mousemove ") + xdoPoint(origin + transparentSpot)));
        QTest::qWait(100);
        // Hovering a transparent pixel must not open the quick actions.
        QVERIFY(!pet->hitTestState()->areQuickActionsVisible());
        QVERIFY(xdotool(QStringLiteral("mousemove ") + xdoPoint(origin + onCharacter)));
        QTRY_VERIFY(pet->hitTestState()->areQuickActionsVisible());
        // The strip joins the input region once it reports where it is drawn.
        QTRY_VERIFY(!pet->hitTestState()->quickActionsFrame().isNull());
        QTRY_VERIFY(pet->panel()->inputRegion().contains(
            pet->hitTestState()->quickActionsFrame().center().toPoint()));
        // Parks the pointer away from the panel so the next test does not start with a hover.
        QVERIFY(xdotool(QStringLiteral("mousemove 800 400")));
    }

    // With two reminders due, one click on the bubble's close button closes
    // the one shown, and the next takes its place.
    void closingTheBubbleShowsTheNextReminder()
    {
        auto pet = makeController();
        QVERIFY(QTest::qWaitForWindowExposed(pet->panel()));
        // The delivery center is shared by the whole process, so the test empties its queue at the
        // end.
        DailyAlmanacReminderDeliveryCenter &deliveries = DailyAlmanacReminderDeliveryCenter::shared();
        const QDateTime due = QDateTime::currentDateTimeUtc();
        const DailyAlmanacReminderDelivery first{QUuid::createUuid(), due, QStringLiteral("Quiet study today."), {},
                                                 PetReminderContentKind::dailyAlmanac};
        const DailyAlmanacReminderDelivery second{QUuid::createUuid(), due, QStringLiteral("A walk after noon."),
                                                  {}, PetReminderContentKind::dailyFortune};
        deliveries.enqueue(first);
        deliveries.enqueue(second);

        // The bubble at rest, its close button where the panel routes presses.
        QQuickItem *bubble = nullptr;
        // Polls until the bubble item exists, matching on a class-name prefix because QML
        // components' class names carry a generated suffix.
        QTRY_VERIFY(bubble = findItem(pet->panel(), [](QQuickItem *item) {
                        return QByteArray(item->metaObject()->className()).startsWith("PetReminderBubble");
                    }));
        // Waiting for full opacity lets the bubble settle, so the close button's scene frame is
        // final before it is measured.
        QTRY_COMPARE(bubble->opacity(), 1.0);
        QQuickItem *closeButton = findItem(pet->panel(), [](QQuickItem *item) {
            return item->property("symbol").toString() == QLatin1String("xmark") && item->isVisible();
        });
        QVERIFY(closeButton);
        const QRectF closeFrame = closeButton->mapRectToScene(closeButton->boundingRect());
        // The hit-test state must report this same frame before the click, or the press could fall
        // outside the area the panel routes.
        QTRY_COMPARE(pet->hitTestState()->reminderCloseButtonFrame(), closeFrame);

        // Counting releases shows when the full press and release have reached the panel, and only
        // then is the queue checked.
        EventCounter releases(pet->panel(), QEvent::MouseButtonRelease);
        click(pet->panel()->frame().topLeft() + closeFrame.center());
        QTRY_COMPARE(releases.count, 1); // the whole click has been handled
        QCOMPARE(deliveries.queue().deliveries.size(), 1);
        QCOMPARE(deliveries.current()->text, second.text);
        QVERIFY(pet->hitTestState()->isReminderBubbleVisible());
        // Empties the shared queue so no reminder bubble is left over.
        deliveries.setQueue({});
    }

    void dragMovesSavesAndRestores()
    {
        auto pet = makeController();
        QVERIFY(QTest::qWaitForWindowExposed(pet->panel()));
        const QRectF before = pet->panel()->frame();
        const QPointF start = before.topLeft() + onCharacter;
        // The press and each move are separate xdotool calls with 20 ms pauses, so every step
        // arrives as its own motion; six steps of (-50, -20) add up to (-300, -120).
        QVERIFY(xdotool(QStringLiteral("mousemove ") + xdoPoint(start) + QStringLiteral(" mousedown 1")));
        for (int step = 1; step <= 6; ++step) {
            QTest::qWait(20);
            QVERIFY(xdotool(QStringLiteral("mousemove ") + xdoPoint(start + QPointF(-50 * step, -20 * step))));
        }
        QVERIFY(xdotool(QStringLiteral("mouseup 1")));
        QTRY_COMPARE(pet->panel()->frame().topLeft(), before.topLeft() + QPointF(-300, -120));
        // A drag must not count as a primary click.
        QCOMPARE(m_primaryClicks, 0);
        QVERIFY(m_defaults.dataValue(key));
        const QRectF moved = pet->panel()->frame();

        // Destroying the controller and making a new one with the same preferences stands for a
        // restart; the new panel must come back at the moved frame.
        pet.reset(); // restart
        auto again = makeController();
        QCOMPARE(again->panel()->frame(), moved);
    }

    void dropAtTheLeftEdgeDocks()
    {
        auto pet = makeController();
        QVERIFY(QTest::qWaitForWindowExposed(pet->panel()));
        const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
        const qreal xMin = G::placementRange(QRectF(visible), G::panelSize, 1).xMin;
        const QPointF start = pet->panel()->frame().topLeft() + onCharacter;
        // The horizontal distance that drops the panel 8 points right of the placement range's
        // minimum, near the left edge; each of the five steps moves a fifth of it.
        const qreal dx = xMin + 8 - pet->panel()->frame().x();
        QVERIFY(xdotool(QStringLiteral("mousemove ") + xdoPoint(start) + QStringLiteral(" mousedown 1")));
        for (int step = 1; step <= 5; ++step) {
            QTest::qWait(20);
            QVERIFY(xdotool(QStringLiteral("mousemove ") + xdoPoint(start + QPointF(dx * step / 5, 0))));
        }
        QVERIFY(xdotool(QStringLiteral("mouseup 1")));
        QTRY_VERIFY(pet->dockedEdge() == PetScreenEdge::left);
        // Docked and hidden, the 505-wide panel sits 8 further left, so it is fully off a screen
        // that starts at x 0.
        QTRY_COMPARE(pet->panel()->frame().x(), -513.0);
        QTRY_VERIFY(pet->edgeIndicatorPanel()->isExposed());
        QVERIFY(StoredPetPosition::fromJson(*m_defaults.dataValue(key))->dockedEdge == PetScreenEdge::left);

        // Leave the door, come back: the pet slides in; leave it: it slides out again.
        QVERIFY(xdotool(QStringLiteral("mousemove 800 400")));
        QTest::qWait(100);
        QVERIFY(xdotool(QStringLiteral("mousemove ") + xdoPoint(pet->edgeIndicatorPanel()->frame().center())));
        QTRY_VERIFY(pet->isDockedPetRevealed());
        // Once revealed, the panel is back at xMin rounded to a whole pixel.
        QTRY_COMPARE(pet->panel()->frame().x(), qRound(xMin) * 1.0);
        QVERIFY(xdotool(QStringLiteral("mousemove 800 400")));
        // 300 ms away is under the 0.52 s hide delay, so the pet must still be revealed.
        QTest::qWait(300);
        QVERIFY(pet->isDockedPetRevealed()); // not before 0.52 s
        QTRY_VERIFY(!pet->isDockedPetRevealed());
        QTRY_COMPARE(pet->panel()->frame().x(), -513.0);

        // The hidden pet takes no clicks where it was.
        click(QPointF(xMin, 0) + QPointF(0, pet->panel()->frame().y()) + onCharacter);
        QTRY_COMPARE(m_backdrop.presses.size(), 1);
        // Puts the pet back at the default position, so the shared preferences are left undocked.
        pet->moveToDefaultPosition();
    }
};

Q_IMPORT_QML_PLUGIN(Quorril_PetPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_L10nPlugin)
QTEST_MAIN(TestPetWindowX11)
#include "tst_pet_window_x11.moc"
