#pragma once

#include "l10n/AppLanguage.h"
#include "l10n/L10nKey.h"
#include "characters/PetCharacter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace quorril {

class MeditationStore;
class MeditationThemeSidebarState;
struct PetMeditationCopyProfile;

// What the meditation panel shows, derived from the store, its player, the
// account's sign-in state, the character's meditation texts and the language:
// the header, the meditation column (aura, theme, status, the two buttons)
// and, through `sidebar`, the theme list. The two buttons call the closures
// the window controller gives; the view itself only loads the theme list,
// again whenever the language or the sign-in state changes.
class MeditationViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The meditation window builds its view state.")
    Q_PROPERTY(QString language READ languageRawValue WRITE setLanguageRawValue NOTIFY changed)
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY changed)
    Q_PROPERTY(quorril::MeditationThemeSidebarState *sidebar READ sidebar CONSTANT)
    // Header.
    Q_PROPERTY(bool showsCharacterIdentity READ showsCharacterIdentity CONSTANT)
    Q_PROPERTY(QString glyphText READ glyphText NOTIFY changed)
    Q_PROPERTY(double glyphFontSize READ glyphFontSize NOTIFY changed)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // Column.
    Q_PROPERTY(bool isActive READ isActive NOTIFY changed)
    Q_PROPERTY(bool isBuffering READ isBuffering NOTIFY changed)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY changed)
    Q_PROPERTY(bool isFailed READ isFailed NOTIFY changed)
    Q_PROPERTY(double auraProgress READ auraProgress NOTIFY changed)
    Q_PROPERTY(QString auraSystemImage READ auraSystemImage NOTIFY changed)
    Q_PROPERTY(QString playbackTimeText READ playbackTimeText NOTIFY changed)
    Q_PROPERTY(QString topicLabel READ topicLabel NOTIFY changed)
    Q_PROPERTY(QString topicText READ topicText NOTIFY changed)
    Q_PROPERTY(bool prefersSingleLineTopic READ prefersSingleLineTopic NOTIFY changed)
    Q_PROPERTY(bool showsStatus READ showsStatus NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString bufferProgressText READ bufferProgressText NOTIFY changed)
    Q_PROPERTY(QString primaryButtonTitle READ primaryButtonTitle NOTIFY changed)
    Q_PROPERTY(QString primarySystemImage READ primarySystemImage NOTIFY changed)
    Q_PROPERTY(bool isPrimaryEnabled READ isPrimaryEnabled NOTIFY changed)
    Q_PROPERTY(QString nextButtonTitle READ nextButtonTitle NOTIFY changed)
    Q_PROPERTY(bool isNextEnabled READ isNextEnabled NOTIFY changed)
public:
    using Action = std::function<void(AppLanguage)>;

    MeditationViewState(MeditationStore &store, PetCharacter character, Action onPrimaryAction, Action onNextAction,
                        std::function<void()> onSignIn, QObject *parent = nullptr);
    ~MeditationViewState() override;

    // Writes "H:MM:SS" from an hour on, "MM:SS" below; nothing below 0.
    static QString formattedTime(double seconds);

    MeditationStore &store() const;
    PetCharacter character() const { return m_character; }
    MeditationThemeSidebarState *sidebar() const { return m_sidebar; }

    AppLanguage language() const { return m_language; }
    QString languageRawValue() const { return m_languageRawValue; }
    // "chinese" shows Chinese, any other text English.
    void setLanguageRawValue(const QString &rawValue);
    bool isAuthenticated() const { return m_isAuthenticated; }
    void setAuthenticated(bool authenticated);

    bool showsCharacterIdentity() const;
    QString glyphText() const;
    double glyphFontSize() const { return m_language == AppLanguage::chinese ? 14 : 8; }
    QString headerTitle() const;
    QString subtitle() const;

    bool isActive() const;
    bool isBuffering() const;
    bool isPlaying() const;
    bool isPaused() const;
    bool isCompleted() const;
    bool isFailed() const;
    double auraProgress() const;
    QString auraSystemImage() const;
    QString playbackTimeText() const;
    QString topicLabel() const;
    QString topicText() const;
    bool prefersSingleLineTopic() const;
    bool showsStatus() const;
    QString statusText() const;
    QString bufferProgressText() const;
    QString primaryButtonTitle() const;
    QString primarySystemImage() const;
    bool isPrimaryEnabled() const;
    QString nextButtonTitle() const;
    bool isNextEnabled() const;

    Q_INVOKABLE void performPrimary();
    Q_INVOKABLE void performNext();
    Q_INVOKABLE void requestSignIn();
    // Loads the theme list now (the view's load task and the retry button).
    Q_INVOKABLE void loadThemes();

Q_SIGNALS:
    void changed();

private:
    const PetMeditationCopyProfile &copy() const;
    QString text(L10nKey key) const;
    L10nKey failureTextKey(L10nKey failure) const;
    void reloadThemesIfKeyChanged();

    QPointer<MeditationStore> m_store;
    PetCharacter m_character;
    Action m_onPrimaryAction;
    Action m_onNextAction;
    std::function<void()> m_onSignIn;
    MeditationThemeSidebarState *m_sidebar;
    QString m_languageRawValue;
    AppLanguage m_language;
    bool m_isAuthenticated = false;
    QString m_themeLoadKey;
};

} // namespace quorril
