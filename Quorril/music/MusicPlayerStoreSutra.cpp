// The sutra-recitation half of the music store: the catalogue, its per-device
// cache, categories, playlist navigation and PCM recitation.
#include "MusicPlayerStore.h"

#include "MusicLog.h"
#include "MusicPlayerError.h"
#include "MusicPlayerStoreParts.h"
#include "audio/AudioDownload.h"
#include "audio/PCMStreamingAudioPlayer.h"
#include "foundation/BackgroundTask.h"
#include "foundation/Clock.h"
#include "foundation/SignalWait.h"
#include "service/MusicPlayerServing.h"

#include <QTimer>

namespace quorril {

using music_detail::SutraCatalogFetch;

// Loads the sutra catalogue through one shared fetch that concurrent callers await together,
// falling back to the in-memory list and then the per-device cache before failing. The catalogue
// feeds the category names and the filtered playlist, both in m_sutraCategoryLanguage, which the
// language and category setters keep in step with the selection. loadSutraTrack picks a track
// relative to the remembered ID, starts a PCM player with a buffering deadline, and marks playing
// only while its load token is still current. The player's finish callback then defers an advance
// to the next track. Awaits that touch the store afterwards first check a QPointer to it, since
// the store may be destroyed while suspended.
QCoro::Task<> MusicPlayerStore::loadPreviousSutraTrack(PetCharacter character)
{
    // Does nothing unless sutras are both selected and the loaded type, and no load is running.
    if (m_selectedType == MusicPlaybackType::sutraRecitation && canNavigateSelectedType())
        co_await loadTrack(character, MusicPlaybackType::sutraRecitation, SutraNavigation::previous);
}

QCoro::Task<> MusicPlayerStore::prepareSutraCatalog(AppLanguage language)
{
    // The language is applied even when the fetch below is skipped, so category names follow the
    // app language when signed out.
    updateSutraCategoryLanguage(language);
    if (!m_service.isMusicPlayerAuthenticated() || m_isLoadingSutraCatalog)
        co_return;
    m_isLoadingSutraCatalog = true;
    Q_EMIT changed();
    // The store may be destroyed during the await; self guards each later member access, including
    // the log in the catch.
    QPointer<MusicPlayerStore> self(this);
    try {
        // The returned list is dropped here because loadSutraCatalog already publishes it through
        // setSutraCatalog.
        co_await loadSutraCatalog(true);
    } catch (const std::exception &error) {
        if (self)
            qCCritical(lcMusic).noquote()
                << QStringLiteral("Sutra catalog could not be prepared. error=%1").arg(describeMusicFailure(error));
    }
    if (!self)
        co_return;
    // Also reached after a failure, so the loading flag cannot stay stuck on true.
    m_isLoadingSutraCatalog = false;
    Q_EMIT changed();
}

// Order of results: the in-memory list unless forced; a non-empty fetch result, also saved to the
// device cache; the previous in-memory list; the cached list; then the fetch error, or noTrack
// when the service returned nothing. Example: forced refresh, service fails, memory empty, cache
// holds 12 tracks, so those 12 are installed and returned.
QCoro::Task<QList<BuddhaSutraAudio>> MusicPlayerStore::loadSutraCatalog(bool forceRemoteRefresh)
{
    if (!forceRemoteRefresh && !m_sutraCatalog.isEmpty())
        co_return QList<BuddhaSutraAudio>(m_sutraCatalog);
    // Only a fallback for when the service fails or has nothing.
    const QList<BuddhaSutraAudio> cached = BuddhaSutraAudioCache::loadCatalog(m_deviceIMEI, m_defaults);

    // Joining a running fetch lets concurrent callers share one request; each waiter's shared_ptr
    // keeps it alive even if the store goes away.
    std::shared_ptr<SutraCatalogFetch> fetch = m_sutraCatalogTask;
    if (!fetch) {
        fetch = std::make_shared<SutraCatalogFetch>();
        m_sutraCatalogTask = fetch;
        runInBackground(runSutraCatalogFetch(fetch), lcMusic, "Fetching the sutra list");
    }
    QPointer<MusicPlayerStore> self(this);
    // The fetch, held here, cannot go away first.
    if (!fetch->done)
        co_await emittedOrGone(fetch.get(), &SutraCatalogFetch::finished);
    // A store destroyed while waiting is reported as a cancelled stream.
    if (!self)
        throw AudioStreamError(AudioStreamError::Kind::cancelled);
    // Only a caller still seeing this fetch as current clears it, so a newer fetch is not dropped;
    // the next forced call then starts afresh.
    if (m_sutraCatalogTask == fetch)
        m_sutraCatalogTask.reset();

    // An empty answer counts like a failure, so a catalogue already held is not replaced by
    // nothing.
    if (!fetch->error && !fetch->result.isEmpty()) {
        setSutraCatalog(fetch->result);
        BuddhaSutraAudioCache::saveCatalog(m_sutraCatalog, m_deviceIMEI, m_defaults);
        co_return QList<BuddhaSutraAudio>(m_sutraCatalog);
    }
    if (!m_sutraCatalog.isEmpty())
        co_return QList<BuddhaSutraAudio>(m_sutraCatalog);
    if (!cached.isEmpty()) {
        setSutraCatalog(cached);
        co_return QList<BuddhaSutraAudio>(m_sutraCatalog);
    }
    if (fetch->error)
        std::rethrow_exception(fetch->error);
    throw MusicPlayerError(MusicPlayerError::Kind::noTrack);
}

QCoro::Task<> MusicPlayerStore::runSutraCatalogFetch(std::shared_ptr<SutraCatalogFetch> fetch)
{
    // Errors are stored rather than thrown so done and finished are always reached and no waiter
    // hangs.
    try {
        fetch->result = co_await m_service.fetchAllBuddhaSutraRecitationAudios();
    } catch (...) {
        fetch->error = std::current_exception();
    }
    // done is set before emitting so a caller arriving later sees it and does not wait for a
    // signal already sent.
    fetch->done = true;
    Q_EMIT fetch->finished();
}

void MusicPlayerStore::setSutraCatalog(const QList<BuddhaSutraAudio> &catalog)
{
    m_sutraCatalog = catalog;
    m_sutraCategories = BuddhaSutraPlaylist::categories(catalog, m_sutraCategoryLanguage);
    // A selected category absent from the new catalogue is dropped, so the next playlist uses all
    // sutras.
    if (m_selectedSutraCategory && !m_sutraCategories.contains(*m_selectedSutraCategory))
        m_selectedSutraCategory.reset();
    Q_EMIT changed();
}

void MusicPlayerStore::updateSutraCategoryLanguage(AppLanguage language)
{
    if (language == m_sutraCategoryLanguage)
        return;
    // Categories are matched by localized name, so the selection is carried across through the
    // first track whose old-language name equals it, which then supplies the new-language name.
    std::optional<BuddhaSutraAudio> selectedTrack;
    if (m_selectedSutraCategory) {
        for (const BuddhaSutraAudio &audio : std::as_const(m_sutraCatalog)) {
            if (BuddhaSutraAudioNames::categoryName(audio, m_sutraCategoryLanguage) == *m_selectedSutraCategory) {
                selectedTrack = audio;
                break;
            }
        }
    }
    m_sutraCategoryLanguage = language;
    m_sutraCategories = BuddhaSutraPlaylist::categories(m_sutraCatalog, language);
    m_selectedSutraCategory = selectedTrack ? std::optional<QString>(BuddhaSutraAudioNames::categoryName(*selectedTrack, language))
                                            : std::nullopt;
    if (m_currentSutraAudio)
        m_currentTrackCategory = BuddhaSutraAudioNames::categoryName(*m_currentSutraAudio, language);
    Q_EMIT changed();
}

void MusicPlayerStore::updateSutraTrackPosition(const BuddhaSutraAudio &audio, const QList<BuddhaSutraAudio> &list)
{
    // The number is 1-based and stays empty when the track is not in the list; a track at index 2
    // of 5 shows as 3 of 5.
    m_sutraTrackCount = int(list.size());
    m_sutraTrackNumber.reset();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).id == audio.id) {
            m_sutraTrackNumber = int(i + 1);
            break;
        }
    }
    Q_EMIT changed();
}

