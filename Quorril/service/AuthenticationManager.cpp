/*
 * Keeps the account's sign-in state both in memory and in an encrypted session file, and gates
 * features behind sign-in. The constructor loads the file once and judges its age against
 * sessionLifetimeSeconds. It then either restores the token, email and character instances or
 * discards the file. login saves a new file before fetching the instances, and each later store
 * rewrites the file with the original login date. The API client gets its token through a closure
 * that reads the file on every request and checks the shared TokenGuard, so clearSession cuts off
 * requests even when the file cannot be deleted. The sign-in gate holds at most one pending action
 * until resumePendingAction runs it.
 */
#include "AuthenticationManager.h"

#include "common/NotificationNames.h"
#include "l10n/L10nKey.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Clock.h"
#include "characters/PetCharacterPlugin.h"
#include "foundation/Preferences.h"

#include <QSet>
#include <mutex>

namespace quorril {

namespace {
// The chosen character is removed along with every invalid or cleared session, so a signed-out
// state keeps no choice.
const QString kSelectedCharacterKey = QString::fromLatin1("quorril.selectedCharacter");
} // namespace

// Tokens of session files that could not be deleted at sign-out. The token
// provider refuses them, so a file that outlives its sign-out is never sent.
struct AuthenticationManager::TokenGuard {
    // The set is reached both from the manager and from the token provider closure, which shares
    // the guard through a shared_ptr, so every access takes the lock.
    std::mutex lock;
    QSet<QString> revoked;

