/*
 * Shows the update confirmation panel in a frameless, transparent, always-on-top QQuickView that
 * the window manager cannot close. The setup callback given to the panel holder sizes the view,
 * registers an application-wide native event filter that swallows the panel's close request, and
 * marks the view as a floating panel. The destructor removes that filter before the guard is
 * freed. Each showConfirmation call makes a new view model, passes it to the QML as its initial
 * viewModel property, rebuilds the view's root item, then centres, raises and activates the panel.
 */
#include "AppUpdateWindowController.h"

#include "AppUpdateManager.h"
#include "AppUpdateViewModel.h"
#include "UpdateLog.h"
#include "foundation/Preferences.h"
#include "platform/x11/X11Window.h"
#include "ui/WindowPlacement.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>

#include <xcb/xcb.h>

namespace quorril {

// Swallows the window manager's close request (WM_DELETE_WINDOW) for the
// panel, so that the user cannot close it, while the program still can.
class AppUpdatePanelCloseGuard final : public QAbstractNativeEventFilter {
public:
    // Holds the panel through a QPointer, so once the window is destroyed the filter stops
    // matching instead of reading a dead object.
    explicit AppUpdatePanelCloseGuard(QWindow *panel) : m_panel(panel) {}

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t" || !m_panel)
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // Masking with 0x7f drops the high bit X sets on events sent by another client, which is
        // how a window manager delivers its close request.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto *clientMessage = reinterpret_cast<const xcb_client_message_event_t *>(event);
        // Returning true consumes the event. Only a 32-bit client message to this panel whose
        // first word is the close atom is swallowed; everything else passes on.
        return clientMessage->format == 32 && clientMessage->window == xcb_window_t(m_panel->winId())
            && clientMessage->data.data32[0] == deleteWindowAtom();
    }

private:
    static xcb_atom_t deleteWindowAtom()
    {
        // Interned once, on the first client message that reaches this check, and kept for the
        // rest of the process. Without an X connection the cached value is XCB_ATOM_NONE.
        static const xcb_atom_t atom = [] {
            xcb_connection_t *connection = X11Window::connection();
            if (!connection)
                return xcb_atom_t(XCB_ATOM_NONE);
            static constexpr char name[] = "WM_DELETE_WINDOW";
            xcb_intern_atom_reply_t *reply =
                xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof(name) - 1, name), nullptr);
            const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            // The reply from xcb_intern_atom_reply is malloc'd and must be freed by the caller;
            // free(nullptr) does nothing when the request failed.
            free(reply);
            return value;
        }();
        return atom;
    }

    QPointer<QWindow> m_panel;
};

AppUpdateWindowController::AppUpdateWindowController(AppUpdateManager &manager, QObject *parent)
    : AppUpdateWindowController(manager, Preferences::standard(), parent)
{
}

AppUpdateWindowController::AppUpdateWindowController(AppUpdateManager &manager, Preferences &preferences,
                                                     QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_preferences(preferences)
    , m_panel([this](QQuickView &panel) {
        panel.setFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        panel.setColor(Qt::transparent);
        panel.setResizeMode(QQuickView::SizeViewToRootObject);
        panel.resize(panelWidth, panelHeight);
        // Owned here but registered with the whole application, so it sees native events for every
        // window until the destructor removes it.
        m_closeGuard = std::make_unique<AppUpdatePanelCloseGuard>(&panel);
        QCoreApplication::instance()->installNativeEventFilter(m_closeGuard.get());
        // On every desktop and above normal windows; set before the first showing.
        X11Window::prepareFloatingPanel(&panel);
    })
{
}

AppUpdateWindowController::~AppUpdateWindowController()
{
    // Unregistered before the member guard is destroyed, so the application never calls into a
    // freed filter.
    if (m_closeGuard)
        QCoreApplication::instance()->removeNativeEventFilter(m_closeGuard.get());
    // The view is destroyed here, while the guard and the current view model still exist.
    m_panel.reset();
}

void AppUpdateWindowController::showConfirmation()
{
    // A new view each time: it keeps nothing between showings.
    if (m_viewModel)
        m_viewModel->deleteLater();
    m_viewModel = new AppUpdateViewModel(m_manager, m_preferences, std::nullopt, this);
    // Set before loading, so the new root item is created with viewModel already in place.
    m_panel->setInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(m_viewModel)}});
    // Clearing the source first discards the old root item, so the next line always builds a new
    // one with the same URL.
    m_panel->setSource(QUrl());
    m_panel->setSource(QUrl(QStringLiteral("qrc:/Quorril/Update/AppUpdateView.qml")));
    // A load error is only logged; the panel is still centred and shown.
    if (m_panel->status() == QQuickView::Error)
        qCWarning(lcUpdate) << "update view failed to load:" << m_panel->errors();
    WindowPlacement::centreOnScreen(*m_panel);
    m_panel->show();
    m_panel->raise();
    m_panel->requestActivate();
}

bool AppUpdateWindowController::isPanelVisible() const
{
    return m_panel.isVisible();
}

} // namespace quorril
