#pragma once

#include "platform/x11/X11Window.h"

#include <QByteArrayList>
#include <QTest>
#include <QWindow>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

// What the window manager made of a window, read from the X server, and
// requests to it as a pager or a window's title bar would send them. For the
// tests that run under tests/support/with-window-manager.
namespace hushwend::test::WindowManager {

inline constexpr qint64 everyDesktop = 0xFFFFFFFF;

inline xcb_connection_t *connection() { return quorril::X11Window::connection(); }

inline xcb_window_t root() { return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root; }

inline xcb_window_t id(QWindow *window) { return xcb_window_t(window->winId()); }

inline xcb_atom_t atom(const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection(), xcb_intern_atom(connection(), 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}

// The 32-bit values of a property; empty when the window does not carry it.
inline QList<quint32> values(xcb_window_t window, const char *property)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection(), xcb_get_property(connection(), 0, window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr);
    QList<quint32> result;
    if (reply && reply->format == 32) {
        const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply));
        result = QList<quint32>(data, data + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return result;
}

inline QByteArray atomName(xcb_atom_t value)
{
    xcb_get_atom_name_reply_t *reply =
        xcb_get_atom_name_reply(connection(), xcb_get_atom_name(connection(), value), nullptr);
    const QByteArray name = reply ? QByteArray(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply))
                                  : QByteArray();
    free(reply);
    return name;
}

// A window manager announces itself with a check window that names itself.
inline bool isRunning()
{
    if (!connection())
        return false;
    const QList<quint32> check = values(root(), "_NET_SUPPORTING_WM_CHECK");
    return !check.isEmpty() && values(check.first(), "_NET_SUPPORTING_WM_CHECK") == check;
}

inline bool supports(const char *name) { return values(root(), "_NET_SUPPORTED").contains(atom(name)); }

// _NET_WM_DESKTOP as the window manager left it; -1 when it is not set.
inline qint64 desktopOf(QWindow *window)
{
    const QList<quint32> desktop = values(id(window), "_NET_WM_DESKTOP");
    return desktop.isEmpty() ? -1 : qint64(desktop.first());
}

inline QByteArrayList statesOf(QWindow *window)
{
    QByteArrayList names;
    for (quint32 state : values(id(window), "_NET_WM_STATE"))
        names.append(atomName(state));
    return names;
}

inline qint64 currentDesktop()
{
    const QList<quint32> desktop = values(root(), "_NET_CURRENT_DESKTOP");
    return desktop.isEmpty() ? -1 : qint64(desktop.first());
}

// Whether the window and every window around it are mapped, that is, on screen.
inline bool isViewable(QWindow *window)
{
    xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(
        connection(), xcb_get_window_attributes(connection(), id(window)), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return viewable;
}

// Managed until the window manager withdraws it: WM_STATE gone or Withdrawn (0).
inline bool isManaged(QWindow *window)
{
    const QList<quint32> state = values(id(window), "WM_STATE");
    return !state.isEmpty() && state.first() != 0;
}

inline void request(xcb_window_t window, const char *type, std::array<quint32, 5> data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(type);
    std::copy(data.begin(), data.end(), message.data.data32);
    xcb_send_event(connection(), 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection());
}

inline constexpr quint32 fromPager = 2;

inline void switchToDesktop(quint32 desktop) { request(root(), "_NET_CURRENT_DESKTOP", {desktop, XCB_CURRENT_TIME}); }

// What the close button in the window's title bar does.
inline void close(QWindow *window) { request(id(window), "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, fromPager}); }

// The window is on every desktop: the window manager says so, and the window
// stays on screen when the user goes to the next desktop. Ends on desktop 0.
inline void verifyOnEveryDesktop(QWindow *window)
{
    QTRY_COMPARE(desktopOf(window), everyDesktop);
    if (supports("_NET_WM_STATE_STICKY"))
        QTRY_VERIFY2(statesOf(window).contains("_NET_WM_STATE_STICKY"), statesOf(window).join(' ').constData());
    switchToDesktop(1);
    QTRY_COMPARE(currentDesktop(), 1);
    QVERIFY(isViewable(window));
    switchToDesktop(0);
    QTRY_COMPARE(currentDesktop(), 0);
    QTRY_VERIFY(isViewable(window));
}

// Closes the window with its title bar's close button and waits until the
// window manager has let go of it.
inline void closeWithItsButton(QWindow *window)
{
    close(window);
    QTRY_VERIFY(!window->isVisible());
    QTRY_VERIFY(!isManaged(window));
}

} // namespace hushwend::test::WindowManager
