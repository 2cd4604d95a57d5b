/*
 * Applies window-manager and X server settings to Qt windows through Qt's own XCB connection: EWMH
 * state and desktop properties, client messages to the window manager, the shape extension's input
 * region and the compositing-manager selection. Each public function starts from connection(),
 * which is null off the xcb platform, and then returns false. Atoms come from one per-connection
 * cache shared by all helpers. keepOnEveryDesktop attaches an event filter owned by the window
 * that rewrites the hints at each Show and sends the requests at the next expose.
 */
#include "X11Window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QWindow>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

namespace quorril::X11Window {

namespace {

// Interns `names` in one round trip: all requests go out before the first
// reply is awaited. An atom stays the same for as long as the server runs, so
// each is asked for once per connection (on the main thread, as all of these).
template <size_t N>
std::array<xcb_atom_t, N> atoms(xcb_connection_t *c, const std::array<const char *, N> &names)
{
    // Keyed by connection as well as name, since atom values belong to one server connection.
    static QHash<std::pair<xcb_connection_t *, QByteArray>, xcb_atom_t> known;
    std::array<xcb_atom_t, N> result{};
    // Slots left empty were answered from the cache and need no reply.
    std::array<std::optional<xcb_intern_atom_cookie_t>, N> cookies;
    for (size_t i = 0; i < N; ++i) {
        if (const auto found = known.constFind({c, names[i]}); found != known.cend())
            result[i] = *found;
        else
            cookies[i] = xcb_intern_atom(c, 0, uint16_t(strlen(names[i])), names[i]);
    }
    for (size_t i = 0; i < N; ++i) {
        if (!cookies[i])
            continue;
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, *cookies[i], nullptr);
        if (!reply)
            continue; // XCB_ATOM_NONE, asked again next time
        result[i] = reply->atom;
        known.insert({c, names[i]}, reply->atom);
        free(reply);
    }
    return result;
}

int defaultScreenNumber()
{
    // The display name's screen part (":0.1" -> 1); Qt opens the default one.
    const QByteArray display = qgetenv("DISPLAY");
    const int dot = display.lastIndexOf('.');
    const int colon = display.lastIndexOf(':');
    // A dot counts only after the last colon: "a.b:0" has its dot before the colon and gives 0, as
    // does an unset DISPLAY.
    if (dot > colon && colon >= 0)
        return display.mid(dot + 1).toInt();
    return 0;
}

} // namespace

xcb_connection_t *connection()
{
    // Checked first: the X11 native interface exists only on xcb, and even there nativeInterface
    // may return null.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

bool isAvailable()
{
    return connection() != nullptr;
}

bool prepareFloatingPanel(QWindow *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return false;
    // winId() creates the platform window when it does not exist yet, so the properties land on a
    // real, still unmapped X window.
    const xcb_window_t id = xcb_window_t(window->winId());
    const auto [state, desktop, sticky, above, skipTaskbar, skipPager] =
        atoms(c, std::array{"_NET_WM_STATE", "_NET_WM_DESKTOP", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_ABOVE",
                            "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    // REPLACE mode: the property ends up holding exactly these four states, dropping any set
    // before.
    const xcb_atom_t states[] = {sticky, above, skipTaskbar, skipPager};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, sizeof states / sizeof states[0],
                        states);
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    xcb_flush(c);
    return true;
}

namespace {

constexpr uint32_t everyDesktop = 0xFFFFFFFF;

// The hints a window manager reads when it takes on a window (EWMH).
void setEveryDesktopHints(xcb_connection_t *c, xcb_window_t id)
{
    const auto [state, desktop, sticky] =
        atoms(c, std::array{"_NET_WM_STATE", "_NET_WM_DESKTOP", "_NET_WM_STATE_STICKY"});
    // Kept with whatever else the window carries: Qt merges its own states into these when it maps.
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 64), nullptr);
    std::vector<xcb_atom_t> states;
    // A missing property, another type or format, or a failed request leaves the list empty; at
    // most 64 atoms are read, the length being counted in 32-bit units.
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        // The value length is in bytes, hence the division by the atom size.
        states.assign(values, values + xcb_get_property_value_length(reply) / sizeof(xcb_atom_t));
    }
    free(reply);
    // Added only when absent, so repeated shows do not grow the list.
    if (std::find(states.begin(), states.end(), sticky) == states.end())
        states.push_back(sticky);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, uint32_t(states.size()),
                        states.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &everyDesktop);
    xcb_flush(c);
}

