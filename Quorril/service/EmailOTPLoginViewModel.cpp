/*
 * Drives the e-mail code sign-in view. The constructor starts a one-second clock timer, and each
 * tick refreshes m_now and flags an expired code; every state change emits changed(), so QML
 * rereads all properties. requestCode starts sendCode, which on success calls beginChallenge to
 * record the challenge address, expiry and resend cooldown and move to the otp step. setOtp
 * filters the input and starts submitLogin once six number characters are present. Both coroutines
 * block re-entry with m_isSendingCode or m_isLoggingIn, check a QPointer after each await, and end
 * with finishIfRetired, so a retired view deletes itself only when no request is in flight.
 */
#include "EmailOTPLoginViewModel.h"

#include "AppAPIError.h"
#include "AuthenticationManager.h"
#include "LoginFocusCoordinator.h"
#include "ServiceLog.h"
#include "l10n/L10n.h"
#include "foundation/BackgroundTask.h"
#include "foundation/Clock.h"
#include "foundation/Preferences.h"

#include <QRegularExpression>
#include <QTimer>
#include <cmath>

namespace quorril {

using namespace std::chrono_literals;

namespace {
// Number of code cells: filteredCode stops keeping characters at this count, and setOtp submits
// when it is reached.
constexpr int kCodeLength = 6;
// Resend cooldown used when the server reports that codes were requested too often; sendCode uses
// it both as the new challenge's retry time and for m_cooldownEndsAt.
constexpr qint64 kTooFrequentCooldownSeconds = 90;
} // namespace

// m_now starts at the clock's time, so hasActiveChallenge and cooldownRemaining have a reference
// before the first tick.
EmailOTPLoginViewModel::EmailOTPLoginViewModel(AuthenticationManager &authentication,
                                               LoginFocusCoordinator &focusCoordinator, Clock &clock,
                                               CloseHandler onClose, QObject *parent)
    : QObject(parent)
    , m_authentication(&authentication)
    , m_focusCoordinator(&focusCoordinator)
    , m_clock(clock)
    , m_onClose(std::move(onClose))
    , m_timer(clock.createTimer(this))
    , m_now(clock.now())
{
    // Each tick refreshes m_now, so countdowns and expiry move forward once a second; retire stops
    // this timer.
    connect(m_timer, &ClockTimer::timeout, this, &EmailOTPLoginViewModel::tick);
    m_timer->start(1s);
    // A new e-mail request from the focus coordinator drops the view back to the email step and
    // focuses the address field, keeping any active challenge.
    connect(&focusCoordinator, &LoginFocusCoordinator::emailRequestIDChanged, this, [this] {
        m_step = Step::email;
        Q_EMIT changed();
        focusEmailInput();
    });
    // A change of the language preference re-emits changed(), so every text property is reread in
    // the newly displayed language; other keys are ignored.
    connect(&Preferences::standard(), &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String(AppLanguage::preferenceKey))
            Q_EMIT changed();
    });
}

AppLanguage EmailOTPLoginViewModel::language() const
{
    return AppLanguage::displayed(Preferences::standard(), AppLanguage::systemPreferredLanguages());
}

QString EmailOTPLoginViewModel::text(L10nKey key) const
{
    return L10n::text(key, language());
}

QString EmailOTPLoginViewModel::normalizedEmail() const
{
    return m_email.trimmed().toLower();
}

