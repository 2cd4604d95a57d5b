/*
 * Turns the conversation store, the account gate, the voice recorder, the meditation lock and the
 * preferences into the properties and actions the conversation window binds to. The constructor
 * wires each source's change signal to one of this object's notify signals, so QML re-reads
 * getters that mostly compute their values afresh from those sources. Typed text, prompts and
 * recorded voice all pass the same gates: not interaction-locked, not meditation-locked, then
 * signed in, asking for sign-in first and resuming afterwards. The window must call viewShown and
 * viewRemoved around each showing, because the show generation they advance decides whether a
 * delayed focus request still applies.
 */
#include "FullConversationViewModel.h"

#include "ConversationAccountGate.h"
#include "ConversationUiLog.h"
#include "ConversationViewFormatting.h"
#include "common/AppFeatureActivity.h"
#include "common/NotificationNames.h"
#include "l10n/L10n.h"
#include "audio/VoiceInputRecorder.h"
#include "characters/PetCharacterPlugin.h"
#include "conversation/ConversationStore.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Clock.h"
#include "foundation/Preferences.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace std::chrono_literals;

namespace quorril {

// The two lock flags start from the current values so the first change signal is compared against
// the real starting state, and m_character starts from the stored choice so characterDidChange can
// tell a real switch from a repeated write.
FullConversationViewModel::FullConversationViewModel(ConversationStore &store, ConversationAccountGate &gate,
                                                     VoiceInputRecorder &recorder, Preferences &preferences,
                                                     AppFeatureActivity &activity, NotificationCenter &center,
                                                     Clock &clock, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_gate(gate)
    , m_recorder(recorder)
    , m_preferences(preferences)
    , m_activity(activity)
    , m_center(center)
    , m_clock(clock)
    , m_wasInteractionLocked(store.isInteractionLocked())
    , m_wasMeditationLocked(activity.isMeditationUsageLocked())
    , m_character(PetCharacter::selected(preferences))
{
    // Each sign-in change asks the store for history with the current state, so a fresh sign-in
    // loads it; the flag is passed on and the store decides.
    connect(&gate, &ConversationAccountGate::authenticationChanged, this, [this] {
        m_store.requestHistoryIfAuthenticated(m_gate.isAuthenticated());
        Q_EMIT authenticationChanged();
    });
    connect(&activity, &AppFeatureActivity::meditationUsageLockChanged, this,
            &FullConversationViewModel::meditationLockDidChange);
    // Signals that repeat the remembered value are ignored; on an unlock, typing focus comes back
    // unless meditation is locked or the voice panel is open.
    connect(&store, &ConversationStore::isInteractionLockedChanged, this, [this] {
        const bool locked = m_store.isInteractionLocked();
        if (locked == m_wasInteractionLocked)
            return;
        m_wasInteractionLocked = locked;
        if (!locked && !isMeditationLocked() && !m_isVoiceMode)
            requestInputFocus();
    });
    // Both the lock and the replying state change what the composer shows, so either one re-emits
    // composerChanged.
    for (auto signal : {&ConversationStore::isInteractionLockedChanged, &ConversationStore::isReplyingChanged})
        connect(&store, signal, this, &FullConversationViewModel::composerChanged);
    // A typed character changes whether the text can be sent, and nothing
    // else of the composer: the voice panel's texts are not read again.
    connect(&store, &ConversationStore::draftChanged, this, &FullConversationViewModel::canSendTextChanged);
    // Chained because composer changes such as locking also decide whether text can be sent.
    connect(this, &FullConversationViewModel::composerChanged, this, &FullConversationViewModel::canSendTextChanged);
    // Every recorder state change can alter the voice properties (state, level, status text,
    // duration), all notified by composerChanged.
    connect(&recorder, &VoiceInputRecorder::stateChanged, this, &FullConversationViewModel::composerChanged);
    // Focus returns to the text field only after a typed message; a voice send leaves it alone.
    connect(&store, &ConversationStore::sendFinished, this, [this](bool voice) {
        if (!voice)
            requestInputFocus();
    });
    // A character change may reset the composer and reload history, so it goes through
    // characterDidChange; a language change only needs the texts read again.
    connect(&preferences, &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String(PetCharacter::preferenceKey))
            characterDidChange();
        else if (key == QLatin1String(AppLanguage::preferenceKey))
            Q_EMIT characterOrLanguageChanged();
    });
}