QCoro::Task<> MusicPlayerStore::selectSutraCategory(std::optional<QString> category, PetCharacter character)
{
    // An unknown category falls back to all sutras instead of being rejected.
    if (category && !m_sutraCategories.contains(*category))
        category.reset();
    if (category == m_selectedSutraCategory)
        co_return;
    m_selectedSutraCategory = category;
    Q_EMIT changed();
    if (m_playbackType != MusicPlaybackType::sutraRecitation)
        co_return; // applies to the next sutra load

    const QList<BuddhaSutraAudio> list = BuddhaSutraPlaylist::audios(m_sutraCatalog, category, m_sutraCategoryLanguage);
    // If the current track belongs to the new category, only its position in the filtered list
    // changes.
    if (m_currentSutraAudio) {
        const QString id = m_currentSutraAudio->id;
        if (std::any_of(list.cbegin(), list.cend(), [&id](const BuddhaSutraAudio &a) { return a.id == id; })) {
            updateSutraTrackPosition(*m_currentSutraAudio, list);
            co_return; // the track plays on
        }
    }
    if (m_phase == Phase::loading) {
        // Otherwise the new load would be ignored as a repeat of the one under way.
        renewLoad();
        stopPlayers();
        m_playbackType.reset();
        setPhase(Phase::ready);
    }
    co_await loadTrack(character, MusicPlaybackType::sutraRecitation, SutraNavigation::current);
}

