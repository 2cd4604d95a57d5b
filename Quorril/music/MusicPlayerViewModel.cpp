/*
 * Backs the music view for one character. It reads all its displayed state from the shared store,
 * the sign-in state, the meditation lock and the language setting, and re-emits changed() whenever
 * any of them changes. It also keeps a sutra-catalogue preparation task keyed to the selected
 * type, the language and the sign-in state. The play, next and previous controls all go through
 * performAuthenticated, which waits for sign-in and checks the lock again before acting on the
 * store. Category chips act on the store directly, after the lock check.
 */
#include "MusicPlayerViewModel.h"

#include "MusicLog.h"
#include "MusicPlayerStore.h"
#include "common/AppFeatureActivity.h"
#include "l10n/L10n.h"
#include "l10n/LanguageSetting.h"
#include "foundation/BackgroundTask.h"
#include "service/AuthenticationManager.h"

#include <QTimer>

namespace quorril {

using Phase = MusicPlayerStore::Phase;

MusicPlayerViewModel::MusicPlayerViewModel(MusicPlayerStore &store, PetCharacter character,
                                           AuthenticationManager &authentication, AppFeatureActivity &featureActivity,
                                           Preferences &preferences, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_character(character),
      m_authentication(authentication),
      m_featureActivity(featureActivity),
      m_languageSetting(new LanguageSetting(preferences, {}, this))
{
    // Store, sign-in and language changes both notify the view and re-check the catalogue task;
    // the key comparison in refreshCatalogueTask makes the repeated calls from ordinary store
    // updates cheap no-ops.
    const auto update = [this] {
        Q_EMIT changed();
        refreshCatalogueTask();
    };
    connect(&m_store, &MusicPlayerStore::changed, this, update);
    connect(&m_authentication, &AuthenticationManager::isAuthenticatedChanged, this, update);
    // The lock is not part of the task key, so a lock change only needs to refresh the view.
    connect(&m_featureActivity, &AppFeatureActivity::meditationUsageLockChanged, this, &MusicPlayerViewModel::changed);
    connect(m_languageSetting, &LanguageSetting::languageChanged, this, update);
    // The view's task starts when it comes on screen, after the caller has set it up.
    QTimer::singleShot(0, this, &MusicPlayerViewModel::refreshCatalogueTask);
}

MusicPlayerViewModel::~MusicPlayerViewModel() = default;

void MusicPlayerViewModel::refreshCatalogueTask()
{
    // Runs again whenever the selected type, the language or the sign-in state changes.
    const QString key = MusicPlaybackTypes::rawValue(m_store.selectedType()) + QLatin1Char('-') + language()
                        + QLatin1Char('-')
                        + (m_authentication.isAuthenticated() ? QStringLiteral("true") : QStringLiteral("false"));
    // For example, switching from sutras to healing and back produces two new keys, so the sutra
    // catalogue is prepared again. A store change that leaves type, language and sign-in untouched
    // returns here.
    if (key == m_catalogueTaskKey)
        return;
    // The key is stored even for non-sutra types, so returning to sutras always counts as a
    // change.
    m_catalogueTaskKey = key;
    if (m_store.selectedType() == MusicPlaybackType::sutraRecitation)
        runInBackground(m_store.prepareSutraCatalog(m_languageSetting->language()), lcMusic, "Preparing the sutra list");
}

QString MusicPlayerViewModel::language() const
{
    return m_languageSetting->languageRawValue();
}

QString MusicPlayerViewModel::headerText() const
{
    return L10n::text(L10nKey::musicPlayerTitle, m_languageSetting->language());
}

bool MusicPlayerViewModel::isSutraSelected() const
{
    return m_store.selectedType() == MusicPlaybackType::sutraRecitation;
}

QString MusicPlayerViewModel::trackTitle() const
{
    const AppLanguage lang = m_languageSetting->language();
    // The store's current track is shown only when it belongs to the type on screen. Otherwise, or
    // when every current name is missing or empty, the localized title of the selected type is
    // used.
    if (m_store.playbackType() == m_store.selectedType()) {
        if (isSutraSelected() && m_store.currentSutraAudio())
            return BuddhaSutraAudioNames::displayName(*m_store.currentSutraAudio(), lang);
        if (const auto title = m_store.currentTrackTitle(); title && !title->isEmpty())
            return *title;
        if (const auto category = m_store.currentTrackCategory(); category && !category->isEmpty())
            return *category;
    }
    return L10n::text(MusicPlaybackTypes::titleKey(m_store.selectedType()), lang);
}

QString MusicPlayerViewModel::statusText() const
{
    const AppLanguage lang = m_languageSetting->language();
    // Ready maps to an empty string, which the view reads as "no status".
    switch (m_store.selectedTypePhase()) {
    case Phase::ready: return {};
    case Phase::loading: return L10n::text(L10nKey::musicPlayerLoading, lang);
    case Phase::playing: return L10n::text(L10nKey::musicPlayerPlaying, lang);
    case Phase::paused: return L10n::text(L10nKey::musicPlayerPaused, lang);
    case Phase::failed: return L10n::text(L10nKey::musicPlayerFailure, lang);
    }
    return {};
}

QString MusicPlayerViewModel::progressText() const
{
    // Both the shown type and the playing type must be sutras, with a track number and at least
    // one track. For track 3 of 12, the format receives {3, 12}.
    if (!isSutraSelected() || m_store.playbackType() != MusicPlaybackType::sutraRecitation
        || !m_store.sutraTrackNumber() || m_store.sutraTrackCount() < 1)
        return {};
    return L10n::format(L10nKey::musicPlayerSutraProgressFormat, m_languageSetting->language(),
                        {*m_store.sutraTrackNumber(), m_store.sutraTrackCount()});
}

QString MusicPlayerViewModel::symbolName() const
{
    switch (m_store.selectedType()) {
    case MusicPlaybackType::healing: return QStringLiteral("music.note");
    case MusicPlaybackType::singingBowl: return QStringLiteral("bell.and.waves.left.and.right.fill");
    case MusicPlaybackType::sutraRecitation: return QStringLiteral("text.book.closed.fill");
    }
    return {};
}

bool MusicPlayerViewModel::isLoading() const
{
    return m_store.isSelectedTypeLoading();
}

bool MusicPlayerViewModel::isPlaying() const
{
    return m_store.isSelectedTypePlaying();
}

bool MusicPlayerViewModel::isNavigationDisabled() const
{
    // Signed out, this is always false, so a press reaches performAuthenticated and leads to
    // sign-in.
    return m_authentication.isAuthenticated() && !m_store.canNavigateSelectedType();
}

QString MusicPlayerViewModel::playTitle() const
{
    return L10n::text(isPlaying() ? L10nKey::musicPlayerPause : L10nKey::musicPlayerPlay, m_languageSetting->language());
}

QString MusicPlayerViewModel::playSymbol() const
{
    return isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

QString MusicPlayerViewModel::nextTitle() const
{
    return L10n::text(L10nKey::musicPlayerNext, m_languageSetting->language());
}

QString MusicPlayerViewModel::previousTitle() const
{
    return L10n::text(L10nKey::musicPlayerPrevious, m_languageSetting->language());
}

bool MusicPlayerViewModel::isLocked() const
{
    return m_featureActivity.isMeditationUsageLocked();
}

QStringList MusicPlayerViewModel::sutraCategories() const
{
    return m_store.sutraCategories();
}

QString MusicPlayerViewModel::selectedSutraCategory() const
{
    return m_store.selectedSutraCategory().value_or(QString());
}

bool MusicPlayerViewModel::isLoadingSutraCatalog() const
{
    return m_store.isLoadingSutraCatalog();
}

QString MusicPlayerViewModel::activeSutraCategory() const
{
    if (m_store.playbackType() == MusicPlaybackType::sutraRecitation && m_store.currentSutraAudio())
        return BuddhaSutraAudioNames::categoryName(*m_store.currentSutraAudio(), m_languageSetting->language());
    // While a sutra is playing, its own category wins. Otherwise the selected category is used, or
    // the "All Sutras" title when none is selected.
    return m_store.selectedSutraCategory().value_or(allSutrasTitle());
}

bool MusicPlayerViewModel::showsScrollHint() const
{
    // The hint appears at four or more chips; three chips give no hint.
    return m_store.sutraCategories().size() >= 4;
}

QString MusicPlayerViewModel::chooseCategoryTitle() const
{
    return L10n::text(L10nKey::musicPlayerSutraCategory, m_languageSetting->language());
}

QString MusicPlayerViewModel::scrollForMoreTitle() const
{
    return L10n::text(L10nKey::musicPlayerScrollForMore, m_languageSetting->language());
}

QString MusicPlayerViewModel::allSutrasTitle() const
{
    return L10n::text(L10nKey::musicPlayerAllSutraCategories, m_languageSetting->language());
}

double MusicPlayerViewModel::playbackProgress() const
{
    return m_store.selectedTypePlaybackProgress();
}

void MusicPlayerViewModel::performAuthenticated(Action action)
{
    // A locked press is dropped before sign-in is ever requested.
    if (m_featureActivity.isMeditationUsageLocked())
        return;
    // The continuation may run long after the press (after a sign-in), when
    // this view is gone; it holds only what outlives the view.
    QPointer<MusicPlayerStore> store(&m_store);
    // QPointer copies go null if the store or the activity is destroyed before the continuation
    // runs.
    QPointer<AppFeatureActivity> activity(&m_featureActivity);
    const PetCharacter character = m_character;
    // The continuation captures copies and guarded pointers only, never this.
    m_authentication.requireAuthentication(character, [store, activity, character, action] {
        // The continuation is queued on the store's thread with the store as context, so it is
        // dropped if the store is gone. The lock is checked again, because a meditation may have
        // started during sign-in.
        QTimer::singleShot(0, store, [store, activity, character, action] {
            if (!store || !activity || activity->isMeditationUsageLocked())
                return;
            action(*store, character);
        });
    });
}

void MusicPlayerViewModel::togglePlayback()
{
    performAuthenticated([](MusicPlayerStore &store, PetCharacter character) {
        runInBackground(store.togglePlayback(character), lcMusic, "Playing music");
    });
}

void MusicPlayerViewModel::next()
{
    performAuthenticated([](MusicPlayerStore &store, PetCharacter character) {
        // Checked inside the continuation, since navigation may have become impossible by the time
        // sign-in finishes.
        if (store.canNavigateSelectedType())
            runInBackground(store.loadTrack(character, store.selectedType(), MusicPlayerStore::SutraNavigation::next),
                            lcMusic, "Loading the next track");
    });
}

void MusicPlayerViewModel::previous()
{
    performAuthenticated([](MusicPlayerStore &store, PetCharacter character) {
        runInBackground(store.loadPreviousSutraTrack(character), lcMusic, "Loading the previous recitation");
    });
}

bool MusicPlayerViewModel::isCategorySelected(const QString &name) const
{
    const auto selected = m_store.selectedSutraCategory();
    // An empty name stands for "All Sutras" and matches only when no category is selected.
    return name.isEmpty() ? !selected : selected == name;
}

void MusicPlayerViewModel::selectCategory(const QString &name)
{
    // Pressing the chip that is already selected starts no work.
    if (isCategorySelected(name) || m_featureActivity.isMeditationUsageLocked())
        return;
    runInBackground(m_store.selectSutraCategory(name.isEmpty() ? std::nullopt : std::optional<QString>(name), m_character),
                    lcMusic, "Choosing a sutra category");
}

} // namespace quorril
