#pragma once

#include "ConversationAudioPlaying.h"
#include "ConversationImageStore.h"
#include "ConversationMessageList.h"
#include "ConversationVoiceStore.h"
#include "TextChatIdentityProviding.h"
#include "TextChatServing.h"
#include "ZavuriImagePollingConfiguration.h"
#include "l10n/L10nKey.h"
#include "characters/PetCharacter.h"
#include "foundation/CancellationToken.h"
#include "foundation/Clock.h"
#include "service/ConversationHistoryProviding.h"
#include "service/ZavuriConversationImageProviding.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <memory>
#include <optional>

namespace quorril {

class Preferences;

// The conversation with the character: its rows, the busy flags of the
// reply in flight, history paging, the conversation starters and the reply
// speech controls. Lives on the main thread for the whole process. Each
// question runs under a CancellationToken that the store cancels when it
// drops the question (an abort, a clear, a sign-out), so that a dropped
// reply leaves no trace; the response id only routes the reply's events.
class ConversationStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The conversation store is built by the application.")
    Q_PROPERTY(quorril::ConversationMessageList *messages READ messageList CONSTANT)
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(bool isReplying READ isReplying NOTIFY isReplyingChanged)
    Q_PROPERTY(bool isAwaitingResponse READ isAwaitingResponse NOTIFY isAwaitingResponseChanged)
    Q_PROPERTY(bool isGeneratingImage READ isGeneratingImage NOTIFY isGeneratingImageChanged)
    Q_PROPERTY(bool isLoadingHistory READ isLoadingHistory NOTIFY isLoadingHistoryChanged)
    Q_PROPERTY(bool isLoadingMoreHistory READ isLoadingMoreHistory NOTIFY isLoadingMoreHistoryChanged)
    Q_PROPERTY(bool historyLoadFailed READ historyLoadFailed NOTIFY historyLoadFailedChanged)
    Q_PROPERTY(bool hasMoreHistory READ hasMoreHistory NOTIFY hasMoreHistoryChanged)
    Q_PROPERTY(QString historyPrependAnchorID READ historyPrependAnchorText NOTIFY historyPrependAnchorIDChanged)
    Q_PROPERTY(bool showsConversationStarters READ showsConversationStarters WRITE setShowsConversationStarters
                   NOTIFY showsConversationStartersChanged)
    Q_PROPERTY(bool canShowConversationStarters READ canShowConversationStarters
                   NOTIFY canShowConversationStartersChanged)
    Q_PROPERTY(QString presentationID READ presentationText NOTIFY presentationIDChanged)
    Q_PROPERTY(bool isAbortingReply READ isAbortingReply NOTIFY isAbortingReplyChanged)
    Q_PROPERTY(bool isInteractionLocked READ isInteractionLocked NOTIFY isInteractionLockedChanged)
    Q_PROPERTY(bool isMessageListNearBottom READ isMessageListNearBottom WRITE setMessageListNearBottom)
    // The speech player: which row it holds, whether that row plays or is
    // paused, and its position. Every row binds to the first three, only the
    // row that holds the speech to its position, which moves as it plays.
    Q_PROPERTY(QString speechMessageID READ speechMessageText NOTIFY audioPlaybackChanged)
    Q_PROPERTY(bool isSpeechPlaying READ isSpeechPlaying NOTIFY audioPlaybackChanged)
    Q_PROPERTY(bool isSpeechPaused READ isSpeechPaused NOTIFY audioPlaybackChanged)
    Q_PROPERTY(double speechProgress READ speechProgress NOTIFY speechProgressChanged)
public:
    struct ImageGenerationTracker {
        QUuid generationID;
        ZavuriConversationImageKind kind;
        QString deviceIMEI;
        bool hasStop = false;
        bool hasSucceeded = false;
    };

    // The PCM of the reply being streamed.
    struct SpeechBuffer {
        QUuid messageID;
        QDateTime createdAt;
        // Shared with the player: a reply's speech is held once and never
        // copied as it grows.
        GrowingPcm pcmData;
        std::optional<QString> chatItemID;
        bool isFinished = false;
        // What the last save was asked to store: speech that has neither
        // grown nor got its chat item since is not written again at drain.
        qsizetype savedSize = -1;
        std::optional<QString> savedChatItemID;
        bool isPlayable() const;
        bool isSaved() const { return savedSize == pcmData.size() && savedChatItemID == chatItemID; }
    };

