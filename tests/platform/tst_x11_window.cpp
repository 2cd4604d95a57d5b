// The X11 layer against a real X server: window states set before the first
// show survive it, the input region reaches the server, and mouse-downs are
// told apart as ours or other applications'.
#include "XdoTool.h"
#include "platform/x11/InputRegion.h"
#include "platform/x11/MouseDownMonitor.h"
#include "platform/x11/ScreenAdapter.h"
#include "platform/x11/X11Window.h"

#include <QGuiApplication>
#include <QRasterWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>

using namespace quorril;
using hushwend::test::xdoPoint;
using hushwend::test::xdotool;

namespace {
// Reads the window's _NET_WM_STATE property and turns each atom back into its name. The interned
// atom reply is freed once its atom has been used. A missing reply yields an empty list.
QStringList netWmStates(QWindow *window)
{
    xcb_connection_t *c = X11Window::connection();
    // 13 is the byte length of "_NET_WM_STATE", without a terminating null.
    auto atomCookie = xcb_intern_atom(c, 0, 13, "_NET_WM_STATE");
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, atomCookie, nullptr);
    // Reads at most 64 32-bit units of type ATOM from offset 0, which is far more states than a
    // window carries.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(window->winId()), atom->atom, XCB_ATOM_ATOM, 0, 64), nullptr);
    free(atom);
    QStringList names;
    if (!reply)
        return names;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
    // The value length is in bytes and each atom takes 4 of them, so 16 bytes give 4 atoms.
    for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) {
        // Each name costs one round trip, and its reply is freed before the next one.
        xcb_get_atom_name_reply_t *name = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atoms[i]), nullptr);
        names.append(QString::fromLatin1(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name)));
        free(name);
    }
    free(reply);
    return names;
}

// Asks the SHAPE extension for the window's input rectangles and unions them into a region in
// window coordinates. No reply gives an empty region.
QRegion serverInputRegion(QWindow *window)
{
    xcb_connection_t *c = X11Window::connection();
    xcb_shape_get_rectangles_reply_t *reply = xcb_shape_get_rectangles_reply(
        c, xcb_shape_get_rectangles(c, xcb_window_t(window->winId()), XCB_SHAPE_SK_INPUT), nullptr);
    QRegion region;
    if (!reply)
        return region;
    const xcb_rectangle_t *rects = xcb_shape_get_rectangles_rectangles(reply);
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
        region += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    free(reply);
    return region;
}

// A raster window that paints nothing, which is enough to get a real, mapped X window.
class Surface final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent *) override {}
};
} // namespace

class TestX11Window : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (!X11Window::isAvailable())
            QSKIP("needs an X server");
    }

    // The flags are set and the native window is created before prepareFloatingPanel runs. The
    // states are read back only after the first show, to prove that mapping the window kept them.
    void floatingPanelStatesSurviveShow()
    {
        Surface window;
        window.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
        window.create();
        QVERIFY(X11Window::prepareFloatingPanel(&window));
        window.setGeometry(100, 100, 200, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QStringList states = netWmStates(&window);
        // All four states are required, and QVERIFY2 names the one that is missing.
        for (const char *state : {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                                  "_NET_WM_STATE_SKIP_PAGER"})
            QVERIFY2(states.contains(QLatin1String(state)), state);
    }

    void inputRegionReachesTheServer()
    {
        Surface window;
        window.setFlags(Qt::FramelessWindowHint);
        window.setGeometry(100, 100, 300, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        InputRegion input(&window);
        const QRegion region = QRegion(10, 10, 50, 40) + QRegion(100, 120, 20, 20);
        input.setRegion(region);
        // The server's rectangles must union to exactly the two rectangles that were set. A window
        // mask is expected exactly when no compositor is running.
        QCOMPARE(serverInputRegion(&window), region);
        QCOMPARE(input.usesWindowMask(), !X11Window::isCompositing());
        // An empty region must leave the server with no input rectangles at all.
        input.setRegion({});
        QVERIFY(serverInputRegion(&window).isEmpty());
    }

    void mouseDownsOursAndOthers()
    {
        if (!xdotool(QStringLiteral("getmouselocation")))
            QSKIP("needs xdotool");
        Surface window;
        window.setFlags(Qt::FramelessWindowHint);
        window.setGeometry(200, 200, 200, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Registered so that the spies can store signal arguments of type QWindow*.
        qRegisterMetaType<QWindow *>();
        MouseDownMonitor monitor;
        QVERIFY(monitor.isObservingOtherApplications());
        QSignalSpy local(&monitor, &MouseDownMonitor::localMouseDown);
        QSignalSpy global(&monitor, &MouseDownMonitor::globalMouseDown);

        // 300,300 lies inside the window, which spans 200 to 400 on both axes, so the click counts
        // only as ours. The 150 ms wait gives a wrongly raised global signal time to arrive.
        QVERIFY(xdotool(QStringLiteral("mousemove 300 300 click 1")));
        QTRY_COMPARE(local.count(), 1);
        QTest::qWait(150);
        QCOMPARE(global.count(), 0);

        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // A right click 5 pixels inside the bottom-right corner of the primary screen, away from
        // the window, must count only as another application's.
        QVERIFY(xdotool(QStringLiteral("mousemove ") + xdoPoint(QPointF(screen.right() - 5, screen.bottom() - 5))
                        + QStringLiteral(" click 3")));
        QTRY_COMPARE(global.count(), 1);
        QCOMPARE(local.count(), 1);
    }

    void screenAdapterFlipsInOnePlace()
    {
        ScreenAdapter adapter;
        QVERIFY(!adapter.screens().isEmpty());
        QCOMPARE(adapter.mainScreen()->frame, QRectF(QGuiApplication::primaryScreen()->geometry()));
        const QRectF designFrame(10, 20, 100, 50); // 20 up from the bottom of an 875-high desktop
        // The y value flips as height minus y minus frame height: 875 − 20 − 50 = 805. Converting
        // back gives the design frame again.
        QCOMPARE(ScreenAdapter::fromBottomLeftOrigin(designFrame, 875), QRectF(10, 805, 100, 50));
        QCOMPARE(ScreenAdapter::toBottomLeftOrigin(ScreenAdapter::fromBottomLeftOrigin(designFrame, 875), 875),
                 designFrame);
    }
};

QTEST_MAIN(TestX11Window)
#include "tst_x11_window.moc"