// Sends to the first screen's root with the substructure masks, so the window manager receives the
// message; callers flush.
void sendToWindowManager(xcb_connection_t *c, xcb_window_t id, xcb_atom_t type, const std::array<uint32_t, 5> &data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = type;
    std::copy(data.begin(), data.end(), message.data.data32);
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
}

// A mapped window's desktops are the window manager's: it is asked, as a
// normal application (source indication 1).
void askForEveryDesktop(xcb_connection_t *c, xcb_window_t id)
{
    const auto [state, desktop, sticky] =
        atoms(c, std::array{"_NET_WM_STATE", "_NET_WM_DESKTOP", "_NET_WM_STATE_STICKY"});
    constexpr uint32_t add = 1, normalApplication = 1;
    // Desktop message data: desktop, source indication; state message data: action, first state,
    // no second state, source indication.
    sendToWindowManager(c, id, desktop, {everyDesktop, normalApplication, 0, 0, 0});
    sendToWindowManager(c, id, state, {add, sticky, 0, normalApplication, 0});
    xcb_flush(c);
}

// Puts a window on every desktop at each show: the hints go on in the show
// event (before Qt maps the window), the request once it is exposed.
class EveryDesktopKeeper final : public QObject {
public:
    // Parented to the window, so the keeper is deleted with it and needs no other owner.
    EveryDesktopKeeper(QWindow *window, xcb_connection_t *connection)
        : QObject(window), m_connection(connection)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWindow *>(watched);
        if (event->type() == QEvent::Show) {
            setEveryDesktopHints(m_connection, xcb_window_t(window->winId()));
            // Arms one request for the first exposure after this show; m_mapping is cleared before
            // asking so that later repaint exposes send nothing.
            m_mapping = true;
        } else if (event->type() == QEvent::Expose && m_mapping && window->isExposed()) {
            m_mapping = false;
            askForEveryDesktop(m_connection, xcb_window_t(window->winId()));
        }
        return false;
    }

private:
    xcb_connection_t *m_connection;
    // True from a Show until the first expose in which the window is exposed.
    bool m_mapping = false;
};

} // namespace

bool keepOnEveryDesktop(QWindow *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return false;
    new EveryDesktopKeeper(window, c);
    return true;
}

bool setInputRegion(QWindow *window, const QRegion &region)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return false;
    const qreal ratio = window->devicePixelRatio();
    std::vector<xcb_rectangle_t> rectangles;
    rectangles.reserve(size_t(region.rectCount()));
    for (const QRect &r : region) {
        // Scales outward to device pixels: left and top floor, right and bottom edges ceil.
        // Example: ratio 1.5, x 1 width 3: left floor(1.5) = 1, right ceil(4 * 1.5) - 1 = 5, width
        // 5.
        const QRect device(QPoint(qFloor(r.x() * ratio), qFloor(r.y() * ratio)),
                           QPoint(qCeil((r.right() + 1) * ratio) - 1, qCeil((r.bottom() + 1) * ratio) - 1));
        rectangles.push_back({int16_t(device.x()), int16_t(device.y()), uint16_t(device.width()),
                              uint16_t(device.height())});
    }
    // SET replaces the whole input shape; an empty region sends zero rectangles and leaves no part
    // of the window taking the pointer.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         xcb_window_t(window->winId()), 0, 0, uint32_t(rectangles.size()), rectangles.data());
    xcb_flush(c);
    return true;
}

bool isCompositing()
{
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    // One selection per X screen, numbered from DISPLAY.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(defaultScreenNumber());
    const xcb_atom_t selection = atoms(c, std::array{name.constData()})[0];
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    if (!reply)
        return false;
    const bool owned = reply->owner != XCB_NONE;
    free(reply);
    return owned;
}

} // namespace quorril::X11Window
