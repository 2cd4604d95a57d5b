#pragma once

#include "l10n/AppLanguage.h"
#include "l10n/L10nKey.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <exception>
#include <functional>
#include <optional>

namespace quorril {

class AuthenticationManager;
class Clock;
class ClockTimer;
class LoginFocusCoordinator;

// The state and behaviour of the e-mail code sign-in view: the e-mail step,
// the six-cell code step, the issued code (challenge) with its expiry and
// resend cooldown, and the banners. The QML view only draws it. Every
// property notifies through changed().
class EmailOTPLoginViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The sign-in window builds its view model.")
    Q_PROPERTY(QString step READ stepName NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString otp READ otp WRITE setOtp NOTIFY changed)
    Q_PROPERTY(QString challengeEmail READ challengeEmail NOTIFY changed)
    Q_PROPERTY(bool isSendingCode READ isSendingCode NOTIFY changed)
    Q_PROPERTY(bool isLoggingIn READ isLoggingIn NOTIFY changed)
    Q_PROPERTY(QString statusKind READ statusKindName NOTIFY changed)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString emailPrimaryButtonTitle READ emailPrimaryButtonTitle NOTIFY changed)
    Q_PROPERTY(bool showsBackToOTPLink READ showsBackToOTPLink NOTIFY changed)
    Q_PROPERTY(QString otpSentTo READ otpSentTo NOTIFY changed)
    Q_PROPERTY(QString resendTitle READ resendTitle NOTIFY changed)
    Q_PROPERTY(bool canResend READ canResend NOTIFY changed)
    Q_PROPERTY(bool resendEnabled READ resendEnabled NOTIFY changed)
    Q_PROPERTY(QStringList digits READ digits NOTIFY changed)

public:
    enum class Step { email, otp };
    enum class StatusKind { none, success, error };
    using CloseHandler = std::function<void(bool completed)>;

    EmailOTPLoginViewModel(AuthenticationManager &authentication, LoginFocusCoordinator &focusCoordinator,
                           Clock &clock, CloseHandler onClose, QObject *parent = nullptr);

    Step step() const { return m_step; }
    QString stepName() const { return m_step == Step::email ? QStringLiteral("email") : QStringLiteral("otp"); }
    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString otp() const { return m_otp; }
    // The code input's change handler: keeps the first six number characters
    // and verifies by itself once six are present.
    void setOtp(const QString &text);
    QString challengeEmail() const { return m_challengeEmail; }
    bool isSendingCode() const { return m_isSendingCode; }
    bool isLoggingIn() const { return m_isLoggingIn; }
    StatusKind statusKind() const { return m_statusKind; }
    QString statusKindName() const;
    // In the language shown now, which may have changed since the status was set.
    QString statusMessage() const { return m_statusKey ? text(*m_statusKey) : QString(); }
    std::optional<QDateTime> cooldownEndsAt() const { return m_cooldownEndsAt; }
    std::optional<QDateTime> codeExpiresAt() const { return m_codeExpiresAt; }

    AppLanguage language() const;
    QString normalizedEmail() const;
    bool hasActiveChallenge() const;
    qint64 cooldownRemaining() const;
    bool canResend() const;
    bool resendEnabled() const { return canResend() && !m_isSendingCode && !m_isLoggingIn; }
    QString title() const;
    QString emailPrimaryButtonTitle() const;
    bool showsBackToOTPLink() const;
    QString otpSentTo() const;
    QString resendTitle() const;
    QStringList digits() const;

    static bool isValidEmail(const QString &normalizedEmail);
    static QString filteredCode(const QString &text);
    // The text key shown for a failed step.
    static L10nKey messageKey(const std::exception_ptr &error);
    QString localizedMessage(const std::exception_ptr &error) const;
    // Logs a failure that becomes a status text, unless the REST client
    // logged it already: once, with its safe description.
    static void logFailure(const char *what, const std::exception_ptr &error);

    // Triggers of the view; the asynchronous ones start a task that runs on.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void requestCode(bool isResend);
    Q_INVOKABLE void returnToExistingCode();
    Q_INVOKABLE void changeEmail();
    Q_INVOKABLE void close();
    // The window installed a newer view: stop ticking and go once no request is in flight.
    void retire();

    QCoro::Task<void> sendCode(bool isResend);
    QCoro::Task<void> submitLogin();
    void beginChallenge(const QString &email, qint64 aliveSeconds, qint64 retrySeconds);
    void tick();

Q_SIGNALS:
    void changed();
    // "email" or "otp": the view moves keyboard focus there.
    void focusRequested(const QString &field);

private:
    void setStatus(StatusKind kind, std::optional<L10nKey> message = std::nullopt);
    void focus(const QString &field) { Q_EMIT focusRequested(field); }
    void focusEmailInput();
    QString text(L10nKey key) const;
    void finishIfRetired();
    bool isExpired() const { return m_codeExpiresAt && m_now >= *m_codeExpiresAt; }

    QPointer<AuthenticationManager> m_authentication;
    QPointer<LoginFocusCoordinator> m_focusCoordinator;
    Clock &m_clock;
    CloseHandler m_onClose;
    ClockTimer *m_timer;

    Step m_step = Step::email;
    QString m_email;
    QString m_challengeEmail;
    QString m_otp;
    bool m_isSendingCode = false;
    bool m_isLoggingIn = false;
    std::optional<QDateTime> m_cooldownEndsAt;
    std::optional<QDateTime> m_codeExpiresAt;
    QDateTime m_now;
    StatusKind m_statusKind = StatusKind::none;
    std::optional<L10nKey> m_statusKey;
    std::optional<QString> m_lastSubmittedCode;
    bool m_retired = false;
    bool m_isFinishingSignIn = false;
};

} // namespace quorril
