#pragma once

#include "ui/DeferredQuickView.h"
#include "LoginFocusCoordinator.h"
#include "LoginWindowControlling.h"

#include <QObject>
#include <QPointer>


namespace quorril {

class AuthenticationManager;
class Clock;
class EmailOTPLoginViewModel;

// Owns the sign-in panel: a 470 x 300 frameless window that floats above
// other windows on every desktop and is moved by its background; it grows
// taller while its content needs more room (a long error message). Closing it
// after a completed sign-in runs the account's pending action; every other
// way of closing it drops that action.
class LoginWindowController : public QObject, public LoginWindowControlling {
    Q_OBJECT
public:
    static constexpr int panelWidth = 470;
    static constexpr int panelHeight = 300;

    explicit LoginWindowController(AuthenticationManager &authentication, QObject *parent = nullptr);
    LoginWindowController(AuthenticationManager &authentication, Clock &clock, QObject *parent = nullptr);
    ~LoginWindowController() override;

    void show() override;
    void close(bool completed) override;

    QQuickView *panel() const { return m_panel.get(); }
    LoginFocusCoordinator &focusCoordinator() { return m_focusCoordinator; }
    EmailOTPLoginViewModel *viewModel() const { return m_viewModel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void installLoginView();
    void fitPanelToContent();
    void setLoginActive(bool active);

    AuthenticationManager &m_authentication;
    Clock &m_clock;
    LoginFocusCoordinator m_focusCoordinator;
    mutable DeferredQuickView m_panel;
    QPointer<EmailOTPLoginViewModel> m_viewModel;
};

} // namespace quorril