FullConversationViewModel::~FullConversationViewModel() = default;

bool FullConversationViewModel::isAuthenticated() const
{
    return m_gate.isAuthenticated();
}

bool FullConversationViewModel::isMeditationLocked() const
{
    return m_activity.isMeditationUsageLocked();
}

bool FullConversationViewModel::canSendText() const
{
    // The draft is trimmed first, so a draft of only spaces or newlines cannot be sent.
    return !m_store.draft().trimmed().isEmpty() && !m_store.isInteractionLocked() && !isMeditationLocked();
}

// Either the recorder already holds a sendable take, or it is still recording and has reached the
// shortest allowed length; the second case lets sendRecordedVoice stop and send in one step.
bool FullConversationViewModel::canSendVoice() const
{
    if (m_store.isInteractionLocked() || isMeditationLocked())
        return false;
    return m_recorder.canSend()
        || (m_recorder.state() == VoiceInputRecorderState::recording
            && m_recorder.duration() >= VoiceInputRecorder::shortestRecording);
}

bool FullConversationViewModel::isRecording() const
{
    return m_recorder.state() == VoiceInputRecorderState::recording;
}

FullConversationViewModel::VoiceState FullConversationViewModel::voiceRecorderState() const
{
    // The failed case breaks out to the final return, which also catches any value the switch does
    // not name.
    switch (m_recorder.state()) {
    case VoiceInputRecorderState::idle:
        return Idle;
    case VoiceInputRecorderState::requestingPermission:
        return RequestingPermission;
    case VoiceInputRecorderState::recording:
        return Recording;
    case VoiceInputRecorderState::ready:
        return Ready;
    case VoiceInputRecorderState::failed:
        break;
    }
    return Failed;
}

bool FullConversationViewModel::voiceHasError() const
{
    return m_recorder.error().has_value();
}

double FullConversationViewModel::voiceLevel() const
{
    return m_recorder.level();
}

// The text is chosen by priority: an error first, then recording, then ready, else the prompt to
// start. Both recording and encoding failures show the same text.
QString FullConversationViewModel::voiceRecorderStatusText() const
{
    L10nKey key = L10nKey::voiceStartRecording;
    if (const auto error = m_recorder.error()) {
        switch (*error) {
        case VoiceInputRecorderError::permissionDenied:
            key = L10nKey::voicePermissionDenied;
            break;
        case VoiceInputRecorderError::recordingTooShort:
            key = L10nKey::voiceTooShort;
            break;
        case VoiceInputRecorderError::recordingFailed:
        case VoiceInputRecorderError::encodingFailed:
            key = L10nKey::voiceRecordingFailed;
            break;
        }
    } else if (m_recorder.state() == VoiceInputRecorderState::recording) {
        key = L10nKey::voiceRecording;
    } else if (m_recorder.state() == VoiceInputRecorderState::ready) {
        key = L10nKey::voiceRecorded;
    }
    return L10n::text(key, language());
}

QString FullConversationViewModel::voiceDurationText() const
{
    return ConversationViewFormatting::formatVoiceDuration(m_recorder.duration());
}

// A character without guidance can never show the sheet: a request to show is turned into false.
// The signal is emitted only on a real change.
void FullConversationViewModel::setShowingConversationGuidance(bool showing)
{
    if (showing && !character().plugin().conversationGuidance())
        showing = false;
    if (showing == m_isShowingGuidance)
        return;
    m_isShowingGuidance = showing;
    Q_EMIT guidanceChanged();
}

