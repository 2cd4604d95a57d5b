// The sign-in view's behaviour: the e-mail rule, code entry, reuse of an
// issued code, the resend cooldown and code expiry on a manual clock, the
// "sent too recently" path, verification and the error-to-text table.
#include "AwaitResult.h"
#include "LogCapture.h"
#include "SignedInAccount.h"
#include "TestSupport.h"
#include "l10n/L10n.h"
#include "foundation/Preferences.h"
#include "service/AppAPIError.h"
#include "service/EmailOTPLoginViewModel.h"
#include "service/LoginFocusCoordinator.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quorril;
using namespace std::chrono_literals;
using hushwend::local::RestReply;
using hushwend::test::awaitResult;
using hushwend::test::SignedInAccount;

// Registers std::exception_ptr so errorToText_data can hold it in a column.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {
const QString kSendPath = QStringLiteral("/user/sendCodeByEmail");
const QString kLoginPath = QStringLiteral("/user/registerAndLogin/email");
// English text for a key, which model output is compared with; initTestCase sets the language to
// english.
QString en(L10nKey key) { return L10n::text(key, AppLanguage::english); }
} // namespace

class TestEmailOTPLoginViewModel : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SignedInAccount> m_account;
    std::unique_ptr<AuthenticationManager> m_manager;
    std::unique_ptr<LoginFocusCoordinator> m_focus;
    std::unique_ptr<EmailOTPLoginViewModel> m_model;
    // Records each close callback's completed flag in call order.
    QList<bool> m_closes;

    int codeRequests() const { return int(m_account->service.receivedRequests(kSendPath).size()); }
    int loginRequests() const { return int(m_account->service.receivedRequests(kLoginPath).size()); }

    // Asks for a code for `email` in the e-mail step and returns the mailed code.
    QString requestCode(const QString &email = QStringLiteral("sage@example.com"))
    {
        m_model->setEmail(email);
        awaitResult(m_model->sendCode(false));
        // The address is trimmed and lowercased before the mailed code is looked up, and an empty
        // string comes back when no code was mailed.
        return hushwend::local::Account::lastEmailCode(m_account->service, email.trimmed().toLower()).value_or(QString());
    }