    ConversationStore(std::shared_ptr<TextChatServing> textChatClient, TextChatIdentityProviding *identityProvider,
                      ConversationHistoryProviding *historyProvider, Preferences &preferences,
                      std::shared_ptr<ConversationAudioPlaying> audioPlayer, ConversationVoiceStore *voiceStore,
                      ZavuriConversationImageProviding *imageProvider, ConversationImageStore *imageStore,
                      ZavuriImagePollingConfiguration imagePollingConfiguration, Clock &clock,
                      QObject *parent = nullptr);
    ~ConversationStore() override;

    // Published state.
    ConversationMessageList *messageList() { return &m_messages; }
    const QList<ConversationMessage> &messages() const { return m_messages.messages(); }
    QString draft() const { return m_draft; }
    void setDraft(const QString &draft);
    bool isReplying() const { return m_isReplying; }
    bool isAwaitingResponse() const { return m_isAwaitingResponse; }
    bool isGeneratingImage() const { return m_isGeneratingImage; }
    bool isLoadingHistory() const { return m_isLoadingHistory; }
    bool isLoadingMoreHistory() const { return m_isLoadingMoreHistory; }
    bool historyLoadFailed() const { return m_historyLoadFailed; }
    bool hasMoreHistory() const { return m_hasMoreHistory; }
    std::optional<QUuid> historyPrependAnchorID() const { return m_historyPrependAnchorID; }
    bool showsConversationStarters() const { return m_showsConversationStarters; }
    void setShowsConversationStarters(bool shows);
    bool canShowConversationStarters() const { return m_canShowConversationStarters; }
    QUuid presentationID() const { return m_presentationID; }
    void renewPresentationID();
    bool isAbortingReply() const { return m_isAbortingReply; }
    bool isMessageListNearBottom() const { return m_isMessageListNearBottom; }
    void setMessageListNearBottom(bool nearBottom) { m_isMessageListNearBottom = nearBottom; }
    bool hasActiveRequest() const { return m_activeRequest.has_value(); }
    PetCharacter conversationCharacter() const { return m_conversationCharacter; }
    int historyPage() const { return m_historyPage; }
    const QSet<QString> &loadedHistoryItemIDs() const { return m_loadedHistoryItemIDs; }
    std::optional<QString> loadedHistoryDeviceIMEI() const { return m_loadedHistoryDeviceIMEI; }

    Q_INVOKABLE bool isInteractionLocked() const;

    // Lifecycle and controls.
    Q_INVOKABLE void ensureGreeting();
    void registerStarterUse(const std::optional<QString> &deviceIMEI);
    void refreshConversationStarterVisibility(const std::optional<QString> &deviceIMEI);
    Q_INVOKABLE void languageDidChange();
    void characterDidChange(PetCharacter character, const std::optional<QString> &deviceIMEI);
    void clearForSignOut();
    void clearInFlightReplyLocally(bool preservingImageGeneration, bool preservingAudioPlayback);
    void cancelActiveConversation(bool preservingImageGeneration, bool preservingAudioPlayback);
    Q_INVOKABLE void abortInFlightReply();
    void toggleAudioPlayback(const QUuid &id);
    void seekAudioPlayback(const QUuid &id, double seconds);
    void toggleMessageText(const QUuid &id);
    bool isAudioPlaying(const QUuid &id) const;
    bool isAudioPaused(const QUuid &id) const;
    double audioProgress(const QUuid &id) const;
    void syncSocketActivity();

    // The same controls for views, keyed by the row id of the list model.
    Q_INVOKABLE void toggleAudio(const QString &messageID);
    Q_INVOKABLE void seekAudio(const QString &messageID, double seconds);
    Q_INVOKABLE void toggleText(const QString &messageID);
    QString speechMessageText() const;
    bool isSpeechPlaying() const;
    bool isSpeechPaused() const;
    double speechProgress() const;
    // Pauses the speech when it plays (the window closes), keeping its position.
    Q_INVOKABLE void pauseSpeech();

    // History.
    Q_INVOKABLE void requestHistoryIfAuthenticated(bool isAuthenticated, bool forceRefresh = false);
    Q_INVOKABLE void loadMoreHistory();
    Q_INVOKABLE void cancelHistoryLoad();
    void resetHistoryState();
    void mergeInitialHistory(const QList<ChatHistoryItem> &items, std::optional<qint64> totalCount);
    QList<ConversationMessage> messages(const ChatHistoryItem &item) const;
    void preserveTimestampVisibility(const QHash<QUuid, bool> &visibility);
    static std::optional<QString> normalizedHistoryText(const std::optional<QString> &text);
    static std::optional<QDateTime> historyDate(const std::optional<QString> &createdTime);

