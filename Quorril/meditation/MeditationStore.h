#pragma once

#include "MeditationCache.h"
#include "MeditationTopicParser.h"
#include "l10n/AppLanguage.h"
#include "l10n/L10nKey.h"
#include "audio/MeditationAudioPlaying.h"
#include "audio/TtsPcmStreamSession.h"
#include "conversation/TextChatServing.h"
#include "service/ContentRecords.h"
#include "service/MeditationGuidanceServing.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QPointer>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace quorril {

class NotificationCenter;
class Clock;
class MeditationActivityState;

// A task the store started: cancelled through its token, awaited through
// finished(). The store cancels a request's token when it drops the request
// (a stop, a newer request, a cached replay, a failure, the end of
// buffering); the request's id only routes its events.
class MeditationTaskHandle : public QObject {
    Q_OBJECT
public:
    CancellationToken token;
    bool isFinished = false;
    void finish();
Q_SIGNALS:
    void finished();
};
using MeditationTask = std::shared_ptr<MeditationTaskHandle>;

// What the meditation store runs on besides its collaborators.
struct MeditationStoreEnvironment {
    Clock *clock = nullptr;                      // default: the system clock
    NotificationCenter *center = nullptr;     // default: the default centre
    MeditationActivityState *activity = nullptr; // default: the shared state
    qint64 cacheByteLimit = MeditationCache::defaultByteLimit;
    // Speech kept of one meditation: 60 minutes. A reply that goes on is cut
    // there and plays as a finished one.
    qint64 audioByteLimit = 60 * 60 * 48000;
};

// The guided-meditation engine: the theme list and the user's choice, a
// meditation asked for over its own chat client, buffered until 30 seconds
// of speech are in and then played by its own player, pause, resume, replay
// and next, and the finished themed meditations kept in memory per device.
// Main thread only.
class MeditationStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The program builds the meditation store.")
    Q_PROPERTY(PhaseKind phaseKind READ phaseKind NOTIFY changed)
    Q_PROPERTY(double bufferedDuration READ bufferedDuration NOTIFY changed)
    Q_PROPERTY(bool isLoadingGuidances READ isLoadingGuidances NOTIFY changed)
    Q_PROPERTY(bool hasStartedPlayback READ hasStartedPlayback NOTIFY changed)
    Q_PROPERTY(bool isPlayerPlaying READ isPlayerPlaying NOTIFY changed)
    Q_PROPERTY(bool isPlayerPaused READ isPlayerPaused NOTIFY changed)
public:
    enum class PhaseKind { failed, idle, buffering, playable };
    Q_ENUM(PhaseKind)

    struct Phase {
        PhaseKind kind = PhaseKind::idle;
        L10nKey failureKey{}; // only for failed
        static Phase failed(L10nKey key) { return {PhaseKind::failed, key}; }
        bool operator==(const Phase &other) const
        {
            return kind == other.kind && (kind != PhaseKind::failed || failureKey == other.failureKey);
        }
    };

    using Environment = MeditationStoreEnvironment;

    static constexpr double bytesPerSecond = 48000;
    static constexpr qint64 playbackThresholdBytes = 1'440'000; // 30 s
    static constexpr std::chrono::milliseconds retryDelay{1000};
    static constexpr std::chrono::milliseconds socketWindDown{2000};
    // An attempt that has not buffered 30 s by then fails: speech that slow
    // could not keep a meditation playing.
    static constexpr std::chrono::seconds bufferingDeadline{90};

    MeditationStore(std::shared_ptr<TextChatServing> textChatClient, TextChatIdentityProviding *identityProvider,
                    std::shared_ptr<MeditationAudioPlaying> audioPlayer, MeditationGuidanceServing *guidanceService,
                    Environment environment = {}, QObject *parent = nullptr);
    ~MeditationStore() override;

    // Published state.
    Phase phase() const { return m_phase; }
    PhaseKind phaseKind() const { return m_phase.kind; }
    std::optional<QString> topic() const { return m_topic; }
    double bufferedDuration() const { return m_bufferedDuration; }
    const QList<MeditationGuidance> &guidances() const { return m_guidances; }
    std::optional<QString> selectedGuidanceID() const { return m_selectedGuidanceID; }
    bool isLoadingGuidances() const { return m_isLoadingGuidances; }
    std::optional<L10nKey> guidanceFailureKey() const { return m_guidanceFailureKey; }

    // Derived.
    std::optional<MeditationGuidance> selectedGuidance() const;
    // The primary control starts something new rather than toggling playback.
    bool primaryBeginsNewRequest() const;
    bool hasStartedPlayback() const { return m_hasStartedPlayback; }
    MeditationAudioPlaying &audioPlayer() const { return *m_audioPlayer; }
    bool isPlayerPlaying() const { return m_audioPlayer->isPlaying(); }
    bool isPlayerPaused() const { return m_audioPlayer->isPaused(); }
    std::optional<QString> activeGuidanceID() const { return m_activeGuidanceID; }
    std::optional<TtsPcmStreamSession> audioSession() const { return m_audioSession; }

    // Operations.
    QCoro::Task<void> loadGuidances(AppLanguage language);
    void selectGuidance(const std::optional<MeditationGuidance> &guidance);
    void performPrimaryAction(AppLanguage language, L10nKey requestCommandKey, L10nKey themedRequestCommandFormatKey);
    void requestNext(AppLanguage language, L10nKey requestCommandKey, L10nKey themedRequestCommandFormatKey);
    void stop();

    // The device identity the cache is read and written under.
    std::optional<QString> deviceIMEI() const { return m_deviceIMEI; }
    void setDeviceIMEI(const std::optional<QString> &imei) { m_deviceIMEI = imei; }
    const MeditationCache &cache() const { return m_cache; }