    void revoke(const QString &token)
    {
        std::lock_guard guard(lock);
        revoked.insert(token);
    }
    // login calls this for its new token, so a token revoked earlier works again if the service
    // issues it anew.
    void allow(const QString &token)
    {
        std::lock_guard guard(lock);
        revoked.remove(token);
    }
    bool isRevoked(const QString &token)
    {
        std::lock_guard guard(lock);
        return revoked.contains(token);
    }
};

AuthenticationManager::AuthenticationManager(QObject *parent)
    : AuthenticationManager(Options{}, parent)
{
}

// Clock and centre fall back to the process-wide instances when Options leaves them null; both are
// held by reference, so injected ones must outlive the manager.
AuthenticationManager::AuthenticationManager(Options options, QObject *parent)
    : QObject(parent)
    , m_clock(options.clock ? *options.clock : Clock::system())
    , m_center(options.center ? *options.center : NotificationCenter::defaultCenter())
    , m_sessionStore(std::make_shared<EncryptedSessionStore>(options.session))
    , m_tokenGuard(std::make_shared<TokenGuard>())
{
    const EncryptedSessionStore::Loaded loaded = m_sessionStore->loadWithStatus();
    const std::optional<PersistedAuthenticationSession> &session = loaded.session;
    // A login date in the future counts as valid; validity is judged once, here.
    const bool valid = session && session->loginDate.msecsTo(m_clock.now()) < sessionLifetimeSeconds * 1000;

    // The provider reads the file on every request, never the token in memory.
    m_apiClient = std::make_unique<AppAPIClient>(
        [store = m_sessionStore, guard = m_tokenGuard]() -> std::optional<QString> {
            // Reads the file rather than m_currentToken, so a save in login or a deletion in
            // clearSession takes effect on the next request; no file or a revoked token yields
            // none.
            const auto stored = store->load();
            if (!stored || guard->isRevoked(stored->token))
                return std::nullopt;
            return stored->token;
        },
        options.baseUrl);

    // Example: a login 29 days ago gives 2,505,600,000 ms, which is under the limit of
    // 2,592,000,000 ms, so the session is restored; a login exactly 30 days ago gives equal values
    // and is discarded.
    m_isAuthenticated = valid;
    if (valid) {
        m_email = session->email;
        m_virtualCharacterInfos = session->virtualCharacterInfos;
        m_currentToken = session->token;
        m_sessionLoginDate = session->loginDate;
    }
    // Runs whatever the load result was, so the account keys kept in plain preferences never
    // remain beside the session file.
    clearLegacyAuthenticationDefaults();
    // This comes before the validity branch because characterInfo searches
    // m_virtualCharacterInfos, which was filled only for a valid session; an invalid session
    // resets it just below.
    m_currentCharacterInfo = characterInfo(PetCharacter::selected());
    if (!valid) {
        // A crypto library that fails says nothing of the file: it stays, with the
        // chosen character, for a start that can read it.
        if (loaded.status != EncryptedSessionStore::LoadStatus::cryptoUnavailable) {
            // For any other status without a valid session, the file is deleted together with the
            // character choice; if deletion fails, its token is revoked instead.
            discardSessionFile();
            Preferences::standard().remove(kSelectedCharacterKey);
        }
        m_currentCharacterInfo.reset();
    }
}

AuthenticationManager::~AuthenticationManager() = default;

AuthenticationManager &AuthenticationManager::shared()
{
    // Created on first use and never deleted, so the reference stays valid for the whole run.
    static auto *instance = new AuthenticationManager();
    return *instance;
}

void AuthenticationManager::publishAuthenticated(bool value)
{
    m_isAuthenticated = value;
    Q_EMIT isAuthenticatedChanged();
}

void AuthenticationManager::publishEmail(const QString &value)
{
    m_email = value;
    Q_EMIT emailChanged();
}

void AuthenticationManager::publishCharacterInfos(const QList<VirtualCharacterInfo> &infos)
{
    m_virtualCharacterInfos = infos;
    Q_EMIT virtualCharacterInfosChanged();
}

void AuthenticationManager::setCurrentCharacterInfo(std::optional<VirtualCharacterInfo> info)
{
    m_currentCharacterInfo = std::move(info);
    Q_EMIT currentCharacterInfoChanged();
}

// Recomputes the current instance from the selected character for a signed-in user; otherwise
// drops the choice and the instance.
void AuthenticationManager::prepareForLaunch()
{
    if (m_isAuthenticated) {
        setCurrentCharacterInfo(characterInfo(PetCharacter::selected()));
    } else {
        Preferences::standard().remove(kSelectedCharacterKey);
        setCurrentCharacterInfo(std::nullopt);
    }
}

// Matches on the plugin's conversation serial number and returns the first instance with it; none
// means the account has no instance of that character.
std::optional<VirtualCharacterInfo> AuthenticationManager::characterInfo(PetCharacter character) const
{
    const QString serialNumber = character.plugin().conversationSerialNumber();
    for (const auto &info : m_virtualCharacterInfos) {
        if (info.serialNumber == serialNumber)
            return info;
    }
    return std::nullopt;
}

// Example: an imei of "  ab " gives "ab"; an imei of only spaces gives none, as do no current
// instance and no imei.
std::optional<QString> AuthenticationManager::normalizedCurrentCharacterIMEI() const
{
    if (!m_currentCharacterInfo || !m_currentCharacterInfo->imei)
        return std::nullopt;
    const QString trimmed = m_currentCharacterInfo->imei->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> AuthenticationManager::currentCharacterIMEI() const
{
    return m_currentCharacterInfo ? m_currentCharacterInfo->imei : std::nullopt;
}

// Both connections use context, so Qt drops them when context is destroyed.
void AuthenticationManager::observeScope(QObject *context, std::function<void()> onAssigned)
{
    connect(this, &AuthenticationManager::currentCharacterInfoChanged, context, onAssigned);
    connect(this, &AuthenticationManager::isAuthenticatedChanged, context, onAssigned);
}

QCoro::Task<EmailOTPChallenge> AuthenticationManager::sendOTP(QString email)
{
    AppAPIClient::QueryItems items;
    items.append({QString::fromLatin1("email"), email});
    co_return co_await signingOutOnAuthenticationFailure(m_apiClient->request<EmailOTPChallenge>(
        QString::fromLatin1("/user/sendCodeByEmail"), QString::fromLatin1("POST"), items, false));
}

QCoro::Task<AuthenticationLoginResult> AuthenticationManager::login(QString email, QString code)
{
    // A failure throws before anything is saved, so a wrong code leaves the state unchanged; an
    // authentication failure still clears any earlier session.
    const EmailLoginPayload payload = co_await signingOutOnAuthenticationFailure(m_apiClient->login(email, code));

    const QDateTime loginDate = m_clock.now();
    // The file is written first, with no instances, so the token provider already reads the new
    // token for the instance fetch below.
    m_sessionStore->save(PersistedAuthenticationSession{payload.token, email, loginDate, {}});
    // Lifts a revocation left by an earlier failed deletion, in case the service returns the same
    // token.
    m_tokenGuard->allow(payload.token);

    m_currentToken = payload.token;
    m_sessionLoginDate = loginDate;
    m_hasSessionExpired = false;
    publishEmail(email);
    publishAuthenticated(true);

    // co_await is not allowed inside a catch handler, so the outcome is recorded here and acted on
    // after the try.
    bool signedOut = false;
    bool synced = false;
    try {
        // This call is not wrapped in signingOutOnAuthenticationFailure: an authentication failure
        // signs out below without setting hasSessionExpired, which was just cleared.
        const auto infos = co_await m_apiClient->fetchVirtualCharacterInfos();
        storeCharacterInfos(infos);
        synced = true;
    } catch (const AppAPIError &error) {
        // Any other AppAPIError, or a storage error from storeCharacterInfos, keeps the sign-in
        // and returns the sync warning.
        signedOut = error.isAuthenticationFailure();
    } catch (const AuthenticationStorageError &) {
    }
    if (signedOut) {
        clearSession();
        throw AppAPIError(AppAPIError::Kind::authenticationRequired);
    }
    if (!synced)
        co_return AuthenticationLoginResult{L10nKey::authCharacterSyncWarning};
    // Only a full sync picks the current instance; after the warning it stays as it was.
    setCurrentCharacterInfo(characterInfo(PetCharacter::selected()));
    co_return AuthenticationLoginResult{};
}

// Errors reach the caller; an authentication failure also signs out. A storage error arrives after
// the new list has already been published.
QCoro::Task<void> AuthenticationManager::refreshCharacterInfos()
{
    const QList<VirtualCharacterInfo> infos =
        co_await signingOutOnAuthenticationFailure(m_apiClient->fetchVirtualCharacterInfos());
    storeCharacterInfos(infos);
    setCurrentCharacterInfo(characterInfo(PetCharacter::selected()));
}

void AuthenticationManager::storeCharacterInfos(const QList<VirtualCharacterInfo> &infos)
{
    publishCharacterInfos(infos);
    // The list is published first, so memory updates even when there is no session to write it to.
    if (!m_currentToken || !m_sessionLoginDate)
        throw AuthenticationStorageError();
    // The login date stays that of the sign-in: refreshing never extends the session.
    m_sessionStore->save(PersistedAuthenticationSession{*m_currentToken, m_email, *m_sessionLoginDate, infos});
}

void AuthenticationManager::discardSessionFile()
{
    // Loaded before deletion so that, if deletion fails, the token of the surviving file can be
    // revoked.
    const auto stored = m_sessionStore->load();
    try {
        m_sessionStore->deleteSession();
    } catch (const AuthenticationStorageError &) {
        if (stored)
            m_tokenGuard->revoke(stored->token);
    }
}

void AuthenticationManager::clearSession()
{
    discardSessionFile();
    // Also revokes the token held in memory, which covers a session whose file was never written
    // or was already removed.
    if (m_currentToken)
        m_tokenGuard->revoke(*m_currentToken);
    publishAuthenticated(false);
    publishEmail(QString());
    publishCharacterInfos({});
    setCurrentCharacterInfo(std::nullopt);
    m_currentToken.reset();
    m_sessionLoginDate.reset();
    // The pending sign-in action is dropped, so it never runs for the next account.
    m_pendingAction = nullptr;
    clearLegacyAuthenticationDefaults();
    // Posted after the in-memory state is cleared, so observers of the notification read
    // signed-out values.
    m_center.post(QString::fromLatin1(NotificationNames::quorrilDidSignOut));
    Preferences::standard().remove(kSelectedCharacterKey);
    setCurrentCharacterInfo(std::nullopt);
}

void AuthenticationManager::clearLegacyAuthenticationDefaults()
{
    Preferences &preferences = Preferences::standard();
    for (const char *key : {"quorril.auth.email", "quorril.auth.loginDate", "quorril.auth.virtualCharacterInfos"}) {
        if (preferences.contains(QString::fromLatin1(key)))
            preferences.remove(QString::fromLatin1(key));
    }
}

// Runs the action at once when signed in. Otherwise it stores the action, replacing any earlier
// one, and calls the registered prompt. A null action only triggers the prompt.
void AuthenticationManager::requireAuthentication(Action action)
{
    if (m_isAuthenticated) {
        if (action)
            action();
        return;
    }
    m_pendingAction = std::move(action);
    if (m_onAuthenticationRequired)
        m_onAuthenticationRequired();
}

void AuthenticationManager::requireAuthentication(PetCharacter character, Action action)
{
    // A signed-in account with no instance of this character is signed out, so the gate then asks
    // for sign-in.
    if (m_isAuthenticated && !characterInfo(character))
        clearSession();
    requireAuthentication(std::move(action));
}

void AuthenticationManager::resumePendingAction()
{
    if (!m_isAuthenticated)
        return;
    // The slot is cleared before the action runs, so an action that calls requireAuthentication
    // again can store a new one without it being wiped.
    Action action = std::exchange(m_pendingAction, nullptr);
    if (action)
        action();
}

} // namespace quorril