    // Sending.
    QCoro::Task<void> send(QString text);
    // Sends `text` as a typed question once no reply, image, request or abort
    // holds the store; a cancelled `token` ends it without sending.
    QCoro::Task<void> sendWhenAvailable(QString text, CancellationToken token = {});
    QCoro::Task<void> sendVoice(QByteArray audio);
    // Marks the store as replying before a send starts, so the interaction
    // lock holds at once.
    Q_INVOKABLE void beginReplying();
    // Starts a send for a view; sendFinished() follows when it has ended.
    Q_INVOKABLE void startSending(const QString &text);
    Q_INVOKABLE void startSendingVoice(const QByteArray &audio);
    void recalculateTimestampVisibility();
    void appendServiceMessage(L10nKey key);
    void handleSocketEvent(const TextChatSocketEvent &event, const QUuid &responseID,
                           const std::optional<QUuid> &voiceInputMessageID);

    QCoro::Task<bool> sleepForImagePolling(double seconds, CancellationToken token);

    static constexpr const char *starterUseCountKey = "quorril.conversationStarters.useCount";

Q_SIGNALS:
    // Each published value has its own signal, emitted only when it changed;
    // stateChanged() follows any of them.
    void draftChanged();
    void isReplyingChanged();
    void isAwaitingResponseChanged();
    void isGeneratingImageChanged();
    void isLoadingHistoryChanged();
    void isLoadingMoreHistoryChanged();
    void historyLoadFailedChanged();
    void hasMoreHistoryChanged();
    void historyPrependAnchorIDChanged();
    void showsConversationStartersChanged();
    void canShowConversationStartersChanged();
    void presentationIDChanged();
    void isAbortingReplyChanged();
    void isInteractionLockedChanged();
    void stateChanged();
    // A send started by startSending() or startSendingVoice() has ended.
    void sendFinished(bool voice);
    // The speech player took another row, or started, paused or stopped.
    void audioPlaybackChanged();
    // The speech player's position moved.
    void speechProgressChanged();
    void abortShutdownFinished();

private:
    void announcePlayback();

    // The published values as last announced.
    struct Published {
        QString draft;
        bool isReplying = false;
        bool isAwaitingResponse = false;
        bool isGeneratingImage = false;
        bool isLoadingHistory = false;
        bool isLoadingMoreHistory = false;
        bool historyLoadFailed = false;
        bool hasMoreHistory = false;
        std::optional<QUuid> historyPrependAnchorID;
        bool showsConversationStarters = false;
        bool canShowConversationStarters = true;
        QUuid presentationID;
        bool isAbortingReply = false;
        bool isInteractionLocked = false;
    };
    // Announces every published value that differs from its last announcement.
    void publish();
    QCoro::Task<void> sendForView(bool voice, QString text, QByteArray audio);

    ConversationMessage greetingMessage() const;
    std::optional<QString> starterKey(const std::optional<QString> &deviceIMEI) const;
    void setReplying(bool replying);
    void setAwaitingResponse(bool awaiting);
    void setGeneratingImage(bool generating);
    void setAbortingReply(bool aborting);
    void setActiveRequest(std::optional<CancellationToken> request);
    void setHistoryPrependAnchorID(std::optional<QUuid> id);
    QString historyPrependAnchorText() const;
    QString presentationText() const { return m_presentationID.toString(QUuid::WithoutBraces); }

    bool isResponseFinished(const QUuid &id) const;
    void failActiveAudio(const QUuid &responseID);
    void finishResponse(const QUuid &id);
    void removeEmptyResponse(const QUuid &id);
    void cancelImageGenerationTracking();
    void revertPreparedOutgoingReply();
    QCoro::Task<void> runAbortShutdown();
    void cancelSocketsLater();

    // History loading.
    QCoro::Task<void> loadHistory(CancellationToken token);
    QCoro::Task<void> loadMoreHistory(QString deviceIMEI, QDateTime snapshotDate, int page,
                                      CancellationToken token);
    QCoro::Task<std::pair<QHash<QString, ConversationVoiceRecord>, QHash<QString, ConversationImageRecord>>>
    mediaRecords(QList<ChatHistoryItem> items, QString deviceIMEI);
    void finishHistoryLoad(const CancellationToken &token, bool firstPage);
    bool hasMoreHistoryAfter(const ChatHistoryPage &page, bool earlierPage) const;

    // Sending.
    enum class Question { typed, spoken };
    QCoro::Task<void> sendQuestion(Question question, QString text, QByteArray audio);
    bool holdsRequest(const CancellationToken &request) const;
    void cleanUpRequest(const CancellationToken &request, const QUuid &responseID);