bool EmailOTPLoginViewModel::isValidEmail(const QString &normalizedEmail)
{
    static const QRegularExpression pattern(QString::fromLatin1("^[A-Z0-9._%+\\-]+@[A-Z0-9.\\-]+\\.[A-Z]{2,}$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(normalizedEmail).hasMatch();
}

QString EmailOTPLoginViewModel::filteredCode(const QString &text)
{
    // Number characters of any script count (full-width digits from an input method too).
    QList<uint> kept;
    // Iterates by code point, so a character outside the BMP counts once; non-number characters
    // are skipped, e.g. "12-34 56789" keeps "123456".
    for (const uint codePoint : text.toUcs4()) {
        if (kept.size() == kCodeLength)
            break;
        if (QChar::isNumber(char32_t(codePoint)))
            kept.append(codePoint);
    }
    // The 32-bit code points kept in QList<uint> are reinterpreted as char32_t for fromUcs4.
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(kept.constData()), kept.size());
}

bool EmailOTPLoginViewModel::hasActiveChallenge() const
{
    // Active only while a challenge address exists and the cached m_now, refreshed by tick or
    // beginChallenge, is before the expiry; with no expiry set it is false.
    return !m_challengeEmail.isEmpty() && m_codeExpiresAt && m_now < *m_codeExpiresAt;
}

qint64 EmailOTPLoginViewModel::cooldownRemaining() const
{
    if (!m_cooldownEndsAt)
        return 0;
    // Partial seconds round up, so 89.2 s left shows 90. Past end times clamp to 0, so the
    // countdown reads 0 only when the cooldown is over.
    const double seconds = m_now.msecsTo(*m_cooldownEndsAt) / 1000.0;
    return qMax<qint64>(0, qint64(std::ceil(seconds)));
}

bool EmailOTPLoginViewModel::canResend() const
{
    return cooldownRemaining() == 0;
}

QString EmailOTPLoginViewModel::title() const
{
    return text(m_step == Step::otp ? L10nKey::authOTPTitle : L10nKey::authTitle);
}

QString EmailOTPLoginViewModel::emailPrimaryButtonTitle() const
{
    if (m_isSendingCode)
        return text(L10nKey::authSendingCode);
    // The button offers to go back to the code only when the normalized typed address is the one
    // the live challenge was sent to.
    if (hasActiveChallenge() && normalizedEmail() == m_challengeEmail)
        return text(L10nKey::authBackToOTP);
    return text(L10nKey::authContinue);
}

bool EmailOTPLoginViewModel::showsBackToOTPLink() const
{
    // The converse case: a live challenge exists but the typed address differs, so a link back to
    // the code is offered instead.
    return hasActiveChallenge() && normalizedEmail() != m_challengeEmail;
}

QString EmailOTPLoginViewModel::otpSentTo() const
{
    return L10n::format(L10nKey::authOTPSentTo, language(), {m_challengeEmail});
}

QString EmailOTPLoginViewModel::resendTitle() const
{
    const qint64 remaining = cooldownRemaining();
    if (remaining <= 0)
        return text(L10nKey::authResend);
    return L10n::format(L10nKey::authResendCountdown, language(), {remaining});
}

QStringList EmailOTPLoginViewModel::digits() const
{
    // One cell per code point, padded with empty strings to six cells; e.g. "12" gives
    // ["1","2","","","",""].
    const QList<uint> codePoints = m_otp.toUcs4();
    QStringList cells;
    for (int i = 0; i < kCodeLength; ++i) {
        cells.append(i < codePoints.size()
                         ? QString::fromUcs4(reinterpret_cast<const char32_t *>(&codePoints[i]), 1)
                         : QString());
    }
    return cells;
}

QString EmailOTPLoginViewModel::statusKindName() const
{
    switch (m_statusKind) {
    case StatusKind::success: return QString::fromLatin1("success");
    case StatusKind::error: return QString::fromLatin1("error");
    case StatusKind::none: break;
    }
    return QString::fromLatin1("none");
}

void EmailOTPLoginViewModel::setStatus(StatusKind kind, std::optional<L10nKey> message)
{
    m_statusKind = kind;
    // A none status never carries a message, whatever was passed.
    m_statusKey = kind == StatusKind::none ? std::nullopt : message;
    Q_EMIT changed();
}

void EmailOTPLoginViewModel::setEmail(const QString &email)
{
    m_email = email;
    // Editing the address clears an error banner, but only on the email step; other statuses stay.
    if (m_step == Step::email && m_statusKind == StatusKind::error)
        setStatus(StatusKind::none);
    Q_EMIT changed();
}

void EmailOTPLoginViewModel::setOtp(const QString &text)
{
    const QString filtered = filteredCode(text);
    m_otp = filtered;
    Q_EMIT changed(); // also when filtering changed nothing, so the field shows the kept text
    // Editing the code clears the last submitted one. submitLogin skips a code equal to
    // m_lastSubmittedCode, so this lets the same six digits be sent again after an edit.
    if (m_lastSubmittedCode && *m_lastSubmittedCode != m_otp)
        m_lastSubmittedCode.reset();
    // Submits by itself once six code points are present and no sign-in is running; an expired
    // code is not sent.
    if (m_otp.toUcs4().size() == kCodeLength && !m_isLoggingIn) {
        if (isExpired())
            return; // the next tick shows the expiry
        runInBackground(submitLogin(), lcService, "Signing in");
    }
}

// Maps the rethrown error by type: storage failures get the local storage text and API errors
// their own key. Anything else, or a null pointer, gets the generic server error.
L10nKey EmailOTPLoginViewModel::messageKey(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const AuthenticationStorageError &) {
        return L10nKey::authLocalStorageError;
    } catch (const AppAPIError &apiError) {
        return apiError.messageKey();
    } catch (...) {
    }
    return L10nKey::authServerError;
}

