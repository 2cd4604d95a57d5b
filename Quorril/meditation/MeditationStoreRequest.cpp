// The request of one meditation: the chat exchange, buffering until 30 s of
// speech are in, the single retry of a themed request, and the failures.
#include "MeditationStore.h"

#include "MeditationLog.h"

#include "l10n/L10n.h"
#include "foundation/Clock.h"
#include "foundation/SignalWait.h"

namespace quorril {

namespace {

// Marks a task finished however its coroutine ends.
struct FinishOnExit {
    MeditationTask task;
    // Runs when the coroutine returns, throws or has its frame destroyed, so waiters on the task
    // are released in each case.
    ~FinishOnExit() { task->finish(); }
};

QCoro::Task<void> waitUntilFinished(MeditationTask task)
{
    // A null or already finished task needs no wait; otherwise the caller waits on finished()
    // through emittedOrGone.
    if (task && !task->isFinished)
        co_await emittedOrGone(task.get(), &MeditationTaskHandle::finished);
}

} // namespace

void MeditationTaskHandle::finish()
{
    // A second finish posts nothing. isFinished is set at once, so a waitUntilFinished started
    // before the queued signal returns without waiting.
    if (isFinished)
        return;
    isFinished = true;
    // Waiters resume from the event loop, not from inside the ending coroutine.
    QMetaObject::invokeMethod(this, &MeditationTaskHandle::finished, Qt::QueuedConnection);
}

QCoro::Task<void> MeditationStore::runFreshStart(MeditationTask task, Request request, MeditationTask shutdown)
{
    FinishOnExit finishing{task};
    QPointer<MeditationStore> self(this);
    // The new request starts only after a pending shutdown has sent its abort and wound the socket
    // down.
    co_await waitUntilFinished(shutdown);
    if (!self)
        co_return;
    m_textChatClient->cancelActiveRequest();
    // A newer start or a stop may have dropped this task during the wait; then nothing is asked.
    if (!task->token.isCancelled())
        co_await runRequest(task, request, 0);
}

QCoro::Task<void> MeditationStore::runReplacing(MeditationTask task, Request request, MeditationTask previous,
                                                MeditationTask shutdown)
{
    FinishOnExit finishing{task};
    QPointer<MeditationStore> self(this);
    Clock &clock = m_clock;
    if (shutdown) {
        // The shutdown has already wound the socket down.
        co_await waitUntilFinished(shutdown);
    } else {
        // Without a shutdown, this task ends the previous request itself. It sends an abort on the
        // socket, cancels the request's token and waits for it to end. It then gives the socket
        // two seconds to wind down.
        const std::shared_ptr<TextChatServing> client = m_textChatClient;
        co_await client->abortActiveRequest();
        if (previous)
            previous->token.cancel();
        client->cancelActiveRequest();
        co_await waitUntilFinished(previous);
        if (!self)
            co_return;
        const bool waited = co_await clock.sleep(socketWindDown, task->token);
        // A false result means the sleep did not run to its end, and the replacement ends without
        // asking.
        if (!waited)
            co_return;
    }
    if (self && !task->token.isCancelled())
        co_await runRequest(task, request, 0);
}

QCoro::Task<void> MeditationStore::runShutdown(MeditationTask task, bool sendAbort, MeditationTask requestTask)
{
    FinishOnExit finishing{task};
    QPointer<MeditationStore> self(this);
    Clock &clock = m_clock;
    const std::shared_ptr<TextChatServing> client = m_textChatClient;
    // Only a reply still coming in is aborted and waited out; otherwise the shutdown just cancels
    // and ends.
    if (sendAbort)
        co_await client->abortActiveRequest();
    client->cancelActiveRequest();
    if (requestTask)
        requestTask->token.cancel();
    if (sendAbort)
        co_await clock.sleep(socketWindDown, task->token);
    // A later shutdown may have replaced this one; only its own reference goes.
    if (self && m_shutdownTask == task)
        m_shutdownTask.reset();
}

QCoro::Task<void> MeditationStore::runRequest(MeditationTask task, Request request, int shortAudioRetryCount)
{
    QPointer<MeditationStore> self(this);
    const std::shared_ptr<TextChatServing> client = m_textChatClient;
    const QUuid id = request.id;
    // Cancelled as soon as the store drops this request; until then it is
    // the store's current one.
    const CancellationToken token = task->token;

    // The identity is read again on every attempt and stored trimmed as the cache key. Without one
    // the request fails, unless it was already dropped.
    const std::optional<QString> identity = co_await m_identityProvider->currentDeviceIMEI();
    if (!self)
        co_return;
    if (!identity) {
        if (!token.isCancelled())
            fail(L10nKey::meditationCharacterUnavailable);
        co_return;
    }
    const QString trimmed = identity->trimmed();
    m_deviceIMEI = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
    if (token.isCancelled())
        co_return;
    setReceivingResponse(true);
    // Each attempt, a retry included, gets its own number. The retry keeps the same token, so the
    // number is what stops an earlier attempt's deadline from failing a later one. Example:
    // attempt 1's timer firing during attempt 2 sees 1 ≠ 2 and does nothing.
    const int attempt = ++m_exchangeAttempt;
    m_clock.singleShot(bufferingDeadline, this, [this, token, attempt] {
        if (!token.isCancelled() && m_exchangeAttempt == attempt && !m_hasStartedPlayback)
            timeOutBuffering();
    });

    // A themed request formats the theme name into its command; an unthemed one sends the plain
    // command.
    const QString text = request.guidance
        ? L10n::format(request.themedRequestCommandFormatKey, request.language, {request.guidance->name})
        : L10n::text(request.requestCommandKey, request.language);
    // Events reach consume only while the store exists and this request is still the active one.
    const TextChatEventHandler onEvent = [self, id](const TextChatSocketEvent &event) {
        if (self && self->m_activeRequestID == id)
            self->consume(event, id);
    };
    // A cancellation ends with TextChatCancelled, and any other exception counts as a broken
    // exchange. A normal return means the reply ended.
    enum class Outcome { returned, cancelled, failed } outcome = Outcome::returned;
    try {
        co_await client->sendText(text, *identity, onEvent, token);
    } catch (const TextChatCancelled &) {
        outcome = Outcome::cancelled;
    } catch (const std::exception &) {
        outcome = Outcome::failed;
    }
    if (!self)
        co_return;
    if (token.isCancelled()) {
        // A dropped request leaves the flag to a newer one, if there is one.
        if (!m_requestTask)
            setReceivingResponse(false);
        co_return;
    }
    setReceivingResponse(false);
    if (outcome == Outcome::cancelled)
        co_return;
    if (outcome == Outcome::failed && m_hasStartedPlayback)
        qCInfo(lcMeditation) << "the meditation reply broke off; the buffered audio plays on";
    // A reply that ended normally, or a broken one that already plays, is closed as a finished
    // stream. A broken reply that never reached 30 s is not.
    if (outcome == Outcome::returned || m_hasStartedPlayback)
        finishAudioStream();
    // Playback has started, so neither a retry nor a failure applies.
    if (m_hasStartedPlayback) {
        // The meditation plays on and the request is over; its buffering
        // deadline ends with it.
        setActiveRequestID(std::nullopt);
        m_requestTask.reset();
        token.cancel();
        co_return;
    }
    // Without playback, a themed first attempt is retried once, whether it was short or broken.
    // Otherwise a normal end fails as too short and a broken one as a connection error.
    const bool retried = co_await applyRetryRule(task, request, shortAudioRetryCount);
    if (retried || !self || token.isCancelled())
        co_return;
    fail(outcome == Outcome::returned ? L10nKey::meditationAudioTooShort : L10nKey::meditationConnectionError);
}

QCoro::Task<bool> MeditationStore::applyRetryRule(MeditationTask task, const Request &request,
                                                  int shortAudioRetryCount)
{
    // Only a themed request on its first attempt, and still current, is retried.
    if (!request.guidance || shortAudioRetryCount != 0 || task->token.isCancelled())
        co_return false;
    QPointer<MeditationStore> self(this);
    Clock &clock = m_clock;
    const Request retry = request;
    // The retry reuses the request, its id and its task's token, so its events still pass
    // consume's check and a stop still cancels it.
    m_textChatClient->cancelActiveRequest();
    prepareForShortAudioRetry(*retry.guidance);
    qCInfo(lcMeditation) << "the themed meditation ended early; asking once more";
    const bool waited = co_await clock.sleep(retryDelay, task->token);
    // Returns true even when the wait was cut short, so runRequest does not also fail a request
    // that was dropped.
    if (!waited || !self || task->token.isCancelled())
        co_return true;
    // The count of 1 keeps the retry from being retried again.
    co_await runRequest(task, retry, 1);
    co_return true;
}

void MeditationStore::consume(const TextChatSocketEvent &event, const QUuid &requestID)
{
    if (m_activeRequestID != requestID)
        return;
    switch (event.kind) {
    case TextChatSocketEvent::Kind::text:
        // The topic is parsed from reply text only while none is known. Themed requests set it
        // from the theme name in activate, so their text is not parsed.
        if (!m_topic) {
            if (auto found = m_topicParser.append(event.text)) {
                m_topic = found;
                Q_EMIT changed();
            }
        }
        break;
    case TextChatSocketEvent::Kind::audio: receiveAudio(event.audio, requestID); break;
    case TextChatSocketEvent::Kind::drained:
        // The service has sent everything, so the stream ends as finished, which may cache it.
        setReceivingResponse(false);
        finishAudioStream();
        break;
    default: break;
    }
}

void MeditationStore::receiveAudio(const QByteArray &data, const QUuid &requestID)
{
    if (data.isEmpty())
        return;
    // The first chunk opens a session tagged with the request id; chunks of another id are then
    // ignored.
    if (!m_audioSession)
        m_audioSession = TtsPcmStreamSession{requestID, m_clock.now(), {}, std::nullopt, false};
    if (m_audioSession->messageID != requestID)
        return;
    // Cuts the chunk at the limit. Example: with the default 172,800,000-byte limit, 172,790,000
    // bytes stored and a 20,000-byte chunk, room is 10,000 and only those bytes are kept. A chunk
    // that exactly fills the room also reaches the limit.
    const qint64 room = m_audioByteLimit - m_audioSession->pcmData.size();
    const bool reachesLimit = data.size() >= room;
    m_audioSession->append(reachesLimit ? QByteArrayView(data).first(room) : QByteArrayView(data));
    const GrowingPcm &pcm = m_audioSession->pcmData;
    m_bufferedDuration = double(pcm.size()) / bytesPerSecond;
    // Once playback has started, each chunk hands the grown buffer to the player. Before that
    // nothing plays until 1,440,000 bytes (30 s at 48,000 bytes a second) are in; then the first
    // toggle starts playback.
    if (m_hasStartedPlayback) {
        m_audioPlayer->appendMemory(requestID, pcm, m_audioSession->isFinished);
    } else if (pcm.size() >= playbackThresholdBytes) {
        m_hasStartedPlayback = true;
        postWillBeginPlayback();
        m_audioPlayer->toggleMemory(requestID, pcm, m_audioSession->isFinished);
        // A player that does not start fails the meditation.
        if (m_audioPlayer->isPlaying())
            setPhase({PhaseKind::playable});
        else
            fail(L10nKey::meditationPlaybackFailed);
    }
    // Only the still-active request ends at the limit; fail above may already have cleared it.
    if (reachesLimit && m_activeRequestID == requestID)
        endAtAudioLimit();
    // Speech arrives in many small chunks; views catch up once per turn.
    announcePlayerChange();
}

// A reply that would go on for ever: what has arrived plays as a finished
// meditation, and the service is asked to stop.
void MeditationStore::endAtAudioLimit()
{
    qCWarning(lcMeditation) << "the meditation reply reached" << m_audioByteLimit / qint64(bytesPerSecond)
                            << "seconds of speech; the rest is left out";
    // As in stop, the flag and task are captured for the shutdown, but the audio stays. Finishing
    // the stream marks it finished, may cache it and hands the player the final buffer, and the
    // phase is left as it is.
    const bool wasReceiving = m_isReceivingResponse;
    const MeditationTask requestTask = m_requestTask;
    setActiveRequestID(std::nullopt);
    setReceivingResponse(false);
    m_requestTask.reset();
    finishAudioStream();
    if (!m_shutdownTask)
        m_shutdownTask = startShutdownTask(wasReceiving, requestTask);
    if (requestTask)
        requestTask->token.cancel();
}

void MeditationStore::timeOutBuffering()
{
    qCWarning(lcMeditation) << "30 s of the meditation were not buffered within" << bufferingDeadline.count() << "s";
    // The flag and task are captured before fail drops the request, so the shutdown can abort the
    // reply and cancel the task.
    const bool wasReceiving = m_isReceivingResponse;
    const MeditationTask requestTask = m_requestTask;
    setReceivingResponse(false);
    fail(L10nKey::chatResponseTimeout);
    if (!m_shutdownTask)
        m_shutdownTask = startShutdownTask(wasReceiving, requestTask);
}

void MeditationStore::finishAudioStream()
{
    // Runs once per session, because the finished flag makes later calls return.
    if (!m_audioSession || m_audioSession->isFinished)
        return;
    m_audioSession->isFinished = true;
    m_bufferedDuration = double(m_audioSession->pcmData.size()) / bytesPerSecond;
    // Caching happens only here, so only finished streams are kept.
    cacheMeditationIfPossible(*m_audioSession);
    // A player that has started is told the stream has ended; one that never started gets nothing.
    if (m_hasStartedPlayback)
        m_audioPlayer->appendMemory(m_audioSession->messageID, m_audioSession->pcmData, true);
    Q_EMIT changed();
}

void MeditationStore::prepareForShortAudioRetry(const MeditationGuidance &guidance)
{
    // Unlike fail, this keeps the active request id and sets the topic to the theme name, because
    // the retry sends under the same id.
    m_audioPlayer->stop();
    m_topic = guidance.name;
    m_bufferedDuration = 0;
    m_audioSession.reset();
    m_topicParser = {};
    m_hasStartedPlayback = false;
    setReceivingResponse(false);
    setPhase({PhaseKind::buffering});
}

void MeditationStore::fail(L10nKey key)
{
    qCWarning(lcMeditation) << "the meditation failed:" << rawValue(key);
    // The topic and the active theme are left as they were; the audio, the started flag and the
    // buffer length are reset.
    setActiveRequestID(std::nullopt);
    if (m_requestTask) {
        m_requestTask->token.cancel();
        m_requestTask.reset();
    }
    m_audioPlayer->stop();
    m_hasStartedPlayback = false;
    m_audioSession.reset();
    m_bufferedDuration = 0;
    setPhase(Phase::failed(key));
}

} // namespace quorril
