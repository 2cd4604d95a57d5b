#pragma once

#include "AccountControlling.h"
#include "AccountRecords.h"
#include "AppAPIClient.h"
#include "ConversationHistoryProviding.h"
#include "EncryptedSessionStore.h"
#include "MeditationGuidanceServing.h"
#include "MusicPlayerServing.h"
#include "ZavuriConversationImageProviding.h"

#include <QDateTime>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace quorril {

class NotificationCenter;
class Clock;
enum class L10nKey;

struct AuthenticationLoginResult {
    // None after a complete sign-in; authCharacterSyncWarning when the sign-in
    // held but the character instances could not be fetched or stored.
    std::optional<L10nKey> warningKey;
};

// The one account object: sign-in state, the session token and the account's
// character instances, the sign-in gate and the facade through which features
// reach the REST service. Main thread only. Every published value notifies on
// every assignment, also when it does not change.
class AuthenticationManager : public QObject,
                              public ConversationHistoryProviding,
                              public ZavuriConversationImageProviding,
                              public MeditationGuidanceServing,
                              public MusicPlayerServing,
                              public AccountControlling {
    Q_OBJECT
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY isAuthenticatedChanged)
    Q_PROPERTY(QString email READ email NOTIFY emailChanged)
public:
    using Action = std::function<void()>;

    struct Options {
        EncryptedSessionStore::Options session;
        QUrl baseUrl;                          // default: the configured service
        Clock *clock = nullptr;                // default: the system clock
        NotificationCenter *center = nullptr; // default: the default centre
    };

    static constexpr qint64 sessionLifetimeSeconds = 2'592'000; // 30 days

    explicit AuthenticationManager(QObject *parent = nullptr);
    explicit AuthenticationManager(Options options, QObject *parent = nullptr);
    ~AuthenticationManager() override;

    static AuthenticationManager &shared();

    bool isAuthenticated() const override { return m_isAuthenticated; }
    QString email() const { return m_email; }
    QList<VirtualCharacterInfo> virtualCharacterInfos() const { return m_virtualCharacterInfos; }
    std::optional<VirtualCharacterInfo> currentCharacterInfo() const { return m_currentCharacterInfo; }
    void setCurrentCharacterInfo(std::optional<VirtualCharacterInfo> info);
    std::optional<QDateTime> sessionLoginDate() const { return m_sessionLoginDate; }

    EncryptedSessionStore &sessionStore() { return *m_sessionStore; }
    AppAPIClient &apiClient() { return *m_apiClient; }

    void prepareForLaunch() override;
    QCoro::Task<EmailOTPChallenge> sendOTP(QString email);
    QCoro::Task<AuthenticationLoginResult> login(QString email, QString code);
    QCoro::Task<void> refreshCharacterInfos() override;
    std::optional<VirtualCharacterInfo> characterInfo(PetCharacter character) const;
    std::optional<QString> normalizedCurrentCharacterIMEI() const;
    // The current instance's imei as stored; none without a current instance.
    std::optional<QString> currentCharacterIMEI() const override;
    // Calls `onAssigned` on every assignment of currentCharacterInfo or
    // isAuthenticated, also of the value it had, while `context` lives.
    void observeScope(QObject *context, std::function<void()> onAssigned) override;
    void clearSession();
    // The service rejected the session of a signed-in user, who has not signed in since.
    bool hasSessionExpired() const override { return m_hasSessionExpired; }

    // The sign-in gate.
    void setOnAuthenticationRequired(Action action) override { m_onAuthenticationRequired = std::move(action); }
    bool hasPendingAction() const { return bool(m_pendingAction); }
    void setPendingAction(Action action) { m_pendingAction = std::move(action); }
    void requireAuthentication(Action action);
    void requireAuthentication(PetCharacter character, Action action) override;
    void resumePendingAction();

    // The service facade.
    // The device identity for a chat request: the current instance's imei,
    // after fetching the instances once when none is selected.
    QCoro::Task<std::optional<QString>> currentDeviceIMEI();
    QCoro::Task<ChatHistoryPage> fetchChatHistoryPage(QString deviceIMEI, QDateTime snapshotDate,
                                                      qint64 page) override;
    QCoro::Task<ZavuriConversationImageInfo> fetchZavuriConversationImage(ZavuriConversationImageKind kind,
                                                                          QString deviceIMEI) override;
    bool isMeditationGuidanceAuthenticated() const override { return m_isAuthenticated; }
    QCoro::Task<QList<MeditationGuidance>> fetchMeditationGuidances(AppLanguage language) override;
    bool isMusicPlayerAuthenticated() const override { return m_isAuthenticated; }
    QCoro::Task<SkipToNextMusicResponse> skipToNextMusicAndPlay(PetCharacter character,
                                                                qint64 audioQueryType) override;
    QCoro::Task<QList<BuddhaSutraAudio>> fetchAllBuddhaSutraRecitationAudios() override;

Q_SIGNALS:
    void isAuthenticatedChanged();
    void emailChanged();
    void virtualCharacterInfosChanged();
    void currentCharacterInfoChanged();

private:
    struct TokenGuard;

    void publishAuthenticated(bool value);
    void publishEmail(const QString &value);
    void publishCharacterInfos(const QList<VirtualCharacterInfo> &infos);
    void storeCharacterInfos(const QList<VirtualCharacterInfo> &infos);
    void discardSessionFile();
    void requireSignedInWithToken() const;
    // Awaits a REST call; an authentication failure (authenticationRequired or
    // missingToken) signs out before the error goes on to the caller.
    template <typename T>
    QCoro::Task<T> signingOutOnAuthenticationFailure(QCoro::Task<T> call)
    {
        try {
            co_return co_await call;
        } catch (const AppAPIError &error) {
            if (error.isAuthenticationFailure()) {
                if (m_isAuthenticated)
                    m_hasSessionExpired = true;
                clearSession();
            }
            throw;
        }
    }
    static void clearLegacyAuthenticationDefaults();

    Clock &m_clock;
    NotificationCenter &m_center;
    std::shared_ptr<EncryptedSessionStore> m_sessionStore;
    std::shared_ptr<TokenGuard> m_tokenGuard;
    std::unique_ptr<AppAPIClient> m_apiClient;

    bool m_isAuthenticated = false;
    bool m_hasSessionExpired = false;
    QString m_email;
    QList<VirtualCharacterInfo> m_virtualCharacterInfos;
    std::optional<VirtualCharacterInfo> m_currentCharacterInfo;
    std::optional<QString> m_currentToken;
    std::optional<QDateTime> m_sessionLoginDate;
    Action m_onAuthenticationRequired;
    Action m_pendingAction;
};

} // namespace quorril