QString EmailOTPLoginViewModel::localizedMessage(const std::exception_ptr &error) const
{
    return text(messageKey(error));
}

void EmailOTPLoginViewModel::logFailure(const char *what, const std::exception_ptr &error)
{
    // API errors are not logged again, standard exceptions log their what() text, and unknown or
    // null errors log only the step name.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const AppAPIError &) {
        return; // the REST client logged the failed call, with its path and code
    } catch (const std::exception &failure) {
        qCWarning(lcService).nospace() << what << " failed: " << failure.what();
        return;
    } catch (...) {
    }
    qCWarning(lcService).nospace() << what << " failed";
}

void EmailOTPLoginViewModel::appear()
{
    // Starts from the manager's stored address on the email step. An expired session sets its
    // banner directly instead of through setStatus, so one changed() covers both changes.
    m_email = m_authentication ? m_authentication->email() : QString();
    m_step = Step::email;
    if (m_authentication && m_authentication->hasSessionExpired()) {
        m_statusKind = StatusKind::error;
        m_statusKey = L10nKey::authSessionExpired;
    }
    Q_EMIT changed();
    focusEmailInput();
}

void EmailOTPLoginViewModel::focusEmailInput()
{
    // One turn of the main loop later, so the field exists when focus moves.
    QTimer::singleShot(0, this, [this] {
        if (m_step == Step::email)
            focus(QString::fromLatin1("email"));
    });
}

void EmailOTPLoginViewModel::requestCode(bool isResend)
{
    runInBackground(sendCode(isResend), lcService, "Sending the code");
}

