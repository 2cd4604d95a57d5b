#include "MouseDownMonitor.h"

#include "X11Window.h"
#include "platform/PlatformLog.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>

namespace quorril {

namespace {
// A press goes to its window right after the raw event; this only has to
// cover the round through Qt's event queue.
constexpr int settleMs = 60;
constexpr int maxRemembered = 32;
} // namespace

MouseDownMonitor::MouseDownMonitor(QObject *parent)
    : QObject(parent)
{
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    connect(m_settle, &QTimer::timeout, this, &MouseDownMonitor::settle);
    qApp->installEventFilter(this);
    selectRawEvents();
    if (m_xinputOpcode)
        QCoreApplication::instance()->installNativeEventFilter(this);
}

MouseDownMonitor::~MouseDownMonitor()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void MouseDownMonitor::selectRawEvents()
{
    xcb_connection_t *c = X11Window::connection();
    if (!c)
        return;
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(c, &xcb_input_id);
    if (!extension || !extension->present) {
        qCWarning(lcPlatform) << "X server without XInput: clicks in other windows go unnoticed";
        return;
    }
    xcb_input_xi_query_version_reply_t *version =
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr);
    const bool usable = version && (version->major_version > 2
                                    || (version->major_version == 2 && version->minor_version >= 1));
    free(version);
    if (!usable) {
        qCWarning(lcPlatform) << "X server without XInput 2.1: clicks in other windows go unnoticed";
        return;
    }
    struct {
        xcb_input_event_mask_t header;
        uint32_t mask;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_input_xi_select_events(c, screen->root, 1, &mask.header);
    xcb_flush(c);
    m_xinputOpcode = extension->major_opcode;
}

bool MouseDownMonitor::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<xcb_generic_event_t *>(message);
    if ((event->response_type & ~0x80) != XCB_GE_GENERIC)
        return false;
    const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
    if (generic->extension != m_xinputOpcode || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS)
        return false;
    const auto *raw = reinterpret_cast<const xcb_input_raw_button_press_event_t *>(event);
    if (raw->detail != 1 && raw->detail != 3) // left, right
        return false;
    m_pendingRaw.append(raw->time);
    if (!m_settle->isActive())
        m_settle->start(settleMs);
    return false;
}

bool MouseDownMonitor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *window = qobject_cast<QWindow *>(watched);
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (window && (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton)) {
            m_localTimes.append(quint32(mouse->timestamp()));
            while (m_localTimes.size() > maxRemembered)
                m_localTimes.removeFirst();
            Q_EMIT localMouseDown(window);
        }
    }
    return false;
}

void MouseDownMonitor::settle()
{
    const QList<quint32> raw = std::exchange(m_pendingRaw, {});
    for (quint32 time : raw) {
        if (m_localTimes.removeOne(time))
            continue;
        Q_EMIT globalMouseDown();
    }
}

} // namespace quorril
