/*
 * Drives the meditation store's state from user actions: loading and choosing themes, and
 * starting, replacing, pausing and stopping a meditation, or replaying a finished themed one from
 * the in-memory cache. Each start goes through activate, which stops the player, clears the
 * previous data, gives the request a fresh id and a new task handle, and enters buffering. The
 * request itself then runs as a background coroutine. Ending a request that may still be receiving
 * starts a shutdown task, and a later start waits for it. Each change of published state is
 * followed by changed(), and player changes are throttled through a single-shot timer.
 */
#include "MeditationStore.h"

#include "MeditationLog.h"

#include "conversation/MeditationActivityState.h"
#include "common/NotificationNames.h"
#include "foundation/NotificationCenter.h"
#include "foundation/BackgroundTask.h"
#include "foundation/Clock.h"

#include <algorithm>


namespace quorril {

// The audio limit is raised to at least the playback threshold, so a reply cut at the limit has
// already reached the 30 s needed to start playing. Missing environment parts fall back to the
// shared defaults.
MeditationStore::MeditationStore(std::shared_ptr<TextChatServing> textChatClient,
                                 TextChatIdentityProviding *identityProvider,
                                 std::shared_ptr<MeditationAudioPlaying> audioPlayer,
                                 MeditationGuidanceServing *guidanceService, Environment environment, QObject *parent)
    : QObject(parent)
    , m_textChatClient(std::move(textChatClient))
    , m_identityProvider(identityProvider)
    , m_audioPlayer(std::move(audioPlayer))
    , m_guidanceService(guidanceService)
    , m_clock(environment.clock ? *environment.clock : Clock::system())
    , m_center(environment.center ? *environment.center : NotificationCenter::defaultCenter())
    , m_activity(environment.activity ? *environment.activity : MeditationActivityState::shared())
    , m_audioByteLimit(std::max<qint64>(environment.audioByteLimit, playbackThresholdBytes))
    , m_cache(environment.cacheByteLimit)
{
    // Each player announcement only schedules a refresh. The timer's timeout restarts the interval
    // clock, checks for a player that stopped by itself and then emits changed().
    m_audioPlayerObservation = m_audioPlayer->onMeditationStateChanges(this, [this] { announcePlayerChange(); });
    m_playerChangeTimer.setSingleShot(true);
    connect(&m_playerChangeTimer, &QTimer::timeout, this, [this] {
        m_sincePlayerChange.start();
        failIfPlayerStopped();
        Q_EMIT changed();
    });
}

MeditationStore::~MeditationStore()
{
    // Disconnecting first keeps player announcements from reaching a store that is being
    // destroyed.
    QObject::disconnect(m_audioPlayerObservation);
    // Running tasks find the store gone at their next check; waits end now.
    if (m_requestTask)
        m_requestTask->token.cancel();
    m_guidanceLoad.cancel();
}

// The player announces a change before it makes it; views re-read it after,
// on the next turn and then at most four times a second.
void MeditationStore::announcePlayerChange()
{
    // A refresh that is already pending covers this announcement too.
    if (m_playerChangeTimer.isActive())
        return;
    constexpr qint64 interval = 250;
    // Before the first refresh there is no last one, so the wait is 0. Example: a refresh 100 ms
    // ago gives 250 − 100 = 150 ms. A refresh 400 ms ago gives −150, which is clamped to 0, the
    // next event-loop turn.
    const qint64 since = m_sincePlayerChange.isValid() ? m_sincePlayerChange.elapsed() : interval;
    m_playerChangeTimer.start(int(std::clamp<qint64>(interval - since, 0, interval)));
}

// Only the store stops its player, and it leaves `playable` when it does; a
// player found idle (not even completed) while the meditation plays stopped
// by itself, because its output could not be opened again.
void MeditationStore::failIfPlayerStopped()
{
    // Returns unless the meditation is playable and started and the player is neither playing nor
    // paused and reports no duration.
    if (m_phase.kind != PhaseKind::playable || !m_hasStartedPlayback || m_audioPlayer->isPlaying()
        || m_audioPlayer->isPaused() || m_audioPlayer->duration() > 0)
        return;
    qCWarning(lcMeditation) << "meditation playback stopped by itself";
    setPhase(Phase::failed(L10nKey::meditationPlaybackFailed));
}

std::optional<MeditationGuidance> MeditationStore::selectedGuidance() const
{
    if (!m_selectedGuidanceID)
        return std::nullopt;
    for (const MeditationGuidance &guidance : m_guidances) {
        if (guidance.id == *m_selectedGuidanceID)
            return guidance;
    }
    return std::nullopt;
}

bool MeditationStore::primaryBeginsNewRequest() const
{
    switch (m_phase.kind) {
    case PhaseKind::idle:
    case PhaseKind::failed: return true;
    case PhaseKind::buffering: return false;
    // A playable meditation whose theme differs from the selected one starts a new request. With
    // the same theme, or both unthemed, the control toggles playback.
    case PhaseKind::playable: return m_selectedGuidanceID != m_activeGuidanceID;
    }
    return false;
}

void MeditationStore::setPhase(Phase phase)
{
    m_phase = phase;
    Q_EMIT changed();
}

void MeditationStore::setActiveRequestID(const std::optional<QUuid> &id)
{
    m_activeRequestID = id;
    syncSocketActivity();
}

void MeditationStore::setReceivingResponse(bool value)
{
    m_isReceivingResponse = value;
    syncSocketActivity();
}

void MeditationStore::syncSocketActivity()
{
    // The socket counts as in use while a reply is coming in or any request is current, so both
    // setters resync it.
    m_activity.setUsingWebSocket(m_isReceivingResponse || m_activeRequestID.has_value());
}

void MeditationStore::postWillBeginPlayback()
{
    m_center.post(QString::fromLatin1(NotificationNames::quorrilMeditationWillBeginPlayback));
}

// Leaves the phase alone, because callers set it afterwards. Resetting m_hasStartedPlayback makes
// togglePlayback and requestNext ignore the player until a new meditation starts.
void MeditationStore::clearMeditationData()
{
    m_topic.reset();
    m_bufferedDuration = 0;
    m_audioSession.reset();
    m_topicParser = {};
    m_hasStartedPlayback = false;
    setReceivingResponse(false);
    m_activeGuidanceID.reset();
    Q_EMIT changed();
}

QCoro::Task<void> MeditationStore::loadGuidances(AppLanguage language)
{
    // Each load gets a fresh token. Cancelling the previous one makes a load still awaiting its
    // fetch drop its result, and the copy taken here is what this load checks after its own fetch.
    m_guidanceLoad.cancel();
    m_guidanceLoad = CancellationToken();
    const CancellationToken token = m_guidanceLoad;
    // Without authentication nothing is fetched: the list and selection are emptied and no failure
    // is shown.
    if (!m_guidanceService->isMeditationGuidanceAuthenticated()) {
        m_guidances.clear();
        m_selectedGuidanceID.reset();
        m_isLoadingGuidances = false;
        m_guidanceFailureKey.reset();
        Q_EMIT changed();
        co_return;
    }
    m_isLoadingGuidances = true;
    m_guidanceFailureKey.reset();
    Q_EMIT changed();

    QPointer<MeditationStore> self(this);
    std::optional<QList<MeditationGuidance>> fetched;
    // A thrown fetch error leaves fetched empty and so takes the failure branch below.
    try {
        fetched = co_await m_guidanceService->fetchMeditationGuidances(language);
    } catch (const std::exception &) {
    }
    // A newer load, the destructor or the store's deletion ends this one without touching state.
    if (token.isCancelled() || !self)
        co_return;
    if (fetched) {
        m_guidances.clear();
        // Themes with blank names are dropped, and a selection is kept only if its theme is still
        // listed.
        for (const MeditationGuidance &guidance : *fetched) {
            if (!guidance.name.trimmed().isEmpty())
                m_guidances.append(guidance);
        }
        if (m_selectedGuidanceID && !selectedGuidance())
            m_selectedGuidanceID.reset();
    } else {
        qCWarning(lcMeditation) << "the meditation themes could not be loaded";
        m_guidances.clear();
        m_selectedGuidanceID.reset();
        m_guidanceFailureKey = L10nKey::meditationThemesLoadFailed;
    }
    m_isLoadingGuidances = false;
    Q_EMIT changed();
}

void MeditationStore::selectGuidance(const std::optional<MeditationGuidance> &guidance)
{
    // The selection cannot change while a request buffers.
    if (m_phase.kind == PhaseKind::buffering)
        return;
    m_selectedGuidanceID = guidance ? std::optional(guidance->id) : std::nullopt;
    Q_EMIT changed();
}

MeditationStore::Request MeditationStore::makeRequest(AppLanguage language, L10nKey requestCommandKey,
                                                      L10nKey themedKey,
                                                      const std::optional<MeditationGuidance> &guidance) const
{
    // The id is left null here; activate gives each request its own fresh id when it starts.
    return {QUuid(), language, requestCommandKey, themedKey, guidance};
}

void MeditationStore::performPrimaryAction(AppLanguage language, L10nKey requestCommandKey,
                                           L10nKey themedRequestCommandFormatKey)
{
    // When playable, the same theme toggles playback. A different theme already cached for this
    // device is replayed through begin without asking the service. Any other theme goes through
    // beginNext, which winds the previous request down before asking.
    const Request request = makeRequest(language, requestCommandKey, themedRequestCommandFormatKey, selectedGuidance());
    switch (m_phase.kind) {
    case PhaseKind::buffering: return;
    case PhaseKind::playable:
        if (!primaryBeginsNewRequest()) {
            togglePlayback();
        } else if (const auto guidance = selectedGuidance();
                   guidance && cacheDeviceKey() && m_cache.contains(*cacheDeviceKey(), guidance->id)) {
            begin(request);
        } else {
            beginNext(request);
        }
        return;
    case PhaseKind::idle:
    case PhaseKind::failed: begin(request); return;
    }
}

void MeditationStore::begin(const Request &base)
{
    // A cached meditation for this device and theme plays at once, and no request is made.
    if (base.guidance) {
        if (const auto device = cacheDeviceKey()) {
            if (auto entry = m_cache.find(*device, base.guidance->id)) {
                playCachedMeditation(*entry, base.guidance->id);
                return;
            }
        }
    }
    // The current request is dropped before activate replaces it; runFreshStart then waits for any
    // pending shutdown before asking anew.
    if (m_requestTask)
        m_requestTask->token.cancel();
    Request request = base;
    const MeditationTask task = activate(request);
    runInBackground(runFreshStart(task, request, m_shutdownTask), lcMeditation, "Starting a meditation");
}

// Stops what plays, forgets the last meditation and makes `request`, under a
// fresh id, the one the store now buffers for; returns its task.
MeditationTask MeditationStore::activate(Request &request)
{
    // Whatever task m_requestTask held is replaced here without being cancelled: begin cancels it
    // before this call, and beginNext cancels it after.
    m_audioPlayer->stop();
    clearMeditationData();
    m_activeGuidanceID = request.guidance ? std::optional(request.guidance->id) : std::nullopt;
    m_topic = request.guidance ? std::optional(request.guidance->name) : std::nullopt;
    request.id = QUuid::createUuid();
    setActiveRequestID(request.id);
    setPhase({PhaseKind::buffering});
    auto task = std::make_shared<MeditationTaskHandle>();
    m_requestTask = task;
    return task;
}

void MeditationStore::beginNext(const Request &base)
{
    // Drops the cached meditation of the theme being asked for; the new reply, once finished, may
    // be cached in its place.
    if (base.guidance) {
        if (const auto device = cacheDeviceKey())
            m_cache.remove(*device, base.guidance->id);
    }
    // Both handles are taken before activate overwrites m_requestTask. runReplacing either waits
    // for the pending shutdown or aborts and waits for the previous request itself.
    const MeditationTask previous = m_requestTask;
    const MeditationTask shutdown = m_shutdownTask;
    Request request = base;
    const MeditationTask task = activate(request);
    runInBackground(runReplacing(task, request, previous, shutdown), lcMeditation, "Replacing a meditation");
    // After the replacement has sent its abort: the request's socket closes
    // only when the request wakes from the event loop.
    if (previous)
        previous->token.cancel();
}

void MeditationStore::requestNext(AppLanguage language, L10nKey requestCommandKey,
                                  L10nKey themedRequestCommandFormatKey)
{
    // Works only once a meditation has started playing.
    if (m_phase.kind != PhaseKind::playable || !m_hasStartedPlayback)
        return;
    // Cycles through the theme list. Example: with themes a, b, c and c selected, it asks for a.
    // With no theme selected the request is unthemed. A selection no longer listed is cleared, and
    // that request is unthemed too.
    const std::optional<MeditationGuidance> next = nextGuidanceForRequest();
    if (m_selectedGuidanceID)
        m_selectedGuidanceID = next ? std::optional(next->id) : std::nullopt;
    beginNext(makeRequest(language, requestCommandKey, themedRequestCommandFormatKey, next));
}

std::optional<MeditationGuidance> MeditationStore::nextGuidanceForRequest() const
{
    if (!m_selectedGuidanceID || m_guidances.isEmpty())
        return std::nullopt;
    for (qsizetype index = 0; index < m_guidances.size(); ++index) {
        if (m_guidances[index].id == *m_selectedGuidanceID)
            return m_guidances[(index + 1) % m_guidances.size()];
    }
    return std::nullopt;
}

void MeditationStore::togglePlayback()
{
    if (m_phase.kind != PhaseKind::playable || !m_audioSession || !m_hasStartedPlayback)
        return;
    // The will-begin notification goes out only when the toggle is about to resume, not when it
    // pauses.
    if (!m_audioPlayer->isPlaying())
        postWillBeginPlayback();
    m_audioPlayer->toggleMemory(m_audioSession->messageID, m_audioSession->pcmData, m_audioSession->isFinished);
    // After a toggle the player must be either playing or paused. Neither means it could not
    // resume, and the meditation fails.
    if (!m_audioPlayer->isPlaying() && !m_audioPlayer->isPaused()) {
        qCWarning(lcMeditation) << "meditation playback could not resume";
        setPhase(Phase::failed(L10nKey::meditationPlaybackFailed));
    }
}

void MeditationStore::stop()
{
    // The receiving flag and the task are captured before they are cleared, since the shutdown
    // needs both.
    const bool wasReceiving = m_isReceivingResponse;
    const MeditationTask requestTask = m_requestTask;
    setActiveRequestID(std::nullopt);
    setReceivingResponse(false);
    m_requestTask.reset();
    m_audioPlayer->stop();
    clearMeditationData();
    setPhase({PhaseKind::idle});
    // A running shutdown already covers the socket, so no second one starts. The request's token
    // is cancelled only after a new shutdown has begun, so its abort goes out first, as in
    // beginNext.
    if (!m_shutdownTask)
        m_shutdownTask = startShutdownTask(wasReceiving, requestTask);
    if (requestTask)
        requestTask->token.cancel();
}

void MeditationStore::playCachedMeditation(const MeditationCache::Entry &entry, const QString &guidanceID)
{
    // Works like stop, but the request is cancelled at once and the cached session becomes the
    // current one.
    const bool wasReceiving = m_isReceivingResponse;
    const MeditationTask requestTask = m_requestTask;
    setActiveRequestID(std::nullopt);
    m_requestTask.reset();
    if (requestTask)
        requestTask->token.cancel();
    m_audioPlayer->stop();
    clearMeditationData();
    m_activeGuidanceID = guidanceID;
    m_topic = entry.topic;
    m_audioSession = entry.session;
    // Example: 2,880,000 bytes of cached speech give 2,880,000 / 48,000 = 60 s buffered.
    m_bufferedDuration = double(entry.session.pcmData.size()) / bytesPerSecond;
    // Marked started and playable before the toggle, so later togglePlayback calls act on this
    // session.
    m_hasStartedPlayback = true;
    setPhase({PhaseKind::playable});
    postWillBeginPlayback();
    m_audioPlayer->toggleMemory(entry.session.messageID, entry.session.pcmData, entry.session.isFinished);
    if (!m_audioPlayer->isPlaying()) {
        qCWarning(lcMeditation) << "the cached meditation could not be played";
        setPhase(Phase::failed(L10nKey::meditationPlaybackFailed));
    }
    // A reply that was still coming in is aborted; the new shutdown handle overwrites whatever
    // m_shutdownTask held.
    if (wasReceiving)
        m_shutdownTask = startShutdownTask(true, nullptr);
}

MeditationTask MeditationStore::startShutdownTask(bool sendAbort, MeditationTask requestTask)
{
    // If runShutdown has already ended when runInBackground returns, no handle is kept. Its own
    // reset of m_shutdownTask ran before this assignment, so it would not clear the handle.
    auto task = std::make_shared<MeditationTaskHandle>();
    runInBackground(runShutdown(task, sendAbort, requestTask), lcMeditation, "Ending a meditation");
    return task->isFinished ? nullptr : task;
}

std::optional<QString> MeditationStore::cacheDeviceKey() const
{
    // An absent or blank identity gives no key, and then nothing is cached or looked up.
    if (!m_deviceIMEI)
        return std::nullopt;
    const QString key = m_deviceIMEI->trimmed();
    return key.isEmpty() ? std::nullopt : std::optional(key);
}

void MeditationStore::cacheMeditationIfPossible(const TtsPcmStreamSession &audio)
{
    const auto device = cacheDeviceKey();
    // Only finished themed meditations of at least 30 s, with a topic and a device key, are
    // cached. Example: 1,000,000 bytes, about 20.8 s, is not kept.
    if (!m_activeGuidanceID || !audio.isFinished || audio.pcmData.size() < playbackThresholdBytes || !m_topic
        || !device)
        return;
    m_cache.insert(*device, *m_activeGuidanceID, {*m_topic, audio});
}

} // namespace quorril