// Read again on every call from the preferences and the system's preferred languages, so no
// language is cached here.
AppLanguage FullConversationViewModel::language() const
{
    return AppLanguage::displayed(m_preferences, AppLanguage::systemPreferredLanguages());
}

PetCharacter FullConversationViewModel::character() const
{
    return PetCharacter::selected(m_preferences);
}

QString FullConversationViewModel::characterGlyph() const
{
    return L10n::text(character().plugin().copy().glyphKey, language());
}

double FullConversationViewModel::headerGlyphFontSize() const
{
    return ConversationViewFormatting::headerGlyphFontSize(language(), characterGlyph());
}

double FullConversationViewModel::avatarGlyphFontSize() const
{
    return ConversationViewFormatting::avatarGlyphFontSize(language(), characterGlyph());
}

QString FullConversationViewModel::title() const
{
    return L10n::text(character().plugin().copy().conversationTitleKey, language());
}

QString FullConversationViewModel::subtitle() const
{
    return L10n::text(character().plugin().copy().conversationPromptKey, language());
}

QVariantList FullConversationViewModel::starters() const
{
    QVariantList result;
    // Each starter carries its key's raw name so QML can hand it back to sendPrompt, which turns
    // it into a key again.
    for (const PetConversationStarter &starter : character().plugin().conversationStarters())
        result.append(QVariantMap{{QStringLiteral("id"), starter.id},
                                  {QStringLiteral("promptKey"), rawValue(starter.promptKey)},
                                  {QStringLiteral("text"), L10n::text(starter.promptKey, language())}});
    return result;
}

QVariantList FullConversationViewModel::quickActions() const
{
    QVariantList result;
    for (const PetConversationQuickAction &action : character().plugin().conversationQuickActions())
        result.append(QVariantMap{{QStringLiteral("id"), action.id},
                                  {QStringLiteral("title"), L10n::text(action.titleKey, language())},
                                  {QStringLiteral("symbol"), action.systemImage}});
    return result;
}

QVariantMap FullConversationViewModel::guidance() const
{
    const auto &guidance = character().plugin().conversationGuidance();
    // A character without guidance gives an empty map.
    if (!guidance)
        return {};
    const AppLanguage lang = language();
    QVariantList steps;
    int number = 0;
    // Steps are numbered from one and padded to two digits: the first step gets "01", the twelfth
    // "12".
    for (const PetConversationGuidanceStep &step : guidance->steps)
        steps.append(QVariantMap{{QStringLiteral("id"), step.id},
                                 {QStringLiteral("number"), QStringLiteral("%1").arg(++number, 2, 10, QLatin1Char('0'))},
                                 {QStringLiteral("title"), L10n::text(step.titleKey, lang)},
                                 {QStringLiteral("tip"), L10n::text(step.tipKey, lang)}});
    return {{QStringLiteral("title"), L10n::text(guidance->titleKey, lang)},
            {QStringLiteral("intro"), L10n::text(guidance->introKey, lang)},
            {QStringLiteral("principleTitle"), L10n::text(guidance->principleTitleKey, lang)},
            {QStringLiteral("principleBody"), L10n::text(guidance->principleBodyKey, lang)},
            {QStringLiteral("processTitle"), L10n::text(guidance->processTitleKey, lang)},
            {QStringLiteral("processSubtitle"), L10n::text(guidance->processSubtitleKey, lang)},
            {QStringLiteral("steps"), steps}};
}

