/*
 * Drives the current X server for the benchmark. It opens one XCB connection and listens on the
 * root window for top-level windows as they map. It finds a process's window by reading
 * `_NET_WM_PID`, looked up only when first needed. It also checks whether a window has drawn
 * anything by reading back its pixels, and plays a user's part through XTest pointer moves and
 * clicks, focus changes and `WM_DELETE_WINDOW` requests. The queue of mapped windows is shared
 * state: `readEvents` fills it, `forgetMappedWindows` empties it, and `findWindow` takes matches
 * out of it. Every method other than `isConnected` uses the connection, so callers check
 * `isConnected()` first.
 */
#include "XProcessProbe.h"

#include <QThread>
#include <xcb/xtest.h>
#include <cstdlib>
#include <cstring>

XProcessProbe::XProcessProbe()
{
    // With null arguments `xcb_connect` uses `$DISPLAY`. It always returns a connection object,
    // even on failure, so the error is checked and the object freed before `m_connection` is set
    // to null.
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    // Takes the root of the first screen in the setup; later calls that work in root coordinates
    // use this root.
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    // Passing `only_if_exists = 0` in `atom()` makes the server create a missing atom. A failed
    // reply gives `XCB_NONE`.
    m_pidAtom = atom("_NET_WM_PID");
    m_protocolsAtom = atom("WM_PROTOCOLS");
    m_deleteAtom = atom("WM_DELETE_WINDOW");
    // Told of every top-level window that maps, so that finding a subject's
    // window asks the X server nothing while the subject starts.
    const quint32 mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    // The event selection is only buffered until flushed; without the flush, windows that map
    // before a later request flushes it would never be reported.
    xcb_flush(m_connection);
}

XProcessProbe::~XProcessProbe()
{
    // Null only when the constructor found no display.
    if (m_connection)
        xcb_disconnect(m_connection);
}

xcb_atom_t XProcessProbe::atom(const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    free(reply);
    return atom;
}

void XProcessProbe::readEvents()
{
    // Non-blocking: it drains only what is already queued and returns once the queue is empty.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event);
        // The top bit of `response_type` marks events sent by another client; masking it counts
        // those too. `map->event == m_root` keeps only children of the root, the top-level
        // windows.
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && map->event == m_root)
            m_mapped.append({map->window, 0});
        free(event);
    }
}

void XProcessProbe::forgetMappedWindows()
{
    // Drains first, so maps already queued but not yet read are dropped too instead of turning up
    // in the next `findWindow`.
    readEvents();
    m_mapped.clear();
}

xcb_window_t XProcessProbe::findWindow(qint64 pid, QSize size)
{
    readEvents();
    for (qsizetype i = 0; i < m_mapped.size(); ++i) {
        Mapped &mapped = m_mapped[i];
        // A pid of 0 means not looked up yet. The answer is cached, and -1 (no usable property or
        // failed reply) never equals a real process id.
        if (mapped.pid == 0) {
            xcb_get_property_reply_t *property = xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, mapped.window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                nullptr);
            // One 32-bit `CARDINAL` is exactly 4 bytes; anything else counts as no pid.
            mapped.pid = property && xcb_get_property_value_length(property) == 4
                             ? *static_cast<const quint32 *>(xcb_get_property_value(property))
                             : -1;
            free(property);
        }
        // A non-empty `size` costs two more round trips through `frame()`. A window of the right
        // pid but another size stays queued with its pid cached.
        if (mapped.pid == pid && (size.isEmpty() || frame(mapped.window).size() == size)) {
            const xcb_window_t window = mapped.window;
            // Removed so that each window is returned at most once; returning at once keeps the
            // index shift harmless.
            m_mapped.removeAt(i);
            return window;
        }
    }
    return XCB_NONE;
}

bool XProcessProbe::hasPainted(xcb_window_t window, QRect area)
{
    // Clips to the window's own extent, in window coordinates. For example, `(400,0 200x100)` on a
    // 505-wide window becomes `(400,0 105x100)`.
    area &= QRect(QPoint(0, 0), frame(window).size());
    if (area.isEmpty())
        return false;
    xcb_get_image_reply_t *image = xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, qint16(area.x()), qint16(area.y()),
                      quint16(area.width()), quint16(area.height()), ~0u),
        nullptr);
    // `GetImage` fails, for example, on an unviewable window; that counts as not painted.
    if (!image)
        return false;
    const quint8 *data = xcb_get_image_data(image);
    const int length = xcb_get_image_data_length(image);
    bool painted = false;
    // Any non-zero byte counts as drawn; the scan stops at the first one.
    for (int i = 0; i < length && !painted; ++i)
        painted = data[i] != 0;
    free(image);
    return painted;
}

QRect XProcessProbe::frame(xcb_window_t window)
{
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
    if (!geometry)
        return {};
    // The geometry size excludes the border. The rectangle stays at 0,0 if translation to root
    // coordinates fails.
    QRect rect(0, 0, geometry->width, geometry->height);
    free(geometry);
    xcb_translate_coordinates_reply_t *origin = xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr);
    if (origin)
        rect.moveTopLeft(QPoint(origin->dst_x, origin->dst_y));
    free(origin);
    return rect;
}

void XProcessProbe::movePointer(QPoint position)
{
    // Detail 0 makes the motion absolute, in `m_root` coordinates.
    xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, qint16(position.x()),
                        qint16(position.y()), 0);
    xcb_flush(m_connection);
}

void XProcessProbe::pressButton(bool down)
{
    // Button 1 is pressed or released wherever the pointer already is.
    xcb_test_fake_input(m_connection, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0,
                        0, 0);
    xcb_flush(m_connection);
}

void XProcessProbe::doubleClick(QPoint position, QElapsedTimer &sinceSecondPress)
{
    // Blocks the calling thread for about 170 ms in all. The 80 ms gap is meant to fall within a
    // double-click interval.
    movePointer(position);
    QThread::msleep(30);
    pressButton(true);
    QThread::msleep(30);
    pressButton(false);
    QThread::msleep(80);
    pressButton(true);
    // Started right after the second press is sent, so the timer measures from the press a
    // double-click handler reacts to.
    sinceSecondPress.start();
    QThread::msleep(30);
    pressButton(false);
}

void XProcessProbe::closeWindow(xcb_window_t window)
{
    // Zero-filled so unused bytes of the 32-byte event are defined. Format 32 says `data32`
    // carries the atom and timestamp.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = m_protocolsAtom;
    message.data.data32[0] = m_deleteAtom;
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask and no propagation, the event goes to the client that created the
    // window.
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    xcb_flush(m_connection);
}

void XProcessProbe::focusWindow(xcb_window_t window)
{
    // If the window becomes unviewable, focus reverts to the pointer root.
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
}
