/*
 * Runs music playback for one device identity. togglePlayback chooses between pausing, resuming,
 * advancing and loading. loadTrack renews the load token, tears down the players and goes either
 * to the sutra path or to a streamed track that it fetches from the music service and buffers
 * before playing. After every await the code checks that the store still exists and the load is
 * current, so a superseded load stops silently. Once a streamed track plays, a queued
 * playbackFinished connection and a 200 ms timer both lead to advanceAfterPlaybackEnd, which loads
 * the next track; the timer also reopens a dropped audio output.
 */
#include "MusicPlayerStore.h"

#include "MusicLog.h"
#include "MusicPlayerError.h"
#include "MusicPlayerStoreParts.h"
#include "audio/AudioDownload.h"
#include "audio/PCMStreamingAudioPlayer.h"
#include "foundation/BackgroundTask.h"
#include "foundation/Clock.h"
#include "foundation/Preferences.h"
#include "platform/audio/ServerPcmOutput.h"
#include "service/MusicPlayerServing.h"

#include <QTimer>

#include <cmath>

using namespace std::chrono_literals;

namespace quorril {

using music_detail::StreamedTrack;

namespace {
// The share played, clamped to [0, 1]: 30 of 120 s gives 0.25, and 130 of 120 gives 1. Non-finite
// values or a total of zero or less give 0.
double fraction(double played, double total)
{
    if (!std::isfinite(played) || !std::isfinite(total) || total <= 0)
        return 0;
    const double q = played / total;
    return q > 0 ? std::min(q, 1.0) : 0;
}

QString indexText(const std::optional<qint64> &index)
{
    // Writes "nil" for an absent index in the log line.
    return index ? QString::number(*index) : QStringLiteral("nil");
}
} // namespace

MusicPlayerStore::MusicPlayerStore(MusicPlayerServing &service, Preferences &defaults, Options options,
                                   QObject *parent)
    : QObject(parent),
      m_service(service),
      m_defaults(defaults),
      m_clock(options.clock ? *options.clock : Clock::system()),
      m_outputFactory(options.outputFactory),
      m_restorableTypes(options.restorableTypes.isEmpty() ? MusicPlaybackTypes::allCases() : options.restorableTypes)
{
    // Without an injected factory, each track's output is a ServerPcmOutput at the requested rate.
    if (!m_outputFactory)
        m_outputFactory = [](int rate) { return std::make_unique<ServerPcmOutput>(rate); };
    m_playbackCompletionTimer = m_clock.createTimer(this);
    // The handler reads m_monitoredPlayer when the timer fires, and stopPlayers sets it to null.
    connect(m_playbackCompletionTimer, &ClockTimer::timeout, this,
            [this] { checkPlaybackCompletion(m_monitoredPlayer); });
}

MusicPlayerStore::~MusicPlayerStore()
{
    // Loads still suspended wake up cancelled and leave without touching the store.
    m_activeLoad.cancel();
    // The lifetime token also ends buffering sleeps, which then fail the load as cancelled.
    m_lifetime.cancel();
    stopPlayers();
}

void MusicPlayerStore::setPhase(Phase phase)
{
    // There is no equality check: every call emits changed, even for the same phase.
    m_phase = phase;
    Q_EMIT changed();
}

double MusicPlayerStore::selectedTypePlaybackProgress() const
{
    if (!matchesSelectedType())
        return 0;
    // Sutra progress comes from the PCM player; every other type uses the streamed track's media
    // player.
    if (m_selectedType == MusicPlaybackType::sutraRecitation && m_sutraPlayer)
        return fraction(m_sutraPlayer->progress(), m_sutraPlayer->duration());
    if (!m_track)
        return 0;
    return fraction(m_track->player->currentTime(), m_track->player->duration());
}

void MusicPlayerStore::selectDeviceIMEI(const std::optional<QString> &imei)
{
    // Blank and missing identities both mean none, so switching between them is not a change.
    const QString trimmed = imei.value_or(QString()).trimmed();
    const std::optional<QString> identity = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    if (identity == m_deviceIMEI)
        return;
    // Playback is stopped before the identity changes, so nothing keeps playing for the previous
    // device.
    stop();
    m_deviceIMEI = identity;
    m_selectedType = MusicPlaybackType::healing;
    if (identity) {
        // Read from selectedTypeKey + ".imei." + the trimmed identity.
        const auto stored = m_defaults.stringValue(QString::fromLatin1(selectedTypeKey) + QStringLiteral(".imei.")
                                                   + *identity);
        const auto type = stored ? MusicPlaybackTypes::fromRawValue(*stored) : std::nullopt;
        // Only restorable types are accepted; with the default list, a stored "singingBowl" leaves
        // healing selected.
        if (type && m_restorableTypes.contains(*type))
            m_selectedType = *type;
    }
    // The sutra catalogue and choices belong to the previous identity and are cleared.
    m_sutraCatalog.clear();
    m_sutraCategories.clear();
    m_selectedSutraCategory.reset();
    m_currentSutraAudio.reset();
    Q_EMIT changed();
}

void MusicPlayerStore::stop()
{
    // Renewing the load first makes any load in progress stale before its players are torn down.
    renewLoad();
    stopPlayers();
    m_playbackCharacter.reset();
    m_playbackType.reset();
    clearTrackMetadata();
    setPhase(Phase::ready);
}

void MusicPlayerStore::stopPlayers()
{
    if (m_playbackEndObserver) {
        disconnect(m_playbackEndObserver);
        m_playbackEndObserver = {};
    }
    m_playbackCompletionTimer->stop();
    m_monitoredPlayer = nullptr;
    // m_track is cleared and the player disconnected before it is paused, so nothing raised by
    // pausing or cancelling reaches the store's handlers.
    if (StreamedTrack *track = m_track.data()) {
        m_track = nullptr;
        track->player->disconnect(this);
        track->player->pause();
        track->resource->cancel();
        track->deleteLater();
    }
    if (PCMStreamingAudioPlayer *player = m_sutraPlayer.data()) {
        // Cleared first: the load waiting on this player wakes up inside stop() and must find itself stale.
        m_sutraPlayer = nullptr;
        player->onPlaybackFinished = nullptr;
        player->onFailure = nullptr;
        player->stop();
        player->deleteLater();
    }
}

void MusicPlayerStore::clearTrackMetadata()
{
    m_currentTrackTitle.reset();
    m_currentTrackCategory.reset();
    m_currentSutraAudio.reset();
    m_sutraTrackNumber.reset();
    // Together with the resets above, this leaves no track information until the next load fills
    // it in.
    m_sutraTrackCount = 0;
    m_loadAddress.clear();
}

void MusicPlayerStore::logFailure(PetCharacter character, MusicPlaybackType type, const std::exception &error,
                                  const QString &address)
{
    QString line = QStringLiteral("Music playback failed. character=%1, type=%2, error=%3")
                       .arg(character.rawValue(), MusicPlaybackTypes::rawValue(type), describeMusicFailure(error));
    // The address is added only in the form loggableAddress gives.
    if (!address.isEmpty())
        line += QStringLiteral(", address=") + loggableAddress(QUrl(address));
    qCCritical(lcMusic).noquote() << line;
}

QCoro::Task<> MusicPlayerStore::togglePlayback(PetCharacter character)
{
    // A press while the selected type is loading is ignored.
    if (isSelectedTypeLoading())
        co_return;
    // Read once, because the selection may change while the awaits below are suspended.
    const MusicPlaybackType selected = m_selectedType;
    // A failed player cannot be resumed: the press retries the load.
    if (selectedTypePhase() == Phase::failed) {
        co_await loadTrack(character, selected, SutraNavigation::current);
        co_return;
    }
    if (selected == MusicPlaybackType::sutraRecitation && m_playbackType == selected && m_sutraPlayer) {
        PCMStreamingAudioPlayer *player = m_sutraPlayer.data();
        if (player->isPlaying()) {
            player->pause();
            setPhase(Phase::paused);
        } else if (player->isDownloadFinished() && player->duration() > 0
                   && player->progress() >= player->duration() - 0.05) {
            // The download has finished and the position is within 50 ms of the end: the press
            // moves to the next track when navigation is allowed and otherwise does nothing.
            if (canNavigateSelectedType())
                co_await loadTrack(character, selected, SutraNavigation::next);
        } else {
            const bool resumed = player->resume();
            // The phase is updated only if this player is still the current one.
            if (m_sutraPlayer == player)
                setPhase(resumed ? Phase::playing : Phase::failed);
        }
        co_return;
    }
    if (m_playbackType == selected && m_track) {
        StreamingMediaPlayer *player = m_track->player.get();
        const double duration = player->duration();
        // Counts as ended on hasEnded, or within 50 ms of a finite positive duration: 179.96 of
        // 180 s is at the end.
        const bool atEnd = player->hasEnded()
                           || (std::isfinite(duration) && duration > 0 && player->currentTime() >= duration - 0.05);
        if (player->isPlaying()) {
            player->pause();
            setPhase(Phase::paused);
        } else if (atEnd) {
            if (canNavigateSelectedType())
                co_await loadTrack(character, selected, SutraNavigation::next);
        } else {
            // A player whose output does not open has failed, and says so, by now.
            player->play();
            if (player->status() != StreamingMediaPlayer::Status::failed)
                setPhase(Phase::playing);
        }
        co_return;
    }
    // No player of the selected type: a fresh load of the current track.
    co_await loadTrack(character, selected, SutraNavigation::current);
}

QCoro::Task<> MusicPlayerStore::loadTrack(PetCharacter character, MusicPlaybackType type, SutraNavigation navigation)
{
    // Nothing loads before the music service is signed in, and the phase stays as it was.
    if (!m_service.isMusicPlayerAuthenticated())
        co_return;
    // A second load of a type already loading is dropped, so repeated presses do not restart it.
    if (m_playbackType == type && m_phase == Phase::loading)
        co_return;
    // The order matters. The new token makes older loads stale before stopPlayers wakes them, and
    // the metadata and type are reset before the loading phase is published.
    const CancellationToken load = renewLoad();
    m_playbackCharacter = character;
    stopPlayers();
    clearTrackMetadata();
    m_playbackType = type;
    setPhase(Phase::loading);

    QPointer<MusicPlayerStore> self(this);
    try {
        if (type == MusicPlaybackType::sutraRecitation)
            co_await loadSutraTrack(load, navigation);
        else
            co_await loadStreamingTrack(character, type, load);
    } catch (const std::exception &error) {
        // A superseded load's failure is dropped without a word.
        if (!self || !isCurrentLoad(load, type))
            co_return;
        // Logs the address this load had set, which is empty if it failed before getting one.
        logFailure(character, type, error, m_loadAddress);
        setPhase(Phase::failed);
    }
}

QCoro::Task<> MusicPlayerStore::loadStreamingTrack(PetCharacter character, MusicPlaybackType type, CancellationToken load)
{
    const std::optional<qint64> queryType = MusicPlaybackTypes::audioQueryType(type);
    if (!queryType)
        throw MusicPlayerError(MusicPlayerError::Kind::unsupportedType);
    QPointer<MusicPlayerStore> self(this);
    const SkipToNextMusicResponse response = co_await m_service.skipToNextMusicAndPlay(character, *queryType);
    // The service call may outlive the store or be overtaken by another load; both cases end here
    // quietly.
    if (!self || !isCurrentLoad(load, type))
        co_return;
    if (response.result == false) {
        qCCritical(lcMusic).noquote()
            << QStringLiteral("Music API returned no track. character=%1, type=%2, previousIndex=%3, nextIndex=%4")
                   .arg(character.rawValue(), MusicPlaybackTypes::rawValue(type), indexText(response.previousIndex),
                        indexText(response.nextIndex));
        throw MusicPlayerError(MusicPlayerError::Kind::noTrack);
    }
    // Only web addresses are played; anything else counts as no address at all.
    if (!response.nextUrl || !AudioDownload::isPlayableAddress(QUrl(*response.nextUrl, QUrl::StrictMode)))
        throw MusicPlayerError(MusicPlayerError::Kind::missingTrackURL);
    // Kept for failure logs.
    m_loadAddress = *response.nextUrl;
    co_await startBufferedPlayback(*response.nextUrl, load, type);
}

QCoro::Task<> MusicPlayerStore::startBufferedPlayback(QString address, CancellationToken load, MusicPlaybackType type)
{
    // The store is the QObject parent; stopPlayers clears m_track and deletes the track later.
    auto *track = new StreamedTrack(QUrl(address), m_outputFactory, this);
    m_track = track;
    StreamingMediaPlayer *player = track->player.get();
    // Watched from the start, but failAfterPlaybackBegan ignores failures until the phase is
    // playing or paused.
    connect(player, &StreamingMediaPlayer::failed, this, [this, player] { failAfterPlaybackBegan(player); });
    track->resource->start();

    QPointer<MusicPlayerStore> self(this);
    QPointer<StreamedTrack> weakTrack(track);
    // Local copies let the loop sleep on the store's lifetime token.
    Clock &clock = m_clock;
    const CancellationToken lifetime = m_lifetime;
    // Buffering has bufferingDeadline seconds from now to reach thirty seconds of audio or to
    // finish downloading.
    const QDateTime deadline = clock.now().addSecs(bufferingDeadline.count());
    while (true) {
        // Checked on every pass, because each sleep lets another load, stop() or destruction
        // intervene.
        if (!self || !weakTrack || !isCurrentLoad(load, type))
            co_return;
        if (const auto error = track->resource->error())
            throw *error;
        if (player->status() == StreamingMediaPlayer::Status::failed) {
            if (const auto error = player->error())
                throw *error;
            throw MusicPlayerError(MusicPlayerError::Kind::playbackFailed);
        }
        if (track->resource->hasBufferedThirtySeconds() || track->resource->isDownloadFinished()) {
            // A player whose output does not open has failed by now: the
            // check above fails the load with its error.
            player->play();
            // continue goes back to the failure check above, which throws the player's error.
            if (player->status() == StreamingMediaPlayer::Status::failed)
                continue;
            observePlaybackEnd(player);
            startPlaybackCompletionMonitor(player);
            setPhase(Phase::playing);
            co_return;
        }
        // The download is cancelled before the timeout is reported.
        if (clock.now() >= deadline) {
            track->resource->cancel();
            throw AudioStreamError(AudioStreamError::Kind::bufferingTimedOut);
        }
        // Polls every 200 ms; a false result ends the load as cancelled.
        const bool slept = co_await clock.sleep(200ms, lifetime);
        if (!slept)
            throw AudioStreamError(AudioStreamError::Kind::cancelled);
    }
}

void MusicPlayerStore::failAfterPlaybackBegan(StreamingMediaPlayer *player)
{
    // Failures while buffering are the load's own; after that nothing else
    // would tell the listener that the music stopped.
    if (!m_track || m_track->player.get() != player || !m_playbackType || !m_playbackCharacter)
        return;
    if (m_phase != Phase::playing && m_phase != Phase::paused)
        return;
    m_playbackCompletionTimer->stop();
    // With no error from the player, the failure is logged as invalid media data.
    const AudioStreamError error = player->error().value_or(AudioStreamError(AudioStreamError::Kind::invalidMediaData));
    logFailure(*m_playbackCharacter, *m_playbackType, error, m_loadAddress);
    setPhase(Phase::failed);
}

void MusicPlayerStore::observePlaybackEnd(StreamingMediaPlayer *player)
{
    if (m_playbackEndObserver)
        disconnect(m_playbackEndObserver);
    QPointer<StreamingMediaPlayer> weak(player);
    // Queued, so the handler runs after the player's signal returns; the QPointer skips it if the
    // player was deleted in between.
    m_playbackEndObserver = connect(
        player, &StreamingMediaPlayer::playbackFinished, this,
        [this, weak] {
            if (weak)
                advanceAfterPlaybackEnd(weak);
        },
        Qt::QueuedConnection);
}

void MusicPlayerStore::startPlaybackCompletionMonitor(StreamingMediaPlayer *player)
{
    m_playbackCompletionTimer->stop();
    m_monitoredPlayer = player;
    // The grace period starts afresh for each monitored player.
    m_outputGrace.reset();
    m_playbackCompletionTimer->start(200ms);
}

void MusicPlayerStore::checkPlaybackCompletion(QPointer<StreamingMediaPlayer> player)
{
    // Catches a track that stalls at its end without announcing it.
    if (!player || !m_track || m_track->player.get() != player || m_phase != Phase::playing)
        return;
    if (player->isPlaying()) {
        m_outputGrace.reset();
        return;
    }
    if (m_track->resource->isDownloadFinished()) {
        const double time = player->currentTime(), duration = player->duration();
        // A looser 0.5 s margin than the 50 ms used for presses: 179.6 of 180 s counts as
        // finished.
        if (std::isfinite(time) && std::isfinite(duration) && duration > 0 && time >= duration - 0.5) {
            advanceAfterPlaybackEnd(player);
            return;
        }
    }
    // Neither playing nor at its end: the sound server dropped the output.
    // It opens again on the server that is there now; while none takes it,
    // it is tried again on the next checks, and once the grace is over,
    // playing fails the player when no output opens.
    if (player->hasEnded() || player->reopenOutput()) {
        // A reported end or a reopened output resets the grace period.
        m_outputGrace.reset();
        return;
    }
    // Once the grace is over, a play attempt either resumes the output or fails the player, which
    // failAfterPlaybackBegan then reports.
    if (m_outputGrace.isOverAt(m_clock.now()))
        player->play();
}

void MusicPlayerStore::advanceAfterPlaybackEnd(StreamingMediaPlayer *player)
{
    // The flag stops the timer and the finished signal from both starting an advance for the same
    // track.
    if (m_isAdvancingAfterCompletion || !m_track || m_track->player.get() != player || m_phase != Phase::playing
        || !m_playbackCharacter || !m_playbackType)
        return;
    m_isAdvancingAfterCompletion = true;
    m_playbackCompletionTimer->stop();
    // The current token is captured, so a load started before the deferred call runs makes this
    // advance stale.
    const CancellationToken load = m_activeLoad;
    QPointer<StreamingMediaPlayer> weak(player);
    // Deferred to a later pass of the event loop, outside the signal or timer handler that
    // detected the end.
    QTimer::singleShot(0, this, [this, weak, load] {
        runInBackground(runAdvance(weak, load), lcMusic, "Moving to the next track");
    });
}

QCoro::Task<> MusicPlayerStore::runAdvance(QPointer<StreamingMediaPlayer> player, CancellationToken load)
{
    QPointer<MusicPlayerStore> self(this);
    // Checked again after the deferral: the player must still belong to the current track, and the
    // load must be unchanged.
    if (player && isCurrentLoad(load) && m_track && m_track->player.get() == player && m_playbackCharacter
        && m_playbackType)
        co_await loadTrack(*m_playbackCharacter, *m_playbackType, SutraNavigation::next);
    // The flag is cleared only if the store survived the load, since this writes to a member.
    if (self)
        m_isAdvancingAfterCompletion = false;
}

} // namespace quorril
