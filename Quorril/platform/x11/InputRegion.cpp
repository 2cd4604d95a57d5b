#include "InputRegion.h"

#include "X11Window.h"
#include "platform/PlatformLog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>
#include <utility>
#include <xcb/xcb.h>

namespace quorril {

InputRegion::InputRegion(QWindow *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
    if (X11Window::isAvailable())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

InputRegion::~InputRegion()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void InputRegion::setRegion(const QRegion &region)
{
    if (region == m_region && m_window && m_window->handle())
        return;
    m_region = region;
    apply();
}

void InputRegion::apply()
{
    if (!m_window)
        return;
    if (!X11Window::isAvailable()) {
        m_usesMask = false;
        return;
    }
    if (!X11Window::isCompositing()) {
        static bool told = false;
        if (!std::exchange(told, true))
            qCWarning(lcPlatform) << "no compositing manager: the pet cannot be transparent and is cut out by a mask";
        m_window->setMask(m_region.isEmpty() ? QRegion(-1, -1, 1, 1) : m_region);
        m_usesMask = true;
    } else if (m_usesMask) {
        m_window->setMask(QRegion());
        m_usesMask = false;
    }
    X11Window::setInputRegion(m_window, m_region);
}

bool InputRegion::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !m_window || !m_window->handle())
        return false;
    const auto *event = static_cast<xcb_generic_event_t *>(message);
    const uint8_t type = event->response_type & ~0x80;
    xcb_window_t target = XCB_NONE;
    if (type == XCB_REPARENT_NOTIFY)
        target = reinterpret_cast<const xcb_reparent_notify_event_t *>(event)->window;
    else if (type == XCB_MAP_NOTIFY)
        target = reinterpret_cast<const xcb_map_notify_event_t *>(event)->window;
    if (target != xcb_window_t(m_window->winId()) || m_reapplyQueued)
        return false;
    // After Qt has handled the event itself.
    m_reapplyQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_reapplyQueued = false;
        apply();
    });
    return false;
}

} // namespace quorril