void FullConversationViewModel::copyText(const QString &text) const
{
    // Empty text is ignored, and so is a missing clipboard.
    if (text.isEmpty())
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

// Each showing takes a new generation. The focus request 500 ms later runs only if the view model
// still exists, is still shown, no newer show or removal has happened and meditation is not
// locked. Example: shown (generation 1), removed (2), shown again (3) within 500 ms; the first
// timer sees 1 against 3 and does nothing, and only the third showing's timer focuses.
void FullConversationViewModel::viewShown()
{
    m_isShown = true;
    const quint64 generation = ++m_showGeneration;
    m_store.requestHistoryIfAuthenticated(m_gate.isAuthenticated());
    QPointer<FullConversationViewModel> self(this);
    m_clock.singleShot(500ms, this, [self, generation] {
        if (self && self->m_isShown && self->m_showGeneration == generation && !self->isMeditationLocked())
            self->requestInputFocus();
    });
}

// Advancing the generation drops any pending focus request, and the recording is cancelled so the
// microphone does not keep running for a hidden window.
void FullConversationViewModel::viewRemoved()
{
    m_isShown = false;
    ++m_showGeneration;
    cancelVoiceRecording();
}

// The request number grows on every call, so QML sees a change even when wantsInputFocus was
// already true.
void FullConversationViewModel::requestInputFocus()
{
    m_wantsInputFocus = true;
    ++m_inputFocusRequestID;
    Q_EMIT inputFocusChanged();
}

// The gates of canSendText are checked again here, since QML can call send regardless of that
// property.
void FullConversationViewModel::send()
{
    const QString text = m_store.draft().trimmed();
    if (text.isEmpty() || m_store.isInteractionLocked() || isMeditationLocked())
        return;
    sendWhenSignedIn(text);
}

// Sends now when signed in; otherwise asks for sign-in and sends afterwards.
void FullConversationViewModel::sendWhenSignedIn(const QString &text)
{
    if (m_gate.isAuthenticated()) {
        sendAuthenticated(text);
        return;
    }
    // The text is captured by value; if the view model is gone by the time sign-in ends, nothing
    // is sent.
    QPointer<FullConversationViewModel> self(this);
    m_gate.requireAuthentication([self, text] {
        if (self)
            self->sendAuthenticated(text);
    });
}

// The meditation lock is checked again because it may have started while sign-in was pending. The
// draft is emptied before the text is handed to the store.
void FullConversationViewModel::sendAuthenticated(const QString &text)
{
    if (isMeditationLocked())
        return;
    m_store.beginReplying();
    m_store.setDraft(QString());
    m_store.startSending(text);
}

// An unknown key name sends nothing. Typing focus is withdrawn because the text did not come from
// the field.
void FullConversationViewModel::sendPrompt(const QString &keyName)
{
    if (m_store.isInteractionLocked() || isMeditationLocked())
        return;
    const auto key = l10nKeyFromRawValue(keyName);
    if (!key)
        return;
    const QString text = L10n::text(*key, language());
    m_wantsInputFocus = false;
    Q_EMIT inputFocusChanged();
    sendWhenSignedIn(text);
}

// The first action with a matching id is handled and the loop ends; an unknown id does nothing. A
// prompt action goes through its key's raw name into sendPrompt and so meets the same gates.
void FullConversationViewModel::performQuickAction(const QString &quickActionID)
{
    for (const PetConversationQuickAction &action : character().plugin().conversationQuickActions()) {
        if (action.id != quickActionID)
            continue;
        switch (action.behavior.kind) {
        case PetConversationQuickActionBehavior::Kind::openDailyFortune:
            m_center.post(QString::fromLatin1(NotificationNames::quorrilRequestDailyFortune));
            break;
        case PetConversationQuickActionBehavior::Kind::openFortuneTelling:
            m_center.post(QString::fromLatin1(NotificationNames::quorrilRequestFortuneTelling));
            break;
        case PetConversationQuickActionBehavior::Kind::sendPrompt:
            if (action.behavior.promptKey)
                sendPrompt(rawValue(*action.behavior.promptKey));
            break;
        }
        return;
    }
}

// Voice input meets the same lock gates as text, then asks for sign-in when needed before opening
// the panel.
void FullConversationViewModel::switchToVoiceInput()
{
    if (m_store.isInteractionLocked() || isMeditationLocked())
        return;
    if (m_gate.isAuthenticated()) {
        enterVoiceMode();
        return;
    }
    QPointer<FullConversationViewModel> self(this);
    m_gate.requireAuthentication([self] {
        if (self)
            self->enterVoiceMode();
    });
}

// Focus is withdrawn from the text field before recording starts, since the panel replaces it.
void FullConversationViewModel::enterVoiceMode()
{
    setVoiceMode(true);
    m_wantsInputFocus = false;
    Q_EMIT inputFocusChanged();
    m_recorder.start();
}

void FullConversationViewModel::cancelVoiceRecording()
{
    // Stops the microphone without encoding and deletes the temporary file.
    m_recorder.cancel();
}

// The current take is discarded before a new one starts.
void FullConversationViewModel::restartVoiceRecording()
{
    cancelVoiceRecording();
    m_recorder.start();
}

void FullConversationViewModel::stopVoiceRecording()
{
    m_recorder.stop();
}

void FullConversationViewModel::backToText()
{
    cancelVoiceRecording();
    setVoiceMode(false);
    requestInputFocus();
}

// A recording still running is stopped before the encoded audio is asked for. When no non-empty
// audio comes back, the attempt is logged and the panel stays as it is. Only after the bytes are
// in hand is the recorder cancelled, which discards its file, and the composer goes back to text.
void FullConversationViewModel::sendRecordedVoice()
{
    if (!canSendVoice())
        return;
    if (m_recorder.state() == VoiceInputRecorderState::recording)
        m_recorder.stop();
    const std::optional<QByteArray> mp3 = m_recorder.encodedMP3();
    if (!mp3 || mp3->isEmpty()) {
        qCWarning(lcConversationUi) << "voice question not sent: the recording could not be finished";
        return;
    }
    m_recorder.cancel();
    setVoiceMode(false);
    m_store.beginReplying();
    m_store.startSendingVoice(*mp3);
}

// The store itself is captured rather than this object, so history still loads after sign-in even
// if the view model is gone; true is passed because the callback runs once signed in.
void FullConversationViewModel::signInForHistory()
{
    QPointer<ConversationStore> store(&m_store);
    m_gate.requireAuthentication([store] {
        if (store)
            store->requestHistoryIfAuthenticated(true);
    });
}

// Passes true without asking the gate, leaving the store to retry.
void FullConversationViewModel::retryHistory()
{
    m_store.requestHistoryIfAuthenticated(true);
}

// Emits only on a real change.
void FullConversationViewModel::setVoiceMode(bool voice)
{
    if (voice == m_isVoiceMode)
        return;
    m_isVoiceMode = voice;
    Q_EMIT composerChanged();
}

// A rewrite of the same character only refreshes the texts. A real switch clears the draft,
// cancels any recording, leaves voice mode, gives the store the new character with that
// character's device identity, and loads its history.
void FullConversationViewModel::characterDidChange()
{
    const PetCharacter character = this->character();
    if (character == m_character) {
        Q_EMIT characterOrLanguageChanged();
        return;
    }
    m_character = character;
    m_store.setDraft(QString());
    cancelVoiceRecording();
    setVoiceMode(false);
    m_store.characterDidChange(character, m_gate.deviceIMEI(character));
    m_store.requestHistoryIfAuthenticated(m_gate.isAuthenticated());
    Q_EMIT characterOrLanguageChanged();
}

// Repeated values are ignored. A lock withdraws focus, cancels recording and closes the voice
// panel; an unlock refocuses typing only in text mode. Both signals follow because the send gates
// depend on the lock.
void FullConversationViewModel::meditationLockDidChange()
{
    const bool locked = isMeditationLocked();
    if (locked == m_wasMeditationLocked)
        return;
    m_wasMeditationLocked = locked;
    if (locked) {
        m_wantsInputFocus = false;
        Q_EMIT inputFocusChanged();
        cancelVoiceRecording();
        setVoiceMode(false);
    } else if (!m_isVoiceMode) {
        requestInputFocus();
    }
    Q_EMIT meditationLockChanged();
    Q_EMIT composerChanged();
}

} // namespace quorril
