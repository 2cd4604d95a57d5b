// Sending typed, queued and spoken questions, and the message-list rules
// that go with them.
#include "ConversationLog.h"
#include "ConversationStore.h"
#include "foundation/BackgroundTask.h"
#include "foundation/SignalWait.h"
#include "l10n/AppLanguage.h"
#include "l10n/L10n.h"


namespace quorril {

namespace {

L10nKey messageKey(TextChatSocketError error)
{
    // Maps a socket error to its user message; every case without its own text falls through to
    // the general connection error.
    switch (error) {
    case TextChatSocketError::missingDeviceIMEI:
        return L10nKey::chatCharacterUnavailable;
    case TextChatSocketError::responseTimedOut:
        return L10nKey::chatResponseTimeout;
    case TextChatSocketError::connectionFailed:
    case TextChatSocketError::invalidResponse:
    case TextChatSocketError::serverRejected:
    case TextChatSocketError::responseInterrupted:
        break;
    }
    return L10nKey::chatConnectionError;
}

} // namespace

QCoro::Task<void> ConversationStore::send(QString text)
{
    co_await sendQuestion(Question::typed, text, {});
}

QCoro::Task<void> ConversationStore::sendVoice(QByteArray audio)
{
    co_await sendQuestion(Question::spoken, {}, audio);
}

void ConversationStore::beginReplying()
{
    // Does nothing while a reply is already under way, so it may be called repeatedly.
    if (m_isReplying)
        return;
    setReplying(true);
    setAwaitingResponse(true);
}

void ConversationStore::startSending(const QString &text)
{
    // Runs the send detached; completion is reported through sendFinished rather than returned.
    runInBackground(sendForView(false, text, {}), lcConversation, "Sending a message");
}

void ConversationStore::startSendingVoice(const QByteArray &audio)
{
    runInBackground(sendForView(true, {}, audio), lcConversation, "Sending a voice message");
}

QCoro::Task<void> ConversationStore::sendForView(bool voice, QString text, QByteArray audio)
{
    QPointer<ConversationStore> self(this);
    if (voice)
        co_await sendVoice(audio);
    else
        co_await send(text);
    // sendFinished is emitted only if the store still exists after the send.
    if (self)
        Q_EMIT self->sendFinished(voice);
}

QCoro::Task<void> ConversationStore::sendWhenAvailable(QString text, CancellationToken token)
{
    QPointer<ConversationStore> self(this);
    // The interaction lock is exactly "a reply, an image, a request or an abort".
    while (isInteractionLocked()) {
        const bool changed = co_await emittedOrGone(this, &ConversationStore::isInteractionLockedChanged, token);
        if (!changed || token.isCancelled() || !self)
            co_return;
    }
    if (token.isCancelled())
        co_return;
    co_await send(text);
}

QCoro::Task<void> ConversationStore::sendQuestion(Question question, QString text, QByteArray audio)
{
    QPointer<ConversationStore> self(this);
    const QString trimmed = text.trimmed();
    // A typed question needs text left after trimming and a spoken one needs audio; otherwise
    // nothing happens.
    if (question == Question::typed ? trimmed.isEmpty() : audio.isEmpty())
        co_return;
    // The replying and waiting flags are set before any awaiting, so the busy state shows at once.
    if (!m_isReplying) {
        setReplying(true);
        setAwaitingResponse(true);
    }
    // Waits for an abort's shutdown to finish before deciding whether the question may be sent.
    if (m_abortShutdownRunning) {
        co_await emittedOrGone(this, &ConversationStore::abortShutdownFinished);
        if (!self)
            co_return;
    }
    // While a picture is generated or a reply aborted, the prepared reply state is reverted and
    // the question dropped.
    if (m_isGeneratingImage || m_isAbortingReply) {
        revertPreparedOutgoingReply();
        co_return;
    }
    if (m_activeRequest)
        co_return;

    const AppLanguage language = AppLanguage::initial();
    const QUuid questionID = QUuid::createUuid();
    m_showsConversationStarters = false;
    // A spoken question first shows the recognizing placeholder, which a transcription or a
    // failure text replaces later.
    m_messages.append({questionID, ConversationMessage::Role::user,
                       question == Question::typed ? trimmed : L10n::text(L10nKey::voiceRecognizing, language),
                       m_clock.now(), false, false, ConversationMessage::Source::live, std::nullopt, std::nullopt,
                       std::nullopt});
    setHistoryPrependAnchorID(std::nullopt);
    recalculateTimestampVisibility();

    // This token identifies the request, and only the request holding it may reset the store's
    // shared state later.
    const CancellationToken request;
    setActiveRequest(request);
    // The previous reply's playback and buffer are dropped, so the new reply can claim the speech
    // buffer.
    m_audioPlayer->stop();
    m_activeAudioSession.reset();
    m_activeDeviceIMEI.reset();
    setReplying(true);
    setAwaitingResponse(true);
    const QUuid responseID = QUuid::createUuid();
    m_activeResponseID = responseID;
    // The latest response id is what lets speechBufferFor create a buffer for this reply alone.
    m_latestResponseID = responseID;
    ensureResponseMessage(responseID);
    const std::optional<QUuid> voiceInputID =
        question == Question::spoken ? std::optional(questionID) : std::nullopt;

    const std::optional<QString> deviceIMEI = co_await m_identityProvider->currentDeviceIMEI();
    if (!self)
        co_return;
    // The request may have been cancelled while the device id was awaited.
    if (request.isCancelled()) {
        cleanUpRequest(request, responseID);
        co_return;
    }
    // Without a device id the empty reply row is removed, a spoken question shows the failure
    // text, and a service message explains it.
    if (!deviceIMEI) {
        finishResponse(responseID);
        removeEmptyResponse(responseID);
        if (voiceInputID)
            updateVoiceInputMessage(*voiceInputID, L10n::text(L10nKey::voiceRecognitionFailed, language));
        appendServiceMessage(L10nKey::chatCharacterUnavailable);
        cleanUpRequest(request, responseID);
        co_return;
    }
    m_activeDeviceIMEI = deviceIMEI;
    // The device id is also kept per reply, so image tracking can still use it after another
    // question has replaced the active one.
    m_responseDeviceIMEIs.insert(responseID, *deviceIMEI);
    // The callback holds only a guarded pointer, so events arriving after the store is gone are
    // dropped.
    auto onEvent = [self, responseID, voiceInputID](const TextChatSocketEvent &event) {
        if (self)
            self->handleSocketEvent(event, responseID, voiceInputID);
    };

    std::optional<L10nKey> failure;
    bool failedAtAll = false;
    try {
        if (question == Question::typed)
            co_await m_textChatClient->sendText(trimmed, *deviceIMEI, onEvent, request);
        else
            co_await m_textChatClient->sendVoice(audio, *deviceIMEI, onEvent, request);
    } catch (const TextChatCancelled &) {
        // A cancellation counts as a failure but adds no message.
        failedAtAll = true;
    } catch (const TextChatSocketException &error) {
        failedAtAll = true;
        failure = messageKey(error.error());
    } catch (const std::exception &error) {
        qCWarning(lcConversation) << "chat request failed:" << error.what();
        failedAtAll = true;
        failure = L10nKey::chatConnectionError;
    }
    if (!self)
        co_return;
    // A failure counts only for the question that still holds the store: not
    // for a dropped one, nor for one whose finished reply drained on.
    if (!failedAtAll) {
        // After success only an empty reply row is removed.
        removeEmptyResponse(responseID);
    } else if (holdsRequest(request) && !isResponseFinished(responseID)) {
        failActiveAudio(responseID);
        finishResponse(responseID);
        removeEmptyResponse(responseID);
        if (failure) {
            if (voiceInputID)
                updateVoiceInputMessage(*voiceInputID, L10n::text(L10nKey::voiceRecognitionFailed, language));
            appendServiceMessage(*failure);
        }
    }
    cleanUpRequest(request, responseID);
}

bool ConversationStore::holdsRequest(const CancellationToken &request) const
{
    // Compares against the token stored when the request began.
    return m_activeRequest && *m_activeRequest == request;
}

void ConversationStore::cleanUpRequest(const CancellationToken &request, const QUuid &responseID)
{
    // Only the question still holding the request resets the shared flags; the device id stays
    // while its picture is still tracked.
    if (holdsRequest(request)) {
        setActiveRequest(std::nullopt);
        m_activeResponseID.reset();
        setReplying(false);
        setAwaitingResponse(false);
    }
    if (!m_imageGenerationTrackers.contains(responseID))
        m_responseDeviceIMEIs.remove(responseID);
}

void ConversationStore::recalculateTimestampVisibility()
{
    std::optional<QDateTime> previousQuestion;
    for (qsizetype row = 0; row < m_messages.size(); ++row) {
        ConversationMessage message = m_messages.at(row);
        if (message.role == ConversationMessage::Role::zenMaster) {
            message.showsTimestamp = false;
        } else {
            // Replies never show a time; a question shows one when it is the first or when more
            // than 15 minutes passed since the previous question: questions at minute 0, 10 and 30
            // give shown, hidden, shown.
            message.showsTimestamp = !previousQuestion || previousQuestion->msecsTo(message.createdAt) > 900'000;
            previousQuestion = message.createdAt;
        }
        m_messages.replace(row, message);
    }
}

void ConversationStore::appendServiceMessage(L10nKey key)
{
    // Service messages appear as replies, in the app's initial language.
    m_messages.append({QUuid::createUuid(), ConversationMessage::Role::zenMaster,
                       L10n::text(key, AppLanguage::initial()), m_clock.now(), false, false,
                       ConversationMessage::Source::live, std::nullopt, std::nullopt, std::nullopt});
}

void ConversationStore::handleSocketEvent(const TextChatSocketEvent &event, const QUuid &responseID,
                                          const std::optional<QUuid> &voiceInputMessageID)
{
    // Events of cancelled replies are dropped, and a removed reply row is recreated only for the
    // reply that is still active.
    if (m_cancelledResponseIDs.contains(responseID))
        return;
    if (m_messages.indexOf(responseID) < 0) {
        if (m_activeResponseID != responseID)
            return;
        ensureResponseMessage(responseID);
    }
    consumeSocketEvent(event, responseID, voiceInputMessageID);
}

} // namespace quorril