QCoro::Task<void> EmailOTPLoginViewModel::sendCode(bool isResend)
{
    // Continuing with the same address while its code is live reopens the code step instead of
    // sending another code; a resend skips this check.
    if (!isResend && hasActiveChallenge() && normalizedEmail() == m_challengeEmail) {
        returnToExistingCode();
        co_return;
    }
    if (!isValidEmail(normalizedEmail())) {
        setStatus(StatusKind::error, L10nKey::authInvalidEmail);
        focus(QString::fromLatin1("email"));
        co_return;
    }
    // Validation runs before the busy check, so an invalid address still shows its error while a
    // send is in flight.
    if (m_isSendingCode || !m_authentication)
        co_return;
    m_isSendingCode = true;
    setStatus(StatusKind::none);
    // A resend goes to the challenge address, not to whatever the field holds now.
    const QString address = isResend ? m_challengeEmail : normalizedEmail();

    // The view can be deleted during the await; self becomes null then, and the coroutine must not
    // touch members.
    QPointer<EmailOTPLoginViewModel> self(this);
    std::optional<EmailOTPChallenge> challenge;
    std::exception_ptr failure;
    try {
        challenge = co_await m_authentication->sendOTP(address);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;

    if (challenge) {
        // beginChallenge clears any earlier status and moves to the otp step.
        beginChallenge(address, challenge->aliveSeconds, challenge->retrySeconds);
    } else {
        bool tooFrequent = false;
        try {
            std::rethrow_exception(failure);
        } catch (const AppAPIError &error) {
            tooFrequent = error.isServerCode(AppAPIError::otpTooFrequentCode);
        } catch (...) {
        }
        if (tooFrequent) {
            // A code went out recently: treat it as sent and hold the resend back.
            if (!isResend)
                beginChallenge(address, 300, kTooFrequentCooldownSeconds);
            // Set after beginChallenge, so the cooldown counts from now for first requests and
            // resends alike.
            m_cooldownEndsAt = m_clock.now().addSecs(kTooFrequentCooldownSeconds);
        } else {
            logFailure("Sending the code", failure);
            setStatus(StatusKind::error, messageKey(failure));
            // Focus returns to the field the request came from.
            focus(isResend ? QString::fromLatin1("otp") : QString::fromLatin1("email"));
        }
    }
    // The flag is cleared before finishIfRetired, which deletes only once no busy flag remains
    // set.
    m_isSendingCode = false;
    Q_EMIT changed();
    finishIfRetired();
}

void EmailOTPLoginViewModel::beginChallenge(const QString &email, qint64 aliveSeconds, qint64 retrySeconds)
{
    // m_now is refreshed first, so expiry and cooldown count from the send time. Both are at least
    // one second, so an alive time of 0 from the server still opens a challenge that expires one
    // second later.
    m_now = m_clock.now();
    m_challengeEmail = email;
    m_email = email;
    m_cooldownEndsAt = m_now.addSecs(qMax<qint64>(1, retrySeconds));
    m_codeExpiresAt = m_now.addSecs(qMax<qint64>(1, aliveSeconds));
    m_otp.clear();
    m_lastSubmittedCode.reset();
    m_statusKind = StatusKind::none;
    m_statusKey.reset();
    m_step = Step::otp;
    Q_EMIT changed();
    focus(QString::fromLatin1("otp"));
}

void EmailOTPLoginViewModel::returnToExistingCode()
{
    if (!hasActiveChallenge())
        return;
    m_email = m_challengeEmail;
    m_step = Step::otp;
    setStatus(StatusKind::none);
    focus(QString::fromLatin1("otp"));
}

void EmailOTPLoginViewModel::changeEmail()
{
    m_step = Step::email;
    // The field is refilled with the challenge address, so editing starts from it.
    m_email = m_challengeEmail;
    setStatus(StatusKind::none);
    focus(QString::fromLatin1("email"));
}

void EmailOTPLoginViewModel::retire()
{
    // Stopping the timer ends the ticks; deletion still waits for finishIfRetired.
    m_retired = true;
    m_timer->stop();
    finishIfRetired();
}

void EmailOTPLoginViewModel::finishIfRetired()
{
    // deleteLater rather than delete, so a caller still on the stack finishes first.
    if (m_retired && !m_isSendingCode && !m_isLoggingIn && !m_isFinishingSignIn)
        deleteLater();
}

void EmailOTPLoginViewModel::close()
{
    if (m_onClose)
        m_onClose(false);
}

QCoro::Task<void> EmailOTPLoginViewModel::submitLogin()
{
    // These checks hold whichever path started the task, not only the automatic submit from
    // setOtp.
    if (m_otp.toUcs4().size() != kCodeLength) {
        setStatus(StatusKind::error, L10nKey::authInvalidOTP);
        co_return;
    }
    if (isExpired()) {
        setStatus(StatusKind::error, L10nKey::authOTPExpired);
        co_return;
    }
    // A code already submitted is not sent again until it changes, so a rejected code is not
    // resubmitted repeatedly.
    if (m_isLoggingIn || m_lastSubmittedCode == m_otp || !m_authentication)
        co_return;
    m_isLoggingIn = true;
    m_lastSubmittedCode = m_otp;
    setStatus(StatusKind::none);

    QPointer<EmailOTPLoginViewModel> self(this);
    std::optional<AuthenticationLoginResult> result;
    std::exception_ptr failure;
    try {
        // Signs in with m_challengeEmail, the address the code went to, not the field's current
        // text.
        result = co_await m_authentication->login(m_challengeEmail, m_otp);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;

    if (!result) {
        m_isLoggingIn = false;
        logFailure("Signing in", failure);
        setStatus(StatusKind::error, messageKey(failure));
        focus(QString::fromLatin1("otp"));
        finishIfRetired();
        co_return;
    }
    m_isLoggingIn = false;
    // A warning key from the result replaces the default success text.
    setStatus(StatusKind::success, result->warningKey.value_or(L10nKey::authLoginSuccess));
    // A retired view stays alive through the pause: the completed sign-in must
    // still reach the window.
    m_isFinishingSignIn = true;
    // The success banner stays visible for 600 ms before m_onClose(true) reports completion.
    co_await m_clock.sleep(600ms);
    if (!self)
        co_return;
    m_isFinishingSignIn = false;
    if (m_onClose)
        m_onClose(true);
    finishIfRetired();
}

void EmailOTPLoginViewModel::tick()
{
    m_now = m_clock.now();
    // Sets the expired banner only once, and not during a sign-in, so the sign-in's result is not
    // overwritten; changed() still fires every second for the countdown.
    if (m_step == Step::otp && isExpired() && m_statusKey != L10nKey::authOTPExpired && !m_isLoggingIn) {
        m_statusKind = StatusKind::error;
        m_statusKey = L10nKey::authOTPExpired;
    }
    Q_EMIT changed();
}

} // namespace quorril