QCoro::Task<> MusicPlayerStore::loadSutraTrack(CancellationToken load, SutraNavigation navigation)
{
    QPointer<MusicPlayerStore> self(this);
    // The held catalogue is reused; only an empty one triggers a fetch here.
    const QList<BuddhaSutraAudio> catalog = co_await loadSutraCatalog(false);
    // A newer load, a stop or a type change during the fetch makes this load end quietly.
    if (!self || !isCurrentLoad(load, MusicPlaybackType::sutraRecitation))
        co_return;

    const QList<BuddhaSutraAudio> list =
        BuddhaSutraPlaylist::audios(catalog, m_selectedSutraCategory, m_sutraCategoryLanguage);
    // The remembered ID anchors current, next and previous; it is saved only once a track reaches
    // playing.
    const std::optional<QString> rememberedID = BuddhaSutraAudioCache::currentAudioID(m_deviceIMEI, m_defaults);
    std::optional<BuddhaSutraAudio> track;
    switch (navigation) {
    case SutraNavigation::current: track = BuddhaSutraPlaylist::current(list, rememberedID); break;
    case SutraNavigation::next: track = BuddhaSutraPlaylist::next(list, rememberedID); break;
    case SutraNavigation::previous: track = BuddhaSutraPlaylist::previous(list, rememberedID); break;
    }
    // Only web addresses are played; anything else counts as a missing track.
    if (!track || !AudioDownload::isPlayableAddress(QUrl(track->url, QUrl::StrictMode)))
        throw MusicPlayerError(MusicPlayerError::Kind::noTrack);

    m_currentTrackTitle = BuddhaSutraAudioNames::displayName(*track);
    m_currentTrackCategory = BuddhaSutraAudioNames::categoryName(*track, m_sutraCategoryLanguage);
    m_currentSutraAudio = track;
    m_loadAddress = track->url;
    updateSutraTrackPosition(*track, list);

    auto *player = new PCMStreamingAudioPlayer(1.0f, m_outputFactory(int(PCMStreamingAudioPlayer::bytesPerSecond / 2)),
                                               &m_clock, this);
    m_sutraPlayer = player;
    QPointer<PCMStreamingAudioPlayer> weakPlayer(player);
    player->onPlaybackFinished = [self, weakPlayer] {
        if (self && weakPlayer)
            self->advanceAfterSutraPlaybackEnd(weakPlayer);
    };
    player->onFailure = [self, weakPlayer](const AudioStreamError &error) {
        // Failures from a replaced player are ignored so they cannot mark the newer track failed.
        if (!self || !weakPlayer || self->m_sutraPlayer != weakPlayer)
            return;
        if (self->m_playbackCharacter)
            self->logFailure(*self->m_playbackCharacter, MusicPlaybackType::sutraRecitation, error,
                             self->m_loadAddress);
        self->setPhase(Phase::failed);
    };
    const QString id = track->id;
    // The timer's context is the player, so it dies with it; it abandons only while this player is
    // still current and loading.
    m_clock.singleShot(bufferingDeadline, player, [self, weakPlayer, load] {
        if (self && weakPlayer && self->m_sutraPlayer == weakPlayer && self->m_phase == Phase::loading
            && self->isCurrentLoad(load, MusicPlaybackType::sutraRecitation))
            weakPlayer->abandon(AudioStreamError(AudioStreamError::Kind::bufferingTimedOut));
    });
    // After start returns, the checks below keep a superseded load from marking playing or
    // overwriting the remembered ID.
    co_await player->start(QUrl(track->url));
    if (!self)
        co_return;
    if (isCurrentLoad(load, MusicPlaybackType::sutraRecitation) && m_sutraPlayer == weakPlayer && weakPlayer) {
        setPhase(Phase::playing);
        if (m_deviceIMEI)
            BuddhaSutraAudioCache::saveCurrentAudioID(id, m_deviceIMEI, m_defaults);
    }
}

void MusicPlayerStore::advanceAfterSutraPlaybackEnd(PCMStreamingAudioPlayer *player)
{
    // Allows one advance at a time, only for the current sutra player while playing, and only when
    // a character is known for the next load.
    if (m_isAdvancingAfterCompletion || m_sutraPlayer != player || m_phase != Phase::playing
        || m_playbackType != MusicPlaybackType::sutraRecitation || !m_playbackCharacter)
        return;
    m_isAdvancingAfterCompletion = true;
    // Capturing the active token lets a stop or new load before the timer fires cancel the
    // advance.
    const CancellationToken load = m_activeLoad;
    QPointer<PCMStreamingAudioPlayer> weak(player);
    // Deferred to the event loop so the next load starts outside the player's own finish callback.
    QTimer::singleShot(0, this, [this, weak, load] {
        runInBackground(runSutraAdvance(weak, load), lcMusic, "Moving to the next recitation");
    });
}

QCoro::Task<> MusicPlayerStore::runSutraAdvance(QPointer<PCMStreamingAudioPlayer> player, CancellationToken load)
{
    QPointer<MusicPlayerStore> self(this);
    if (player && isCurrentLoad(load) && m_sutraPlayer == player && m_playbackCharacter)
        co_await loadTrack(*m_playbackCharacter, MusicPlaybackType::sutraRecitation, SutraNavigation::next);
    // Cleared once the load returns or is skipped, so the next track's end can advance again.
    if (self)
        m_isAdvancingAfterCompletion = false;
}

} // namespace quorril
