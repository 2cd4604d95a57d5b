/*
 * Drives the sign-in panel. show() builds a fresh EmailOTPLoginViewModel and QML view when the
 * panel is not visible, centres it, and asks the focus coordinator for the e-mail step. The view
 * model reports the end of sign-in through a callback into close(), which hides the panel and
 * either resumes or drops the authentication manager's pending action. A window-manager close
 * drops the action through the event filter. AppFeatureActivity marks login active on show and
 * inactive on either kind of close.
 */
#include "LoginWindowController.h"

#include "AuthenticationManager.h"
#include "EmailOTPLoginViewModel.h"
#include "ServiceLog.h"
#include "common/AppFeatureActivity.h"
#include "foundation/Clock.h"
#include "platform/x11/X11Window.h"
#include "ui/WindowPlacement.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtMath>
#include <QQuickView>
#include <QScreen>

namespace quorril {

LoginWindowController::LoginWindowController(AuthenticationManager &authentication, QObject *parent)
    : LoginWindowController(authentication, Clock::system(), parent)
{
}

// The setup lambda configures the panel view. Installing this object as its event filter is what
// lets eventFilter see window-manager closes.
LoginWindowController::LoginWindowController(AuthenticationManager &authentication, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_authentication(authentication)
    , m_clock(clock)
    , m_panel([this](QQuickView &panel) {
        panel.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        panel.setColor(Qt::transparent);
        panel.setResizeMode(QQuickView::SizeRootObjectToView);
        WindowPlacement::fixSize(panel, QSize(panelWidth, panelHeight));
        panel.installEventFilter(this);
        // On every desktop and above normal windows; set before the first showing.
        X11Window::prepareFloatingPanel(&panel);
    })
{
}

LoginWindowController::~LoginWindowController()
{
    // Destroys the panel first, while the controller it filters events for and the view model it
    // shows, a child of this object, are still alive.
    m_panel.reset();
}

void LoginWindowController::installLoginView()
{
    // The previous view model is retired rather than reused, so each new showing starts with a
    // fresh one.
    if (m_viewModel)
        m_viewModel->retire();
    // A guarded pointer: if the controller is gone when the view model calls back, the callback
    // does nothing.
    QPointer<LoginWindowController> self(this);
    m_viewModel = new EmailOTPLoginViewModel(m_authentication, m_focusCoordinator, m_clock, [self](bool completed) {
        if (self)
            self->close(completed);
    }, this);
    // Initial properties are set before setSource, so the QML root sees viewModel as soon as it is
    // created.
    m_panel->setInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(m_viewModel)}});
    m_panel->setSource(QUrl(QStringLiteral("qrc:/Quorril/Service/EmailOTPLoginView.qml")));
    if (m_panel->status() == QQuickView::Error)
        qCWarning(lcService) << "sign-in view failed to load:" << m_panel->errors();
    // Refits the panel whenever the root's implicit height changes, for example when an error
    // message wraps onto more lines.
    if (QQuickItem *root = m_panel->rootObject())
        connect(root, &QQuickItem::implicitHeightChanged, this, &LoginWindowController::fitPanelToContent);
    fitPanelToContent();
}

void LoginWindowController::fitPanelToContent()
{
    const QQuickItem *root = m_panel->rootObject();
    // Never shorter than panelHeight: a root with implicit height 412.3 gives 413, and a root of
    // 250 or no root gives 300.
    const int height = std::max(panelHeight, root ? qCeil(root->implicitHeight()) : panelHeight);
    if (height == m_panel->height())
        return;
    // Grows downwards: the fields the user is typing in stay where they are.
    WindowPlacement::fixSize(*m_panel, QSize(panelWidth, height));
}

void LoginWindowController::show()
{
    // Only a hidden panel gets a new view and is recentred. Showing it while visible just raises
    // and refocuses it and keeps the current view model.
    if (!m_panel->isVisible()) {
        installLoginView();
        WindowPlacement::centreOnScreen(*m_panel);
    }
    m_panel->show();
    m_panel->raise();
    m_panel->requestActivate();
    m_focusCoordinator.requestEmailFocus();
    setLoginActive(true);
}

void LoginWindowController::close(bool completed)
{
    m_panel.hide();
    setLoginActive(false);
    if (completed)
        m_authentication.resumePendingAction();
    else
        m_authentication.setPendingAction(nullptr);
}

bool LoginWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Closed by the window manager: the window always closes and the pending action is dropped.
    if (watched == m_panel.ifMade() && event->type() == QEvent::Close) {
        setLoginActive(false);
        m_authentication.setPendingAction(nullptr);
    }
    // The base class returns false, so the close event is never swallowed and the window still
    // closes.
    return QObject::eventFilter(watched, event);
}

void LoginWindowController::setLoginActive(bool active)
{
    // Records in the app-wide activity registry whether the login feature is in use.
    AppFeatureActivity::shared().set(AppFeatureActivity::Feature::login, active);
}

} // namespace quorril
