/*
 * Keeps the message rows, the reply and request state, conversation starters, history reset and
 * speech playback in step. Setters change a field, update the shared activity state where socket
 * use is concerned, and then call publish. publish compares each published value with its last
 * announced copy and emits only the signals whose values changed, plus stateChanged once.
 * Cancelling a reply clears local state first and closes the chat sockets in a later event-loop
 * turn. Aborting runs a background shutdown that waits before cancelling. Playback uses a stored
 * file when one exists and otherwise the active session's in-memory speech.
 */
#include "ConversationStore.h"

#include "ConversationActivityState.h"
#include "ConversationLog.h"
#include "l10n/AppLanguage.h"
#include "l10n/L10n.h"
#include "characters/PetCharacterPlugin.h"
#include "foundation/BackgroundTask.h"
#include "foundation/Preferences.h"

#include <utility>

namespace quorril {

// 24,000 samples per second × 2 bytes × 30 s = 1,440,000 bytes. An empty buffer is never playable,
// even when it is finished.
bool ConversationStore::SpeechBuffer::isPlayable() const
{
    // 30 s of 24 kHz mono 16-bit speech, or all of it.
    return !pcmData.isEmpty() && (isFinished || pcmData.size() >= 1'440'000);
}

ConversationStore::ConversationStore(std::shared_ptr<TextChatServing> textChatClient,
                                     TextChatIdentityProviding *identityProvider,
                                     ConversationHistoryProviding *historyProvider, Preferences &preferences,
                                     std::shared_ptr<ConversationAudioPlaying> audioPlayer,
                                     ConversationVoiceStore *voiceStore,
                                     ZavuriConversationImageProviding *imageProvider,
                                     ConversationImageStore *imageStore,
                                     ZavuriImagePollingConfiguration imagePollingConfiguration, Clock &clock,
                                     QObject *parent)
    : QObject(parent)
    , m_textChatClient(std::move(textChatClient))
    , m_identityProvider(identityProvider)
    , m_historyProvider(historyProvider)
    , m_preferences(preferences)
    , m_audioPlayer(std::move(audioPlayer))
    , m_voiceStore(voiceStore)
    , m_imageProvider(imageProvider)
    , m_imageStore(imageStore)
    , m_imagePollingConfiguration(imagePollingConfiguration)
    , m_clock(clock)
    , m_conversationCharacter(PetCharacter::selected())
{
    // The published copy starts equal to the current presentation ID, so the first publish does
    // not announce it.
    m_published.presentationID = m_presentationID;
    // The single-shot timer comes from the injected clock, and its timeout calls
    // showHeldSpeechLength.
    m_speechLengthTimer = m_clock.createTimer(this);
    m_speechLengthTimer->setSingleShot(true);
    connect(m_speechLengthTimer, &ClockTimer::timeout, this, [this] { showHeldSpeechLength(); });
    // The player is shared and may outlive the store, so the handler holds a QPointer and does
    // nothing once the store is gone. The destructor also clears the handler.
    QPointer<ConversationStore> self(this);
    m_audioPlayer->setChangeHandler([self] {
        if (self)
            self->announcePlayback();
    });
}

void ConversationStore::announcePlayback()
{
    // Takes a snapshot of the player and swaps it with the previous one. A change of message id,
    // playing or paused emits audioPlaybackChanged; a progress change alone emits only
    // speechProgressChanged, so progress ticks do not re-announce the playback state.
    const AnnouncedPlayback now{m_audioPlayer->messageID(), m_audioPlayer->isPlaying(), m_audioPlayer->isPaused(),
                                m_audioPlayer->progress()};
    const AnnouncedPlayback before = std::exchange(m_announcedPlayback, now);
    if (now.messageID != before.messageID || now.isPlaying != before.isPlaying || now.isPaused != before.isPaused)
        Q_EMIT audioPlaybackChanged();
    if (now.progress != before.progress)
        Q_EMIT speechProgressChanged();
}

ConversationStore::~ConversationStore()
{
    // The handler is cleared first so that no playback callback arrives during destruction. Then
    // the active request, every image polling task and the history load are cancelled.
    m_audioPlayer->setChangeHandler({});
    if (m_activeRequest)
        m_activeRequest->cancel();
    for (const CancellationToken &token : std::as_const(m_imagePollingTasks))
        token.cancel();
    if (m_historyLoadTask)
        m_historyLoadTask->cancel();
}

void ConversationStore::publish()
{
    bool changed = false;
    // For each value, if the published copy differs, the copy is updated and the value's own
    // signal is emitted. For example, changing only the draft emits draftChanged and then
    // stateChanged.
    const auto announce = [&](auto &last, const auto &now, void (ConversationStore::*signal)()) {
        if (last == now)
            return;
        last = now;
        changed = true;
        Q_EMIT(this->*signal)();
    };
    Published &p = m_published;
    announce(p.draft, m_draft, &ConversationStore::draftChanged);
    announce(p.isReplying, m_isReplying, &ConversationStore::isReplyingChanged);
    announce(p.isAwaitingResponse, m_isAwaitingResponse, &ConversationStore::isAwaitingResponseChanged);
    announce(p.isGeneratingImage, m_isGeneratingImage, &ConversationStore::isGeneratingImageChanged);
    announce(p.isLoadingHistory, m_isLoadingHistory, &ConversationStore::isLoadingHistoryChanged);
    announce(p.isLoadingMoreHistory, m_isLoadingMoreHistory, &ConversationStore::isLoadingMoreHistoryChanged);
    announce(p.historyLoadFailed, m_historyLoadFailed, &ConversationStore::historyLoadFailedChanged);
    announce(p.hasMoreHistory, m_hasMoreHistory, &ConversationStore::hasMoreHistoryChanged);
    announce(p.historyPrependAnchorID, m_historyPrependAnchorID, &ConversationStore::historyPrependAnchorIDChanged);
    announce(p.showsConversationStarters, m_showsConversationStarters,
             &ConversationStore::showsConversationStartersChanged);
    announce(p.canShowConversationStarters, m_canShowConversationStarters,
             &ConversationStore::canShowConversationStartersChanged);
    announce(p.presentationID, m_presentationID, &ConversationStore::presentationIDChanged);
    announce(p.isAbortingReply, m_isAbortingReply, &ConversationStore::isAbortingReplyChanged);
    // The interaction lock is derived rather than stored, so its computed value is compared on
    // every publish.
    announce(p.isInteractionLocked, isInteractionLocked(), &ConversationStore::isInteractionLockedChanged);
    if (changed)
        Q_EMIT stateChanged();
}

void ConversationStore::setDraft(const QString &draft)
{
    m_draft = draft;
    publish();
}

void ConversationStore::setShowsConversationStarters(bool shows)
{
    m_showsConversationStarters = shows;
    publish();
}

void ConversationStore::renewPresentationID()
{
    m_presentationID = QUuid::createUuid();
    publish();
}

QString ConversationStore::historyPrependAnchorText() const
{
    return m_historyPrependAnchorID ? m_historyPrependAnchorID->toString(QUuid::WithoutBraces) : QString();
}

void ConversationStore::setHistoryPrependAnchorID(std::optional<QUuid> id)
{
    m_historyPrependAnchorID = id;
    publish();
}

bool ConversationStore::isInteractionLocked() const
{
    // Interaction is locked while replying, while generating an image, while a request token is
    // held, or while aborting. Waiting for a response alone does not lock it.
    return m_isReplying || m_isGeneratingImage || m_activeRequest.has_value() || m_isAbortingReply;
}

void ConversationStore::syncSocketActivity()
{
    // The socket counts as in use while interaction is locked or while a response is awaited.
    ConversationActivityState::shared().setUsingWebSocket(isInteractionLocked() || m_isAwaitingResponse);
}

void ConversationStore::setReplying(bool replying)
{
    m_isReplying = replying;
    ConversationActivityState::shared().setReplying(replying);
    syncSocketActivity();
    publish();
}

void ConversationStore::setAwaitingResponse(bool awaiting)
{
    m_isAwaitingResponse = awaiting;
    syncSocketActivity();
    publish();
}

void ConversationStore::setGeneratingImage(bool generating)
{
    m_isGeneratingImage = generating;
    syncSocketActivity();
    publish();
}

void ConversationStore::setAbortingReply(bool aborting)
{
    m_isAbortingReply = aborting;
    syncSocketActivity();
    publish();
}

void ConversationStore::setActiveRequest(std::optional<CancellationToken> request)
{
    m_activeRequest = std::move(request);
    syncSocketActivity();
    publish();
}

ConversationMessage ConversationStore::greetingMessage() const
{
    // The stored selection decides, not the conversation's character.
    const L10nKey key = PetCharacter::selected().plugin().copy().initialGreetingKey;
    // The greeting gets a fresh id and the clock's current time. It is not streaming, shows no
    // timestamp, and has no attachments and no server item id.
    return ConversationMessage{QUuid::createUuid(),
                               ConversationMessage::Role::zenMaster,
                               L10n::text(key, AppLanguage::initial()),
                               m_clock.now(),
                               false,
                               false,
                               ConversationMessage::Source::greeting,
                               std::nullopt,
                               std::nullopt,
                               std::nullopt};
}

void ConversationStore::ensureGreeting()
{
    // A greeting is added only to an empty list.
    if (m_messages.isEmpty())
        m_messages.append(greetingMessage());
}

void ConversationStore::languageDidChange()
{
    // The conversation is rebuilt only when it holds nothing but the greeting, so the greeting's
    // text follows the new language. Any other content is left as it is.
    if (m_messages.size() != 1)
        return;
    const ConversationMessage &only = m_messages.at(0);
    if (only.role == ConversationMessage::Role::zenMaster && only.source == ConversationMessage::Source::greeting)
        m_messages.replace(0, greetingMessage());
}

std::optional<QString> ConversationStore::starterKey(const std::optional<QString> &deviceIMEI) const
{
    // A missing or blank IMEI gives no key. The starters then always show and nothing is counted.
    const QString identity = deviceIMEI ? deviceIMEI->trimmed() : QString();
    if (identity.isEmpty())
        return std::nullopt;
    // The key is the base count key followed by ".imei." and the trimmed identity, so each device
    // keeps its own count.
    return QString::fromLatin1(starterUseCountKey) + QStringLiteral(".imei.") + identity;
}

void ConversationStore::registerStarterUse(const std::optional<QString> &deviceIMEI)
{
    const auto key = starterKey(deviceIMEI);
    m_canShowConversationStarters = true;
    if (!key) {
        m_showsConversationStarters = true;
        publish();
        return;
    }
    // Starters show while the stored count is 0 through 9, and each such call stores count + 1. A
    // call that reads 9 still shows them but stores 10, which hides them from the next call on.
    // The count never rises past 10.
    const qint64 count = m_preferences.integerValue(*key).value_or(0);
    m_showsConversationStarters = count < 10;
    if (count <= 9)
        m_preferences.setInteger(*key, count + 1);
    publish();
}

void ConversationStore::refreshConversationStarterVisibility(const std::optional<QString> &deviceIMEI)
{
    const auto key = starterKey(deviceIMEI);
    m_canShowConversationStarters = true;
    // Reads the count without raising it.
    m_showsConversationStarters = !key || m_preferences.integerValue(*key).value_or(0) < 10;
    publish();
}

void ConversationStore::characterDidChange(PetCharacter character, const std::optional<QString> &deviceIMEI)
{
    // Selecting the same character again changes nothing.
    if (character == m_conversationCharacter)
        return;
    m_conversationCharacter = character;
    // The reply, sockets and history are dropped before the rows are cleared, so only a fresh
    // greeting for the new character remains. The starter refresh publishes the change.
    clearInFlightReplyLocally(false, false);
    cancelSocketsLater();
    resetHistoryState();
    m_messages.clear();
    ensureGreeting();
    refreshConversationStarterVisibility(deviceIMEI);
    m_isMessageListNearBottom = true;
}

void ConversationStore::clearForSignOut()
{
    // Unlike a character change, this adds no greeting and leaves the starters both hidden and
    // unavailable.
    clearInFlightReplyLocally(false, false);
    cancelSocketsLater();
    resetHistoryState();
    m_messages.clear();
    m_draft.clear();
    m_showsConversationStarters = false;
    m_canShowConversationStarters = false;
    m_isMessageListNearBottom = true;
    publish();
}

bool ConversationStore::isResponseFinished(const QUuid &id) const
{
    const qsizetype row = m_messages.indexOf(id);
    // An unknown id counts as unfinished.
    return row >= 0 && !m_messages.at(row).isStreaming;
}

void ConversationStore::failActiveAudio(const QUuid &responseID)
{
    // Stops playback and drops the in-memory speech before marking the message's audio as failed.
    // A message without audio is left unchanged.
    m_audioPlayer->stop();
    m_activeAudioSession.reset();
    m_messages.update(responseID, [](ConversationMessage &m) {
        if (m.audio)
            m.audio->state = ConversationAudioState::failed;
    });
}

void ConversationStore::finishResponse(const QUuid &id)
{
    m_messages.update(id, [](ConversationMessage &m) { m.isStreaming = false; });
}

void ConversationStore::removeEmptyResponse(const QUuid &id)
{
    m_messages.removeIf([&](const ConversationMessage &m) {
        // A row is removed only when it has this id and no text, no audio and no image, so a
        // partial reply stays.
        return m.id == id && m.text.isEmpty() && !m.audio && !m.image;
    });
}

void ConversationStore::cancelImageGenerationTracking()
{
    // Every polling task is cancelled before the trackers and the per-response IMEIs are dropped.
    // The image flag is then published as false.
    for (const CancellationToken &token : std::as_const(m_imagePollingTasks))
        token.cancel();
    m_imagePollingTasks.clear();
    m_imageGenerationTrackers.clear();
    m_responseDeviceIMEIs.clear();
    setGeneratingImage(false);
}

void ConversationStore::revertPreparedOutgoingReply()
{
    // While a request token exists, the reply is still live, so nothing is reverted.
    if (m_activeRequest)
        return;
    setReplying(false);
    setAwaitingResponse(false);
}

void ConversationStore::clearInFlightReplyLocally(bool preservingImageGeneration, bool preservingAudioPlayback)
{
    bool keepsReceiving = false;
    // The active response keeps receiving only when image generation is being preserved, the
    // response has an image tracker, and its text has finished. Otherwise its id is added to the
    // cancelled set.
    if (const auto response = m_activeResponseID) {
        keepsReceiving = preservingImageGeneration && m_imageGenerationTrackers.contains(*response)
            && isResponseFinished(*response);
        if (!keepsReceiving)
            m_cancelledResponseIDs.insert(*response);
        // An unfinished response has its audio failed and its streaming ended. It is then removed
        // if it is still empty.
        if (!isResponseFinished(*response)) {
            failActiveAudio(*response);
            finishResponse(*response);
        }
        removeEmptyResponse(*response);
    }
    // The dropped request ends quietly at its next wait, unless its reply
    // still awaits an image.
    if (m_activeRequest && !keepsReceiving)
        m_activeRequest->cancel();
    // All per-reply state is dropped whether or not the request was cancelled. setActiveRequest
    // republishes and updates the socket activity.
    m_activeResponseID.reset();
    m_activeAudioSession.reset();
    m_activeDeviceIMEI.reset();
    setActiveRequest(std::nullopt);
    if (!preservingImageGeneration)
        cancelImageGenerationTracking();
    // Preserving playback pauses it instead of stopping it.
    if (preservingAudioPlayback)
        m_audioPlayer->pauseIfPlaying();
    else
        m_audioPlayer->stop();
    setReplying(false);
    setAwaitingResponse(false);
}

void ConversationStore::cancelActiveConversation(bool preservingImageGeneration, bool preservingAudioPlayback)
{
    clearInFlightReplyLocally(preservingImageGeneration, preservingAudioPlayback);
    // When anything is preserved, only the client's current request is cancelled, in a queued
    // call. Otherwise, cancelSocketsLater cancels the active request.
    if (preservingImageGeneration || preservingAudioPlayback) {
        QMetaObject::invokeMethod(
            this, [client = m_textChatClient] { client->cancelCurrentRequest(); }, Qt::QueuedConnection);
        return;
    }
    cancelSocketsLater();
}

void ConversationStore::cancelSocketsLater()
{
    // The local clear is complete already; the sockets close in a later turn
    // of the event loop, and their late events are dropped by the reply gate.
    QMetaObject::invokeMethod(
        this, [client = m_textChatClient] { client->cancelActiveRequest(); }, Qt::QueuedConnection);
}

void ConversationStore::abortInFlightReply()
{
    // Ignored unless a reply is running and no abort is already under way.
    if (!m_isReplying || m_isAbortingReply)
        return;
    clearInFlightReplyLocally(false, false);
    // The local clear happens first. The aborting flag then keeps interaction locked until the
    // shutdown ends.
    setAbortingReply(true);
    m_abortShutdownRunning = true;
    runInBackground(runAbortShutdown(), lcConversation, "Stopping the reply");
}

QCoro::Task<void> ConversationStore::runAbortShutdown()
{
    QPointer<ConversationStore> self(this);
    // The client outlives the store if it must: the sockets still get closed.
    std::shared_ptr<TextChatServing> client = m_textChatClient;
    Clock &clock = m_clock;
    // Asks the client to abort, waits one second on the clock, and then cancels the active
    // request. These steps run even if the store is destroyed in the meantime; only the flag reset
    // and the signal need the store to be alive.
    co_await client->abortActiveRequest();
    co_await clock.sleep(std::chrono::milliseconds(1000));
    client->cancelActiveRequest();
    if (!self)
        co_return;
    self->m_abortShutdownRunning = false;
    self->setAbortingReply(false);
    Q_EMIT self->abortShutdownFinished();
}

void ConversationStore::toggleAudioPlayback(const QUuid &id)
{
    const qsizetype row = m_messages.indexOf(id);
    // Missing rows, rows without audio and audio that is not playable are ignored.
    if (row < 0 || !m_messages.at(row).audio || !m_messages.at(row).audio->isPlayable())
        return;
    const ConversationAudioAttachment &audio = *m_messages.at(row).audio;
    // A stored file takes precedence. Otherwise, memory playback works only for the message whose
    // speech session is active; for any other message nothing happens.
    if (audio.fileURL)
        m_audioPlayer->toggleFile(id, *audio.fileURL);
    else if (m_activeAudioSession && m_activeAudioSession->messageID == id)
        m_audioPlayer->toggleMemory(id, m_activeAudioSession->pcmData, m_activeAudioSession->isFinished);
}

void ConversationStore::seekAudioPlayback(const QUuid &id, double seconds)
{
    const qsizetype row = m_messages.indexOf(id);
    if (row < 0 || !m_messages.at(row).audio || !m_messages.at(row).audio->isPlayable())
        return;
    const ConversationAudioAttachment &audio = *m_messages.at(row).audio;
    // Makes the same file-or-memory choice as toggling, with the target position given in seconds.
    if (audio.fileURL)
        m_audioPlayer->seekFile(id, *audio.fileURL, seconds);
    else if (m_activeAudioSession && m_activeAudioSession->messageID == id)
        m_audioPlayer->seekMemory(id, m_activeAudioSession->pcmData, m_activeAudioSession->isFinished, seconds);
}

void ConversationStore::toggleMessageText(const QUuid &id)
{
    m_messages.update(id, [](ConversationMessage &m) {
        // Only rows with audio have text to expand, so other rows are left unchanged.
        if (m.audio)
            m.audio->isTextExpanded = !m.audio->isTextExpanded;
    });
}

bool ConversationStore::isAudioPlaying(const QUuid &id) const
{
    // The per-message queries report the player's state only for the message it currently holds.
    // Any other message reads as not playing, not paused, and at zero progress.
    return m_audioPlayer->messageID() == id && m_audioPlayer->isPlaying();
}

bool ConversationStore::isAudioPaused(const QUuid &id) const
{
    return m_audioPlayer->messageID() == id && m_audioPlayer->isPaused();
}

double ConversationStore::audioProgress(const QUuid &id) const
{
    return m_audioPlayer->messageID() == id ? m_audioPlayer->progress() : 0.0;
}

void ConversationStore::toggleAudio(const QString &messageID)
{
    // QML passes ids as text. Text that is not a UUID becomes a null QUuid before the lookup.
    toggleAudioPlayback(QUuid::fromString(messageID));
}

void ConversationStore::seekAudio(const QString &messageID, double seconds)
{
    seekAudioPlayback(QUuid::fromString(messageID), seconds);
}

void ConversationStore::toggleText(const QString &messageID)
{
    toggleMessageText(QUuid::fromString(messageID));
}

QString ConversationStore::speechMessageText() const
{
    const QUuid id = m_audioPlayer->messageID();
    // Empty text when the player holds no message, that is, when its id is null.
    return id.isNull() ? QString() : id.toString(QUuid::WithoutBraces);
}

bool ConversationStore::isSpeechPlaying() const
{
    return m_audioPlayer->isPlaying();
}

bool ConversationStore::isSpeechPaused() const
{
    return m_audioPlayer->isPaused();
}

double ConversationStore::speechProgress() const
{
    return m_audioPlayer->progress();
}

void ConversationStore::pauseSpeech()
{
    m_audioPlayer->pauseIfPlaying();
}

} // namespace quorril
