#pragma once

#include "characters/PetCharacter.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace quorril {

class AppFeatureActivity;
class AuthenticationManager;
class LanguageSetting;
class MusicPlayerStore;
class Preferences;

// What the music view shows and does, for one character: the texts and
// states of the streamed area and of the sutra section, and the controls,
// each passing the sign-in gate and ignored while a meditation holds the
// lock. Rebuilt each time the window is shown. Main thread only.
class MusicPlayerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the music window")
    Q_PROPERTY(QString language READ language NOTIFY changed)
    Q_PROPERTY(QString headerText READ headerText NOTIFY changed)
    Q_PROPERTY(bool isSutraSelected READ isSutraSelected NOTIFY changed)
    Q_PROPERTY(QString trackTitle READ trackTitle NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(QString symbolName READ symbolName NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY changed)
    Q_PROPERTY(bool isNavigationDisabled READ isNavigationDisabled NOTIFY changed)
    Q_PROPERTY(QString playTitle READ playTitle NOTIFY changed)
    Q_PROPERTY(QString playSymbol READ playSymbol NOTIFY changed)
    Q_PROPERTY(QString nextTitle READ nextTitle NOTIFY changed)
    Q_PROPERTY(QString previousTitle READ previousTitle NOTIFY changed)
    Q_PROPERTY(bool isLocked READ isLocked NOTIFY changed)
    Q_PROPERTY(QStringList sutraCategories READ sutraCategories NOTIFY changed)
    Q_PROPERTY(QString selectedSutraCategory READ selectedSutraCategory NOTIFY changed)
    Q_PROPERTY(bool isLoadingSutraCatalog READ isLoadingSutraCatalog NOTIFY changed)
    Q_PROPERTY(QString activeSutraCategory READ activeSutraCategory NOTIFY changed)
    Q_PROPERTY(bool showsScrollHint READ showsScrollHint NOTIFY changed)
    Q_PROPERTY(QString chooseCategoryTitle READ chooseCategoryTitle NOTIFY changed)
    Q_PROPERTY(QString scrollForMoreTitle READ scrollForMoreTitle NOTIFY changed)
    Q_PROPERTY(QString allSutrasTitle READ allSutrasTitle NOTIFY changed)

public:
    MusicPlayerViewModel(MusicPlayerStore &store, PetCharacter character, AuthenticationManager &authentication,
                         AppFeatureActivity &featureActivity, Preferences &preferences, QObject *parent = nullptr);
    ~MusicPlayerViewModel() override;

    PetCharacter character() const { return m_character; }
    QString language() const;
    QString headerText() const;
    bool isSutraSelected() const;
    QString trackTitle() const;
    // Empty for none.
    QString statusText() const;
    QString progressText() const;
    QString symbolName() const;
    bool isLoading() const;
    bool isPlaying() const;
    // Signed out, previous and next stay enabled so that a press leads to sign-in.
    bool isNavigationDisabled() const;
    QString playTitle() const;
    QString playSymbol() const;
    QString nextTitle() const;
    QString previousTitle() const;
    bool isLocked() const;
    QStringList sutraCategories() const;
    QString selectedSutraCategory() const;
    bool isLoadingSutraCatalog() const;
    QString activeSutraCategory() const;
    bool showsScrollHint() const;
    QString chooseCategoryTitle() const;
    QString scrollForMoreTitle() const;
    QString allSutrasTitle() const;

    // Read by the orb on each animation frame while playing; not published.
    Q_INVOKABLE double playbackProgress() const;

    Q_INVOKABLE void togglePlayback();
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();
    // A category chip; an empty name is "All Sutras". The selected chip does nothing.
    Q_INVOKABLE void selectCategory(const QString &name);
    Q_INVOKABLE bool isCategorySelected(const QString &name) const;

Q_SIGNALS:
    void changed();

private:
    using Action = std::function<void(MusicPlayerStore &, PetCharacter)>;
    void performAuthenticated(Action action);
    void refreshCatalogueTask();

    MusicPlayerStore &m_store;
    PetCharacter m_character;
    AuthenticationManager &m_authentication;
    AppFeatureActivity &m_featureActivity;
    LanguageSetting *m_languageSetting;
    QString m_catalogueTaskKey;
};

} // namespace quorril