    // Reply handling.
    void consumeSocketEvent(const TextChatSocketEvent &event, const QUuid &responseID,
                            const std::optional<QUuid> &voiceInputMessageID);
    void ensureResponseMessage(const QUuid &id);
    void updateVoiceInputMessage(const QUuid &id, const QString &text);
    SpeechBuffer *speechBufferFor(const QUuid &responseID);
    void consumeAudio(const QByteArray &chunk, const QUuid &responseID);
    void showHeldSpeechLength();
    void showHeldSpeechLength(ConversationMessage &message);
    void finalizeAudio(const QUuid &responseID);
    void persistAudio(const QUuid &responseID, const SpeechBuffer &session);
    void consumeImageGenerationStatus(ZavuriConversationImageKind kind, ZavuriImageGenerationMethod method,
                                      const QUuid &responseID);
    void markImageReplyStopped(const QUuid &responseID);
    void startImagePollingIfReady(const QUuid &responseID);
    QCoro::Task<void> pollImage(QUuid responseID, QUuid generationID, CancellationToken token);
    QCoro::Task<void> completeImageGeneration(QUuid responseID, ImageGenerationTracker tracker,
                                              ZavuriConversationImageInfo info);
    void failImageGeneration(const QUuid &responseID, ZavuriConversationImageKind kind);
    void cancelImageTracking(const QUuid &responseID);
    void persistReadyImageAssociation(const QUuid &responseID, const QString &chatItemID);
    std::optional<QString> deviceIMEIForResponse(const QUuid &responseID) const;

    ConversationMessageList m_messages;
    QString m_draft;
    bool m_isReplying = false;
    bool m_isAwaitingResponse = false;
    bool m_isGeneratingImage = false;
    bool m_isLoadingHistory = false;
    bool m_isLoadingMoreHistory = false;
    bool m_historyLoadFailed = false;
    bool m_hasMoreHistory = false;
    std::optional<QUuid> m_historyPrependAnchorID;
    bool m_showsConversationStarters = false;
    bool m_canShowConversationStarters = true;
    QUuid m_presentationID = QUuid::createUuid();
    bool m_isAbortingReply = false;
    bool m_isMessageListNearBottom = true;

    std::shared_ptr<TextChatServing> m_textChatClient;
    TextChatIdentityProviding *m_identityProvider;
    ConversationHistoryProviding *m_historyProvider;
    Preferences &m_preferences;
    std::shared_ptr<ConversationAudioPlaying> m_audioPlayer;
    ConversationVoiceStore *m_voiceStore;
    ZavuriConversationImageProviding *m_imageProvider;
    ConversationImageStore *m_imageStore;
    ZavuriImagePollingConfiguration m_imagePollingConfiguration;
    Clock &m_clock;

    // The token of the question that holds the store: cancelled when the
    // store drops it, let go of uncancelled when its reply finishes and
    // drains on. A request that ends gives back the store's flags only while
    // the store still holds its token.
    std::optional<CancellationToken> m_activeRequest;
    std::optional<QUuid> m_activeResponseID;
    // The reply whose speech may fill the buffer: the latest one sent. A
    // draining earlier reply never claims the buffer of a newer one.
    std::optional<QUuid> m_latestResponseID;
    std::optional<SpeechBuffer> m_activeAudioSession;
    std::optional<QString> m_activeDeviceIMEI;
    // Speech arrives much faster than it plays, a packet every few
    // milliseconds: a row whose speech only grew shows its new length with
    // the reply's next sentence, or at the pacing timer, held back here.
    struct HeldSpeechLength {
        QUuid messageID;
        double duration = 0;
    };
    std::optional<HeldSpeechLength> m_heldSpeechLength;
    ClockTimer *m_speechLengthTimer = nullptr;
    // The player's state as last announced: it announces each packet of
    // speech it is given, which changes nothing a row shows.
    struct AnnouncedPlayback {
        QUuid messageID;
        bool isPlaying = false;
        bool isPaused = false;
        double progress = 0;
    };
    AnnouncedPlayback m_announcedPlayback;

    std::optional<CancellationToken> m_historyLoadTask;
    std::optional<QString> m_loadedHistoryDeviceIMEI;
    std::optional<QDateTime> m_historySnapshotDate;
    int m_historyPage = 0;
    QSet<QString> m_loadedHistoryItemIDs;
    QHash<QString, ConversationVoiceRecord> m_historyVoiceRecords;
    QHash<QString, ConversationImageRecord> m_historyImageRecords;
    QHash<QUuid, QString> m_responseDeviceIMEIs;
    QHash<QUuid, ImageGenerationTracker> m_imageGenerationTrackers;
    QHash<QUuid, CancellationToken> m_imagePollingTasks;
    QSet<QUuid> m_cancelledResponseIDs;
    PetCharacter m_conversationCharacter;
    std::optional<QDateTime> m_lastHistoryLoadMoreAt;
    bool m_abortShutdownRunning = false;
    Published m_published;
};

} // namespace quorril