Q_SIGNALS:
    // Any published value, or the player's state, changed.
    void changed();

private:
    struct Request {
        QUuid id;
        AppLanguage language;
        L10nKey requestCommandKey;
        L10nKey themedRequestCommandFormatKey;
        std::optional<MeditationGuidance> guidance;
    };

    void begin(const Request &request);
    void beginNext(const Request &request);
    MeditationTask activate(Request &request);
    std::optional<MeditationGuidance> nextGuidanceForRequest() const;
    void togglePlayback();
    void playCachedMeditation(const MeditationCache::Entry &entry, const QString &guidanceID);
    std::optional<QString> cacheDeviceKey() const;
    void cacheMeditationIfPossible(const TtsPcmStreamSession &audio);
    void clearMeditationData();
    void syncSocketActivity();
    MeditationTask startShutdownTask(bool sendAbort, MeditationTask requestTask);
    Request makeRequest(AppLanguage language, L10nKey requestCommandKey, L10nKey themedKey,
                        const std::optional<MeditationGuidance> &guidance) const;

    // The request stream (MeditationStoreRequest.cpp).
    QCoro::Task<void> runFreshStart(MeditationTask task, Request request, MeditationTask shutdown);
    QCoro::Task<void> runReplacing(MeditationTask task, Request request, MeditationTask previous,
                                   MeditationTask shutdown);
    QCoro::Task<void> runRequest(MeditationTask task, Request request, int shortAudioRetryCount);
    QCoro::Task<void> runShutdown(MeditationTask task, bool sendAbort, MeditationTask requestTask);
    QCoro::Task<bool> applyRetryRule(MeditationTask task, const Request &request, int shortAudioRetryCount);
    void consume(const TextChatSocketEvent &event, const QUuid &requestID);
    void receiveAudio(const QByteArray &data, const QUuid &requestID);
    void endAtAudioLimit();
    void timeOutBuffering();
    void finishAudioStream();
    void prepareForShortAudioRetry(const MeditationGuidance &guidance);
    // Ends the current request as failed.
    void fail(L10nKey key);

    void setPhase(Phase phase);
    void setActiveRequestID(const std::optional<QUuid> &id);
    void setReceivingResponse(bool value);
    void postWillBeginPlayback();
    void announcePlayerChange();
    void failIfPlayerStopped();

    std::shared_ptr<TextChatServing> m_textChatClient;
    TextChatIdentityProviding *m_identityProvider;
    std::shared_ptr<MeditationAudioPlaying> m_audioPlayer;
    MeditationGuidanceServing *m_guidanceService;
    Clock &m_clock;
    NotificationCenter &m_center;
    MeditationActivityState &m_activity;
    const qint64 m_audioByteLimit;

    Phase m_phase;
    std::optional<QString> m_topic;
    double m_bufferedDuration = 0;
    QList<MeditationGuidance> m_guidances;
    std::optional<QString> m_selectedGuidanceID;
    bool m_isLoadingGuidances = false;
    std::optional<L10nKey> m_guidanceFailureKey;

    QMetaObject::Connection m_audioPlayerObservation;
    // Speech and progress announce themselves a few times a second, not per chunk or tick.
    QTimer m_playerChangeTimer;
    QElapsedTimer m_sincePlayerChange;
    MeditationTask m_requestTask;
    MeditationTask m_shutdownTask;
    std::optional<QUuid> m_activeRequestID;
    bool m_isReceivingResponse = false;
    int m_exchangeAttempt = 0;
    std::optional<TtsPcmStreamSession> m_audioSession;
    MeditationTopicParser m_topicParser;
    bool m_hasStartedPlayback = false;
    std::optional<QString> m_activeGuidanceID;
    CancellationToken m_guidanceLoad; // of the latest theme load; a newer one cancels it
    MeditationCache m_cache;
    std::optional<QString> m_deviceIMEI;
};

} // namespace quorril