private Q_SLOTS:
    // The language preference is set once for the run; slots that change it set it back to
    // english.
    void initTestCase()
    {
        hushwend::test::isolateUserFolders(m_home);
        Preferences::standard().setString("quorril.language", "english");
    }

    // Every slot starts with a fresh account, manager, focus coordinator and model, with appear
    // already called.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_account = std::make_unique<SignedInAccount>(m_dir->path());
        QVERIFY(m_account->start());
        m_manager = m_account->makeManager();
        m_focus = std::make_unique<LoginFocusCoordinator>();
        m_closes.clear();
        m_model = std::make_unique<EmailOTPLoginViewModel>(*m_manager, *m_focus, m_account->clock,
                                                           [this](bool completed) { m_closes.append(completed); });
        m_model->appear();
    }

    // The model is released before init replaces the manager and focus coordinator it was built
    // with.
    void cleanup() { m_model.reset(); }

    void emailRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "sage@example.com" << true;
        QTest::newRow("plus, dots and hyphens") << "first.last+tag@mail-host.example.org" << true;
        QTest::newRow("spaces, line break and capitals") << "  Sage@Example.COM\n" << true;
        QTest::newRow("no dot after the at sign") << "sage@example" << false;
        QTest::newRow("one-letter ending") << "sage@example.c" << false;
        QTest::newRow("two at signs") << "sage@@example.com" << false;
        QTest::newRow("empty") << "" << false;
    }

    void emailRule()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        m_model->setEmail(typed);
        awaitResult(m_model->sendCode(false));
        // An invalid address sends no request at all.
        QCOMPARE(codeRequests(), valid ? 1 : 0);
        if (valid) {
            const QString normalized = typed.trimmed().toLower();
            QCOMPARE(m_account->service.receivedRequests(kSendPath).first().query.queryItemValue("email"), normalized);
            QCOMPARE(m_model->step(), EmailOTPLoginViewModel::Step::otp);
            QCOMPARE(m_model->email(), normalized);
            // The sent-to text uses the normalized address, not the typed one.
            QCOMPARE(m_model->otpSentTo(), QStringLiteral("Code sent to ") + normalized);
        } else {
            QCOMPARE(m_model->statusMessage(), en(L10nKey::authInvalidEmail));
            // Typing clears the error banner in the e-mail step.
            m_model->setEmail(typed + "x");
            // Typing after an invalid-address error clears the banner.
            QCOMPARE(m_model->statusKind(), EmailOTPLoginViewModel::StatusKind::none);
        }
    }

    // Rows: non-digits are dropped, input past six digits is cut to six, and digits from other
    // scripts, full-width or Arabic-Indic, are kept as typed.
    void codeEntry_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("space and dash pasted") << "12 3-456" << "123456";
        QTest::newRow("seven digits") << "1234567" << "123456";
        QTest::newRow("letters never appear") << "a1b2" << "12";
        QTest::newRow("full-width digits stay") << QString::fromUtf8("１２３") << QString::fromUtf8("１２３");
        QTest::newRow("mixed scripts") << QString::fromUtf8("٣4x５") << QString::fromUtf8("٣4５");
    }

    void codeEntry()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        // The static filter and the model's setter keep the same characters.
        QCOMPARE(EmailOTPLoginViewModel::filteredCode(typed), kept);
        m_model->setOtp(typed);
        QCOMPARE(m_model->otp(), kept);
        // digits() splits the kept code one character per entry.
        QCOMPARE(m_model->digits().join(QString()), kept);
    }

    void sixDigitsVerifyByThemselvesAndARejectedCodeIsNotResent()
    {
        const QString code = requestCode();
        QVERIFY(!code.isEmpty());
        // A wrong code that is sure to differ from the real one.
        const QString wrong = code == "111111" ? "222222" : "111111";
        // Six digits submit without a button press; QTRY_COMPARE waits because the check finishes
        // asynchronously.
        m_model->setOtp(wrong);
        QTRY_COMPARE(m_model->statusMessage(), en(L10nKey::authOTPIncorrect));
        QCOMPARE(m_model->otp(), wrong);
        QCOMPARE(loginRequests(), 1);
        // The same rejected code is not sent again, either by typing it again or through
        // submitLogin.
        m_model->setOtp(wrong); // the same unchanged code is not sent again
        awaitResult(m_model->submitLogin());
        QCOMPARE(loginRequests(), 1);

        // After shortening to five digits, the correct code is pasted with a dash; the filter
        // drops the dash and the six digits submit.
        m_model->setOtp(wrong.left(5));
        m_model->setOtp(code.left(5) + "-" + code.right(1)); // a pasted correct code
        QTRY_COMPARE(m_model->statusKind(), EmailOTPLoginViewModel::StatusKind::success);
        QCOMPARE(m_model->statusMessage(), en(L10nKey::authLoginSuccess));
        QVERIFY(m_manager->isAuthenticated());
        QVERIFY(m_closes.isEmpty());
        // The close callback fires 600 ms after success on the account clock, not 599 ms, and
        // reports completed.
        m_account->clock.advance(599ms);
        QVERIFY(m_closes.isEmpty());
        m_account->clock.advance(1ms);
        QCOMPARE(m_closes, QList<bool>{true});
    }

    void signInWithAWarningStillCloses()
    {
        const QString code = requestCode();
        // The instance list fails with HTTP 500, so sign-in succeeds with the sync warning as its
        // success text.
        m_account->service.scriptReply("GET", "/user/getAllUserVirtualHdInstanceInfos", RestReply::http(500));
        m_model->setOtp(code);
        QTRY_COMPARE(m_model->statusKind(), EmailOTPLoginViewModel::StatusKind::success);
        QCOMPARE(m_model->statusMessage(), en(L10nKey::authCharacterSyncWarning));
        m_account->clock.advance(600ms);
        QCOMPARE(m_closes, QList<bool>{true});
    }

    void issuedCodeIsReused()
    {
        requestCode();
        QCOMPARE(codeRequests(), 1);
        // Going back to the e-mail step keeps the challenge, so the button offers a return to the
        // code.
        m_model->changeEmail();
        QCOMPARE(m_model->step(), EmailOTPLoginViewModel::Step::email);
        QCOMPARE(m_model->emailPrimaryButtonTitle(), en(L10nKey::authBackToOTP));
        // After normalization this is the same address, so the existing challenge is reused and no
        // second code is requested.
        m_model->setEmail(" SAGE@example.com ");
        awaitResult(m_model->sendCode(false));
        QCOMPARE(codeRequests(), 1);
        QCOMPARE(m_model->step(), EmailOTPLoginViewModel::Step::otp);

        // Another address offers the way back to the code already sent.
        m_model->changeEmail();
        m_model->setEmail("other@example.com");
        // A different address still shows the link back, but the main button becomes Continue.
        QVERIFY(m_model->showsBackToOTPLink());
        QCOMPARE(m_model->emailPrimaryButtonTitle(), en(L10nKey::authContinue));
        m_model->returnToExistingCode();
        QCOMPARE(m_model->email(), QStringLiteral("sage@example.com"));
        QCOMPARE(m_model->step(), EmailOTPLoginViewModel::Step::otp);

        // Sending for the other address starts a new challenge.
        m_model->changeEmail();
        m_model->setEmail("other@example.com");
        // Sending for the new address requests a second code and moves the challenge to that
        // address.
        awaitResult(m_model->sendCode(false));
        QCOMPARE(codeRequests(), 2);
        QCOMPARE(m_model->challengeEmail(), QStringLiteral("other@example.com"));
    }

    void cooldownAndExpiry()
    {
        requestCode();
        // The cooldown counts down from 90 s on the account clock, and resend is allowed once it
        // reaches zero.
        QCOMPARE(m_model->resendTitle(), QStringLiteral("Resend in 90s"));
        QVERIFY(!m_model->resendEnabled());
        m_account->clock.advance(1s);
        QCOMPARE(m_model->resendTitle(), QStringLiteral("Resend in 89s"));
        m_account->clock.advance(89s);
        QCOMPARE(m_model->resendTitle(), en(L10nKey::authResend));
        QVERIFY(m_model->resendEnabled());

        awaitResult(m_model->sendCode(true)); // a resend goes to the challenge's address
        QCOMPARE(codeRequests(), 2);
        // The code lives 300 s from the resend: at 299 s nothing shows, and at 300 s the expiry
        // text appears.
        m_account->clock.advance(299s);
        QCOMPARE(m_model->statusKind(), EmailOTPLoginViewModel::StatusKind::none);
        m_account->clock.advance(1s);
        QCOMPARE(m_model->statusMessage(), en(L10nKey::authOTPExpired));
        // Once the code has expired, six typed digits send no login, and the challenge is gone.
        m_model->setOtp("123456"); // typed after the expiry: nothing is sent
        QCOMPARE(loginRequests(), 0);
        QVERIFY(!m_model->hasActiveChallenge());
    }

    void zeroLifetimesGiveOneSecond()
    {
        // The reply gives a zero lifetime and a negative retry time; each is raised to one second.
        m_account->service.scriptReply("POST", kSendPath, RestReply::success(QJsonObject{{"alvieSeconds", 0}, {"retrySeconds", -5}}));
        requestCode();
        QCOMPARE(m_model->cooldownRemaining(), 1);
        QCOMPARE(*m_model->codeExpiresAt(), m_account->clock.now().addSecs(1));
    }

    void sentTooRecently()
    {
        // A refused first request is still treated as sent: the code step opens with no banner, a
        // 300 s expiry and a 90 s cooldown.
        m_account->service.scriptReply("POST", kSendPath, RestReply::failure(2241, "too frequent"));
        requestCode();
        // A first request opens the code step as if the code had been sent, without a banner.
        QCOMPARE(m_model->step(), EmailOTPLoginViewModel::Step::otp);
        QCOMPARE(m_model->statusKind(), EmailOTPLoginViewModel::StatusKind::none);
        QCOMPARE(*m_model->codeExpiresAt(), m_account->clock.now().addSecs(300));
        QCOMPARE(m_model->cooldownRemaining(), 90);

        // A resend refused the same way only holds the resend back, keeping code and challenge.
        m_account->clock.advance(100s);
        // 100 s later a refused resend keeps the typed code, leaves the expiry at its original
        // time (200 s left) and restarts the 90 s cooldown.
        m_model->setOtp("12");
        m_account->service.scriptReply("POST", kSendPath, RestReply::failure(2241, "too frequent"));
        awaitResult(m_model->sendCode(true));
        QCOMPARE(m_model->otp(), QStringLiteral("12"));
        QCOMPARE(*m_model->codeExpiresAt(), m_account->clock.now().addSecs(200));
        QCOMPARE(m_model->cooldownRemaining(), 90);
        QCOMPARE(m_model->statusKind(), EmailOTPLoginViewModel::StatusKind::none);
    }

    void failedCodeRequestShowsItsText()
    {
        m_account->service.scriptReply("POST", kSendPath, RestReply::http(502));
        // Collects what the hushwend.service category logs during the request.
        hushwend::test::LogCapture log("hushwend.service");
        requestCode();
        QCOMPARE(m_model->step(), EmailOTPLoginViewModel::Step::email);
        QCOMPARE(m_model->statusMessage(), en(L10nKey::authServerError));
        QVERIFY(!m_model->isSendingCode());
        // Logged once, with its status.
        QCOMPARE(log.messages().size(), 1);
        QVERIFY2(log.text().contains("httpStatus(502)"), qPrintable(log.text()));
    }

    // The table from error to text key: known service codes get their own texts, session errors
    // share one, network and storage have their own, and every other error gets the server-error
    // text.
    void errorToText_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<L10nKey>("key");
        const auto api = [](AppAPIError e) { return std::make_exception_ptr(e); };
        using K = AppAPIError::Kind;
        QTest::newRow("2211") << api(AppAPIError::serverCode(2211)) << L10nKey::authOTPExpired;
        QTest::newRow("2212") << api(AppAPIError::serverCode(2212)) << L10nKey::authOTPIncorrect;
        QTest::newRow("2241") << api(AppAPIError::serverCode(2241)) << L10nKey::authOTPTooFrequent;
        QTest::newRow("2244") << api(AppAPIError::serverCode(2244)) << L10nKey::authInvalidRequest;
        QTest::newRow("other code") << api(AppAPIError::serverCode(9)) << L10nKey::authServerError;
        QTest::newRow("http status") << api(AppAPIError::httpStatus(500)) << L10nKey::authServerError;
        QTest::newRow("invalid response") << api(AppAPIError(K::invalidResponse)) << L10nKey::authServerError;
        QTest::newRow("missing data") << api(AppAPIError(K::missingData)) << L10nKey::authServerError;
        QTest::newRow("missing device") << api(AppAPIError(K::missingDeviceIdentifier)) << L10nKey::authServerError;
        QTest::newRow("authentication") << api(AppAPIError(K::authenticationRequired)) << L10nKey::authSessionExpired;
        QTest::newRow("missing token") << api(AppAPIError(K::missingToken)) << L10nKey::authSessionExpired;
        QTest::newRow("network") << api(AppAPIError(K::networkUnavailable)) << L10nKey::authNetworkError;
        QTest::newRow("session storage") << std::make_exception_ptr(AuthenticationStorageError()) << L10nKey::authLocalStorageError;
        QTest::newRow("anything else") << std::make_exception_ptr(std::runtime_error("x")) << L10nKey::authServerError;
    }

    void errorToText()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(L10nKey, key);
        QCOMPARE(EmailOTPLoginViewModel::messageKey(error), key);
        // With the language set to english, the localized text is the English text for the same
        // key.
        QCOMPARE(m_model->localizedMessage(error), en(key));
    }

    void focusRequestReturnsToTheEmailStep()
    {
        requestCode();
        m_model->setOtp("12");
        // A focus request sends the model back to the e-mail step but keeps the typed code and the
        // challenge.
        m_focus->requestEmailFocus();
        QCOMPARE(m_model->step(), EmailOTPLoginViewModel::Step::email);
        QCOMPARE(m_model->otp(), QStringLiteral("12"));
        QVERIFY(m_model->hasActiveChallenge());
    }

    // A request the service rejects for the session of a signed-in user
    // signs out; the sign-in view then says the session expired, until the
    // user has signed in again.
    void expiredSessionIsExplained_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("english") << "english" << "Your session has expired. Please sign in again.";
        QTest::newRow("chinese") << "chinese" << "登录状态已过期，请重新登录。";
    }
    void expiredSessionIsExplained()
    {
        QFETCH(QString, language);
        QFETCH(QString, message);
        // The language is set before the failure, so the expiry text checked below is in that
        // language.
        Preferences::standard().setString("quorril.language", language);
        m_account->signIn(*m_manager);
        // An HTTP 401 on chat history while signed in signs out, and later sign-in views show the
        // expiry as an error.
        m_account->service.scriptReply("POST", "/ai/agent/queryUserChatHistory", RestReply::http(401));
        QVERIFY(hushwend::test::failureOf<AppAPIError>(m_manager->fetchChatHistoryPage("860000000000108", m_account->clock.now(), 1)));
        QVERIFY(!m_manager->isAuthenticated());

        const auto fresh = [this] {
            auto model = std::make_unique<EmailOTPLoginViewModel>(*m_manager, *m_focus, m_account->clock,
                                                                  [](bool) {});
            model->appear();
            return model;
        };
        auto model = fresh();
        QCOMPARE(model->statusKind(), EmailOTPLoginViewModel::StatusKind::error);
        QCOMPARE(model->statusMessage(), message);

        // After signing in again, a new view shows no status.
        m_account->signIn(*m_manager);
        QCOMPARE(fresh()->statusKind(), EmailOTPLoginViewModel::StatusKind::none);
        Preferences::standard().setString("quorril.language", "english");
    }

    // Signing out and a rejected code while signed out are no expiry.
    void noExpiryWithoutASession()
    {
        QVERIFY(!m_manager->isAuthenticated());
        // An HTTP 401 on sending a code while signed out, and an explicit clearSession, both leave
        // no expiry banner.
        m_account->service.scriptReply("POST", kSendPath, RestReply::http(401));
        QVERIFY(hushwend::test::failureOf<AppAPIError>(m_manager->sendOTP("sage@example.com")));
        m_account->signIn(*m_manager);
        m_manager->clearSession();
        m_model->appear();
        QCOMPARE(m_model->statusKind(), EmailOTPLoginViewModel::StatusKind::none);
    }

    void followsTheLanguage()
    {
        QCOMPARE(m_model->title(), QStringLiteral("Sign in"));
        // The title follows the preference change on the existing model.
        Preferences::standard().setString("quorril.language", "chinese");
        QCOMPARE(m_model->title(), L10n::text(L10nKey::authTitle, AppLanguage::chinese));
        QVERIFY(m_model->title() != QStringLiteral("Sign in"));
        Preferences::standard().setString("quorril.language", "english");
    }
};

QTEST_GUILESS_MAIN(TestEmailOTPLoginViewModel)
#include "tst_email_otp_login_view_model.moc"
