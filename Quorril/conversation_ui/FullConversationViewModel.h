#pragma once

#include "l10n/AppLanguage.h"
#include "characters/PetCharacter.h"
#include "conversation/ConversationStore.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quorril {

class AppFeatureActivity;
class NotificationCenter;
class Clock;
class ConversationAccountGate;
class Preferences;
class VoiceInputRecorder;

// The state and actions of the conversation window's content that do not
// belong to the store: the composer (text and voice, the order of its gates),
// the typing-focus requests, the guidance sheet and the selected character's
// texts. The window's QML binds to it; it lives as long as the window.
class FullConversationViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the conversation window controller")
    Q_PROPERTY(quorril::ConversationStore *store READ store CONSTANT)
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY authenticationChanged)
    Q_PROPERTY(bool isMeditationLocked READ isMeditationLocked NOTIFY meditationLockChanged)
    Q_PROPERTY(bool isVoiceMode READ isVoiceMode NOTIFY composerChanged)
    Q_PROPERTY(bool wantsInputFocus READ wantsInputFocus NOTIFY inputFocusChanged)
    Q_PROPERTY(int inputFocusRequestID READ inputFocusRequestID NOTIFY inputFocusChanged)
    Q_PROPERTY(bool canSendText READ canSendText NOTIFY canSendTextChanged)
    Q_PROPERTY(bool canSendVoice READ canSendVoice NOTIFY composerChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY composerChanged)
    Q_PROPERTY(VoiceState voiceRecorderState READ voiceRecorderState NOTIFY composerChanged)
    Q_PROPERTY(bool voiceHasError READ voiceHasError NOTIFY composerChanged)
    Q_PROPERTY(double voiceLevel READ voiceLevel NOTIFY composerChanged)
    Q_PROPERTY(QString voiceRecorderStatusText READ voiceRecorderStatusText NOTIFY composerChanged)
    Q_PROPERTY(QString voiceDurationText READ voiceDurationText NOTIFY composerChanged)
    Q_PROPERTY(bool isShowingConversationGuidance READ isShowingConversationGuidance WRITE
                   setShowingConversationGuidance NOTIFY guidanceChanged)
    Q_PROPERTY(QString language READ languageRawValue NOTIFY characterOrLanguageChanged)
    Q_PROPERTY(QString characterGlyph READ characterGlyph NOTIFY characterOrLanguageChanged)
    Q_PROPERTY(double headerGlyphFontSize READ headerGlyphFontSize NOTIFY characterOrLanguageChanged)
    Q_PROPERTY(double avatarGlyphFontSize READ avatarGlyphFontSize NOTIFY characterOrLanguageChanged)
    Q_PROPERTY(QString title READ title NOTIFY characterOrLanguageChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY characterOrLanguageChanged)
    Q_PROPERTY(QVariantList starters READ starters NOTIFY characterOrLanguageChanged)
    Q_PROPERTY(QVariantList quickActions READ quickActions NOTIFY characterOrLanguageChanged)
    Q_PROPERTY(QVariantMap guidance READ guidance NOTIFY characterOrLanguageChanged)
public:
    // The recorder's states as QML reads them: QML sees enum values only
    // when they begin with a capital letter.
    enum VoiceState { Idle, RequestingPermission, Recording, Ready, Failed };
    Q_ENUM(VoiceState)

    FullConversationViewModel(ConversationStore &store, ConversationAccountGate &gate, VoiceInputRecorder &recorder,
                              Preferences &preferences, AppFeatureActivity &activity, NotificationCenter &center,
                              Clock &clock, QObject *parent = nullptr);
    ~FullConversationViewModel() override;

    ConversationStore *store() const { return &m_store; }
    bool isAuthenticated() const;
    bool isMeditationLocked() const;
    bool isVoiceMode() const { return m_isVoiceMode; }
    bool wantsInputFocus() const { return m_wantsInputFocus; }
    int inputFocusRequestID() const { return m_inputFocusRequestID; }
    bool canSendText() const;
    bool canSendVoice() const;
    bool isRecording() const;
    VoiceState voiceRecorderState() const;
    bool voiceHasError() const;
    double voiceLevel() const;
    QString voiceRecorderStatusText() const;
    QString voiceDurationText() const;
    bool isShowingConversationGuidance() const { return m_isShowingGuidance; }
    void setShowingConversationGuidance(bool showing);

    AppLanguage language() const;
    QString languageRawValue() const { return language().rawValue(); }
    PetCharacter character() const;
    QString characterGlyph() const;
    double headerGlyphFontSize() const;
    double avatarGlyphFontSize() const;
    QString title() const;
    QString subtitle() const;
    QVariantList starters() const;
    QVariantList quickActions() const;
    QVariantMap guidance() const;

    // The window became visible / was hidden or closed.
    void viewShown();
    void viewRemoved();

    Q_INVOKABLE void requestInputFocus();
    Q_INVOKABLE void send();
    // Sends the text of a key (a starter's or a chip's prompt) as if typed.
    Q_INVOKABLE void sendPrompt(const QString &keyName);
    Q_INVOKABLE void performQuickAction(const QString &quickActionID);
    Q_INVOKABLE void switchToVoiceInput();
    Q_INVOKABLE void restartVoiceRecording();
    Q_INVOKABLE void stopVoiceRecording();
    Q_INVOKABLE void sendRecordedVoice();
    Q_INVOKABLE void backToText();
    Q_INVOKABLE void signInForHistory();
    Q_INVOKABLE void retryHistory();
    // Puts a message's text on the clipboard unchanged.
    Q_INVOKABLE void copyText(const QString &text) const;

Q_SIGNALS:
    void authenticationChanged();
    void meditationLockChanged();
    void composerChanged();
    void canSendTextChanged();
    void inputFocusChanged();
    void guidanceChanged();
    void characterOrLanguageChanged();

private:
    void sendWhenSignedIn(const QString &text);
    void sendAuthenticated(const QString &text);
    void enterVoiceMode();
    void cancelVoiceRecording();
    void setVoiceMode(bool voice);
    void characterDidChange();
    void meditationLockDidChange();

    ConversationStore &m_store;
    ConversationAccountGate &m_gate;
    VoiceInputRecorder &m_recorder;
    Preferences &m_preferences;
    AppFeatureActivity &m_activity;
    NotificationCenter &m_center;
    Clock &m_clock;
    bool m_isVoiceMode = false;
    bool m_wantsInputFocus = false;
    int m_inputFocusRequestID = 0;
    bool m_isShowingGuidance = false;
    bool m_wasInteractionLocked = false;
    bool m_wasMeditationLocked = false;
    // Each showing gets a new number; a focus request of an older one is dropped.
    quint64 m_showGeneration = 0;
    bool m_isShown = false;
    PetCharacter m_character;
};

} // namespace quorril
