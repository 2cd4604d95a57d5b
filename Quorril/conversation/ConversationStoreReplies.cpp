// The incoming half of the conversation: the streamed reply's text, speech,
// chat item id and generated image.
#include "ConversationLog.h"
#include "ConversationStore.h"
#include "ReplyText.h"
#include "l10n/AppLanguage.h"
#include "l10n/L10n.h"
#include "foundation/BackgroundTask.h"

#include <cmath>
#include <utility>

namespace quorril {

namespace {

constexpr double kBytesPerSecond = 48'000;
// Speech arrives much faster than it plays: its length shows with the
// reply's next sentence, or after this long without one.
constexpr std::chrono::milliseconds kSpeechLengthInterval(1000);

// Rounds to the nearest whole millisecond, halves away from zero, so 1.2345 seconds gives 1235 ms
// and 0.01 gives 10 ms.
std::chrono::milliseconds milliseconds(double seconds)
{
    return std::chrono::milliseconds(qint64(std::llround(seconds * 1000.0)));
}

} // namespace

// Adds an empty reply row, stamped with the clock's current time, only when none has this id yet,
// so the started, text and audio events of one reply all land in a single row.
void ConversationStore::ensureResponseMessage(const QUuid &id)
{
    if (m_messages.indexOf(id) >= 0)
        return;
    m_messages.append({id, ConversationMessage::Role::zenMaster, QString(), m_clock.now(), true, false,
                       ConversationMessage::Source::live, std::nullopt, std::nullopt, std::nullopt});
}

// Empty text is ignored, so an empty transcription never blanks the question row; the prepend
// anchor is cleared only when a row with this id was actually changed.
void ConversationStore::updateVoiceInputMessage(const QUuid &id, const QString &text)
{
    if (text.isEmpty())
        return;
    if (m_messages.update(id, [&](ConversationMessage &m) { m.text = text; }))
        setHistoryPrependAnchorID(std::nullopt);
}

ConversationStore::SpeechBuffer *ConversationStore::speechBufferFor(const QUuid &responseID)
{
    // Only the latest reply may start a buffer: speech or ids that an earlier
    // reply delivers while its socket drains must not claim the buffer of
    // the reply that is streaming now.
    if (!m_activeAudioSession && m_latestResponseID == responseID) {
        // A buffer is created only when none exists, so a buffer held by another reply keeps it
        // until that buffer is reset elsewhere, and then this returns null for the newcomer.
        m_activeAudioSession.emplace();
        m_activeAudioSession->messageID = responseID;
        m_activeAudioSession->createdAt = m_clock.now();
    }
    // An existing buffer is handed out only to the reply it belongs to; every other reply gets
    // null and its speech or id is dropped.
    if (m_activeAudioSession && m_activeAudioSession->messageID == responseID)
        return &*m_activeAudioSession;
    return nullptr;
}

void ConversationStore::consumeSocketEvent(const TextChatSocketEvent &event, const QUuid &responseID,
                                           const std::optional<QUuid> &voiceInputMessageID)
{
    using Kind = TextChatSocketEvent::Kind;
    switch (event.kind) {
    case Kind::transcription:
        // Transcriptions only matter for a spoken question, whose row first shows a placeholder
        // text.
        if (voiceInputMessageID)
            updateVoiceInputMessage(*voiceInputMessageID, event.text);
        break;
    case Kind::text: {
        // Any text ends the waiting state and creates the reply row if the started event has not
        // done so.
        setAwaitingResponse(false);
        ensureResponseMessage(responseID);
        bool appended = false;
        m_messages.update(responseID, [&](ConversationMessage &m) {
            // Once the row is no longer streaming, late sentences are dropped, so a finished
            // reply's text stays as it was.
            if (!m.isStreaming)
                return;
            ReplyText::appendSentence(m.text, event.text);
            // One change of the row for the sentence and the speech before it.
            showHeldSpeechLength(m);
            appended = true;
        });
        // The anchor is cleared only when a sentence was really added.
        if (appended)
            setHistoryPrependAnchorID(std::nullopt);
        break;
    }
    case Kind::audio:
        setAwaitingResponse(false);
        ensureResponseMessage(responseID);
        consumeAudio(event.audio, responseID);
        break;
    case Kind::chatItemID: {
        // The server id is stored on the row; when that row exists, an already ready image is
        // saved again under this id.
        if (m_messages.update(responseID, [&](ConversationMessage &m) { m.serverItemID = event.text; }))
            persistReadyImageAssociation(responseID, event.text);
        if (SpeechBuffer *buffer = speechBufferFor(responseID)) {
            // Blank ids are ignored so they never overwrite a good id already in the buffer.
            const QString id = event.text.trimmed();
            if (!id.isEmpty())
                buffer->chatItemID = id;
        }
        break;
    }
    case Kind::zavuriImageGeneration:
        consumeImageGenerationStatus(event.imageKind, event.imageMethod, responseID);
        break;
    case Kind::started:
        setAwaitingResponse(false);
        ensureResponseMessage(responseID);
        // The buffer is created as early as possible so speech and ids arriving later find it.
        speechBufferFor(responseID);
        break;
    case Kind::finished: {
        setAwaitingResponse(false);
        setReplying(false);
        // The request drains on, no longer holding the store.
        if (m_activeResponseID == responseID) {
            setActiveRequest(std::nullopt);
            m_activeResponseID.reset();
        }
        // If the spoken question still shows the recognizing placeholder when the reply finishes,
        // no transcription ever came, so the row is switched to the failure text.
        if (voiceInputMessageID) {
            const AppLanguage language = AppLanguage::initial();
            const qsizetype row = m_messages.indexOf(*voiceInputMessageID);
            if (row >= 0 && m_messages.at(row).text == L10n::text(L10nKey::voiceRecognizing, language))
                updateVoiceInputMessage(*voiceInputMessageID, L10n::text(L10nKey::voiceRecognitionFailed, language));
        }
        ensureResponseMessage(responseID);
        // The guard makes a repeated finished event harmless. Marking the image reply stopped lets
        // image polling begin, and finalizing the speech marks the buffer finished, shows the
        // complete length and saves it.
        if (!isResponseFinished(responseID)) {
            finishResponse(responseID);
            markImageReplyStopped(responseID);
            finalizeAudio(responseID);
        }
        break;
    }
    case Kind::drained:
        // Saves speech left unsaved after the socket drains: only for the current buffer, when it
        // is finished, holds data and does not count as saved yet.
        if (m_activeAudioSession && m_activeAudioSession->messageID == responseID && m_activeAudioSession->isFinished
            && !m_activeAudioSession->pcmData.isEmpty() && !m_activeAudioSession->isSaved())
            persistAudio(responseID, *m_activeAudioSession);
        break;
    }
}

void ConversationStore::consumeAudio(const QByteArray &chunk, const QUuid &responseID)
{
    SpeechBuffer *buffer = speechBufferFor(responseID);
    if (!buffer)
        return;
    const qsizetype before = buffer->pcmData.size();
    buffer->pcmData.append(chunk);
    // An empty chunk changes nothing and causes no row change or playback append.
    if (buffer->pcmData.size() == before)
        return;
    const qsizetype row = m_messages.indexOf(responseID);
    if (row < 0)
        return;
    const std::optional<ConversationAudioAttachment> &shown = m_messages.at(row).audio;
    // Once complete is shown or the buffer is finished, the state stays complete; otherwise it is
    // ready when the buffer is playable and receiving before that.
    const bool isFinal = (shown && shown->state == ConversationAudioState::complete) || buffer->isFinished;
    const ConversationAudioState state = isFinal ? ConversationAudioState::complete
        : buffer->isPlayable()                   ? ConversationAudioState::ready
                                                 : ConversationAudioState::receiving;
    // Length comes from the whole buffer, not the chunk: 144,000 bytes give 3.0 seconds.
    const double duration = buffer->pcmData.size() / kBytesPerSecond;
    // While the interval runs and the state is unchanged, the new length is only held rather than
    // shown; chunks arriving every 100 ms therefore change the row once per interval or per
    // sentence instead of ten times a second.
    if (!isFinal && shown && shown->state == state && m_speechLengthTimer->isActive()) {
        m_heldSpeechLength = HeldSpeechLength{responseID, duration};
    } else {
        m_messages.update(responseID, [&](ConversationMessage &m) {
            m.audio = ConversationAudioAttachment{state, duration, m.audio ? m.audio->fileURL : std::nullopt,
                                                  m.audio && m.audio->isTextExpanded};
        });
        // Each shown change restarts the interval, so the next chunk inside it is held again.
        m_speechLengthTimer->start(kSpeechLengthInterval);
    }
    // The player always receives the whole buffer so far, with the final flag matching the state
    // shown.
    m_audioPlayer->appendMemory(responseID, buffer->pcmData, isFinal);
}

void ConversationStore::showHeldSpeechLength()
{
    // Shows a held length on its own row and restarts the interval so the following chunks are
    // held again.
    if (!m_heldSpeechLength)
        return;
    m_messages.update(m_heldSpeechLength->messageID, [&](ConversationMessage &m) { showHeldSpeechLength(m); });
    m_speechLengthTimer->start(kSpeechLengthInterval);
}

void ConversationStore::showHeldSpeechLength(ConversationMessage &message)
{
    // Only a length held for this very message is taken; exchange clears it, so it is shown at
    // most once.
    if (!m_heldSpeechLength || m_heldSpeechLength->messageID != message.id)
        return;
    const double duration = std::exchange(m_heldSpeechLength, std::nullopt)->duration;
    // Within a reply speech only grows: a length shown since by another
    // change is never taken back.
    if (message.audio && message.audio->duration < duration)
        message.audio->duration = duration;
}

void ConversationStore::finalizeAudio(const QUuid &responseID)
{
    if (!m_activeAudioSession || m_activeAudioSession->messageID != responseID)
        return;
    // The buffer is marked finished even when it holds nothing, so any later chunk for this reply
    // is treated as final.
    m_activeAudioSession->isFinished = true;
    // A copy is taken so the length, the final playback append and the save all work from the same
    // bytes.
    const SpeechBuffer snapshot = *m_activeAudioSession;
    if (snapshot.pcmData.isEmpty())
        return;
    const bool rowExists = m_messages.update(responseID, [&](ConversationMessage &m) {
        m.audio = ConversationAudioAttachment{ConversationAudioState::complete,
                                              snapshot.pcmData.size() / kBytesPerSecond,
                                              m.audio ? m.audio->fileURL : std::nullopt,
                                              m.audio && m.audio->isTextExpanded};
    });
    // Without a row there is nothing to show, so playback and saving are skipped as well.
    if (!rowExists)
        return;
    m_audioPlayer->appendMemory(responseID, snapshot.pcmData, true);
    persistAudio(responseID, snapshot);
}

void ConversationStore::persistAudio(const QUuid &responseID, const SpeechBuffer &session)
{
    // Nothing is saved without speech, a row or a device id for the active reply.
    const qsizetype row = m_messages.indexOf(responseID);
    if (session.pcmData.isEmpty() || row < 0)
        return;
    const QString transcript = m_messages.at(row).text;
    const std::optional<QString> deviceIMEI = m_activeDeviceIMEI;
    if (!deviceIMEI)
        return;
    // What is being saved is recorded on the live buffer, so the drained check can tell whether it
    // still needs a save.
    if (m_activeAudioSession && m_activeAudioSession->messageID == responseID) {
        m_activeAudioSession->savedSize = session.pcmData.size();
        m_activeAudioSession->savedChatItemID = session.chatItemID;
    }
    // The coroutine captures nothing and takes every value by copy, so it can outlive the caller
    // and this buffer.
    auto save = [](QPointer<ConversationStore> self, QUuid responseID, SpeechBuffer session, QString deviceIMEI,
                   QString transcript) -> QCoro::Task<void> {
        std::optional<ConversationVoiceRecord> record;
        // A throwing save leaves the record empty, and the row then shows the speech as failed.
        try {
            QByteArray pcm = session.pcmData.toByteArray();
            record = co_await self->m_voiceStore->save(std::move(pcm), deviceIMEI, session.chatItemID,
                                                        responseID.toString(QUuid::WithoutBraces), transcript,
                                                        session.createdAt);
        } catch (const std::exception &) {
        }
        // The store may have been destroyed while saving; then the row is left alone.
        if (!self)
            co_return;
        self->m_messages.update(responseID, [&](ConversationMessage &m) {
            if (!m.audio)
                return;
            // A saved record replaces the shown length with the record's own length and gives the
            // row its file.
            if (record) {
                m.audio->fileURL = record->fileURL;
                m.audio->duration = record->duration;
                m.audio->state = ConversationAudioState::complete;
            } else {
                m.audio->state = ConversationAudioState::failed;
            }
        });
    };
    runInBackground(save(QPointer<ConversationStore>(this), responseID, session, *deviceIMEI, transcript),
                    lcConversation, "Saving a reply's speech");
}

std::optional<QString> ConversationStore::deviceIMEIForResponse(const QUuid &responseID) const
{
    // The device id captured for this reply wins; the active one is only a fallback for replies
    // without an entry.
    if (const auto it = m_responseDeviceIMEIs.constFind(responseID); it != m_responseDeviceIMEIs.constEnd())
        return *it;
    return m_activeDeviceIMEI;
}

void ConversationStore::consumeImageGenerationStatus(ZavuriConversationImageKind kind,
                                                     ZavuriImageGenerationMethod method, const QUuid &responseID)
{
    const qsizetype row = m_messages.indexOf(responseID);
    if (row < 0)
        return;
    const auto tracker = m_imageGenerationTrackers.constFind(responseID);
    // A status counts as tracked only when a tracker exists for this reply and it follows the same
    // image kind.
    const bool trackedKind = tracker != m_imageGenerationTrackers.constEnd() && tracker->kind == kind;
    switch (method) {
    case ZavuriImageGenerationMethod::succeeded:
        // Success for an untracked kind is ignored; for the tracked kind it is remembered so
        // polling may show the fetched picture.
        if (trackedKind) {
            m_imageGenerationTrackers[responseID].hasSucceeded = true;
            startImagePollingIfReady(responseID);
        }
        return;
    case ZavuriImageGenerationMethod::failed:
        // Failure also applies when no tracker exists but the row already shows an image of this
        // kind.
        if (trackedKind || (m_messages.at(row).image && m_messages.at(row).image->kind == kind))
            failImageGeneration(responseID, kind);
        return;
    case ZavuriImageGenerationMethod::started:
        break;
    }
    const ConversationMessage &message = m_messages.at(row);
    // A picture that is already ready or failed is never restarted by a later start.
    if (message.image
        && (message.image->state == ConversationImageState::ready
            || message.image->state == ConversationImageState::failed))
        return;
    const auto deviceIMEI = deviceIMEIForResponse(responseID);
    if (!deviceIMEI)
        return;
    // A new kind replaces the tracker: any poll still running is cancelled, and a fresh generation
    // id makes an older poll stop at its next check.
    if (!trackedKind) {
        if (const auto task = m_imagePollingTasks.constFind(responseID); task != m_imagePollingTasks.constEnd()) {
            task->cancel();
            m_imagePollingTasks.remove(responseID);
        }
        m_imageGenerationTrackers.insert(
            responseID, ImageGenerationTracker{QUuid::createUuid(), kind, *deviceIMEI, !message.isStreaming, false});
    }
    setGeneratingImage(true);
    m_messages.update(responseID, [&](ConversationMessage &m) {
        m.image = ConversationImageAttachment{kind, ConversationImageState::generating, std::nullopt};
    });
    // Polling starts here only if the reply has already stopped; otherwise the finished event
    // starts it.
    startImagePollingIfReady(responseID);
}

void ConversationStore::markImageReplyStopped(const QUuid &responseID)
{
    // Only a reply with a tracker is marked stopped, which is what finally lets its polling begin.
    const auto tracker = m_imageGenerationTrackers.find(responseID);
    if (tracker == m_imageGenerationTrackers.end())
        return;
    tracker->hasStop = true;
    startImagePollingIfReady(responseID);
}

void ConversationStore::startImagePollingIfReady(const QUuid &responseID)
{
    const auto tracker = m_imageGenerationTrackers.constFind(responseID);
    // At most one poll runs per reply, and none before the reply has stopped.
    if (m_imagePollingTasks.contains(responseID) || tracker == m_imageGenerationTrackers.constEnd()
        || !tracker->hasStop)
        return;
    CancellationToken token;
    m_imagePollingTasks.insert(responseID, token);
    runInBackground(pollImage(responseID, tracker->generationID, token), lcConversation, "Waiting for a picture");
}

QCoro::Task<void> ConversationStore::pollImage(QUuid responseID, QUuid generationID, CancellationToken token)
{
    QPointer<ConversationStore> self(this);
    // The timing is copied, so later changes to the configuration do not affect a poll already
    // running; the deadline counts from the poll's start.
    const ZavuriImagePollingConfiguration timing = m_imagePollingConfiguration;
    const QDateTime deadline = m_clock.now().addMSecs(milliseconds(timing.timeout).count());
    const bool waited = co_await sleepForImagePolling(timing.initialDelay, token);
    if (!waited || !self)
        co_return;
    auto currentTracker = [&]() -> std::optional<ImageGenerationTracker> {
        const auto it = self->m_imageGenerationTrackers.constFind(responseID);
        // A tracker that is gone or carries another generation id ends this poll quietly.
        if (it == self->m_imageGenerationTrackers.constEnd() || it->generationID != generationID)
            return std::nullopt;
        return *it;
    };
    while (true) {
        if (token.isCancelled())
            co_return;
        auto tracker = currentTracker();
        if (!tracker)
            co_return;
        if (m_clock.now() >= deadline) {
            failImageGeneration(responseID, tracker->kind);
            co_return;
        }
        // Whether success was known is taken before the fetch, so a picture fetched before the
        // announcement is never shown.
        const bool succeededBefore = tracker->hasSucceeded;
        std::optional<ZavuriConversationImageInfo> info;
        try {
            info = co_await m_imageProvider->fetchZavuriConversationImage(tracker->kind, tracker->deviceIMEI);
        } catch (const std::exception &) {
            // Retried at the next poll until the deadline.
        }
        // A fetch that throws is simply retried at the next poll, until the deadline.
        if (!self || token.isCancelled())
            co_return;
        // An image fetched before the service announced success may be an
        // older one of the same kind: never show it.
        if (info && succeededBefore && info->normalizedImageURL()) {
            // The tracker is checked again after the fetch, since it may have been replaced or
            // removed meanwhile.
            if (auto again = currentTracker(); again && again->hasSucceeded) {
                co_await completeImageGeneration(responseID, *again, *info);
                if (!self)
                    co_return;
            }
        }
        tracker = currentTracker();
        if (!tracker)
            co_return;
        // The wait is capped by the time left: with a 2 second interval and 500 ms remaining the
        // poll sleeps 0.5 s, then the next pass reaches the deadline and fails the picture.
        const qint64 remaining = m_clock.now().msecsTo(deadline);
        if (remaining <= 0) {
            failImageGeneration(responseID, tracker->kind);
            co_return;
        }
        // The interval is at least 10 ms, so a zero or negative setting cannot make the loop spin
        // without waiting.
        const qint64 interval = milliseconds(std::max(timing.pollInterval, 0.01)).count();
        const bool slept = co_await sleepForImagePolling(std::min(remaining, interval) / 1000.0, token);
        if (!slept || !self)
            co_return;
    }
}

QCoro::Task<bool> ConversationStore::sleepForImagePolling(double seconds, CancellationToken token)
{
    // Zero or negative seconds skip the wait entirely but still report a cancellation.
    if (seconds > 0) {
        const bool slept = co_await m_clock.sleep(milliseconds(seconds), token);
        if (!slept)
            co_return false;
    }
    co_return !token.isCancelled();
}

QCoro::Task<void> ConversationStore::completeImageGeneration(QUuid responseID, ImageGenerationTracker tracker,
                                                             ZavuriConversationImageInfo info)
{
    QPointer<ConversationStore> self(this);
    const qsizetype row = m_messages.indexOf(responseID);
    // If the row is gone there is nothing to show, so all tracking for the reply is dropped.
    if (row < 0) {
        cancelImageTracking(responseID);
        co_return;
    }
    // The row is copied because it may change while the save is awaited.
    const ConversationMessage message = m_messages.at(row);
    try {
        co_await m_imageStore->save(tracker.kind, info, tracker.deviceIMEI, message.serverItemID,
                                    responseID.toString(QUuid::WithoutBraces), message.text, message.createdAt);
    } catch (const std::exception &) {
        // The tracker stays; the next poll fetches and saves again.
        co_return;
    }
    // The store may have been destroyed while saving.
    if (!self)
        co_return;
    const auto current = m_imageGenerationTrackers.constFind(responseID);
    // If the tracker was replaced during the save, the newer generation owns the row and this
    // result is dropped.
    if (current == m_imageGenerationTrackers.constEnd() || current->generationID != tracker.generationID)
        co_return;
    // Tracking ends only when the ready picture was actually put on a row.
    if (m_messages.update(responseID, [&](ConversationMessage &m) {
            m.image = ConversationImageAttachment{tracker.kind, ConversationImageState::ready, info};
        }))
        cancelImageTracking(responseID);
}

void ConversationStore::failImageGeneration(const QUuid &responseID, ZavuriConversationImageKind kind)
{
    // The row shows the failure and all tracking for the reply ends.
    m_messages.update(responseID, [&](ConversationMessage &m) {
        m.image = ConversationImageAttachment{kind, ConversationImageState::failed, std::nullopt};
    });
    cancelImageTracking(responseID);
}

void ConversationStore::cancelImageTracking(const QUuid &responseID)
{
    // Cancels and forgets the poll, the tracker and the reply's device id; the generating flag
    // stays on while any other reply is still tracked.
    if (const auto task = m_imagePollingTasks.constFind(responseID); task != m_imagePollingTasks.constEnd())
        task->cancel();
    m_imagePollingTasks.remove(responseID);
    m_imageGenerationTrackers.remove(responseID);
    m_responseDeviceIMEIs.remove(responseID);
    setGeneratingImage(!m_imageGenerationTrackers.isEmpty());
}

void ConversationStore::persistReadyImageAssociation(const QUuid &responseID, const QString &chatItemID)
{
    // Only a picture that is ready and has its info is saved again, now linked to the chat item
    // id.
    const qsizetype row = m_messages.indexOf(responseID);
    if (row < 0)
        return;
    const ConversationMessage message = m_messages.at(row);
    if (!message.image || message.image->state != ConversationImageState::ready || !message.image->info)
        return;
    const auto deviceIMEI = deviceIMEIForResponse(responseID);
    if (!deviceIMEI)
        return;
    // The coroutine takes the message, device id and chat item id by copy; a failed save is
    // silently dropped.
    auto save = [](ConversationImageStore *store, ConversationMessage message, QString deviceIMEI, QString chatItemID,
                   QUuid responseID) -> QCoro::Task<void> {
        try {
            co_await store->save(message.image->kind, *message.image->info, deviceIMEI, chatItemID,
                                 responseID.toString(QUuid::WithoutBraces), message.text, message.createdAt);
        } catch (const std::exception &) {
        }
    };
    runInBackground(save(m_imageStore, message, *deviceIMEI, chatItemID, responseID), lcConversation,
                    "Saving a reply's picture");
}

} // namespace quorril
