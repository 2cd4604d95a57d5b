#pragma once

#include "BuddhaSutraPlaylist.h"
#include "MusicPlaybackType.h"
#include "audio/DroppedOutputGrace.h"
#include "l10n/AppLanguage.h"
#include "characters/PetCharacter.h"
#include "foundation/CancellationToken.h"
#include "service/ContentRecords.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorril {

class Clock;
class ClockTimer;
class MusicPlayerServing;
class PCMStreamingAudioPlayer;
class PcmOutput;
class Preferences;
class StreamingMediaPlayer;

namespace music_detail {
class StreamedTrack;
class SutraCatalogFetch;
} // namespace music_detail

struct MusicPlayerStoreOptions {
    Clock *clock = nullptr; // default: the system clock
    // Default: the system's audio output.
    std::function<std::unique_ptr<PcmOutput>(int sampleRate)> outputFactory;
    // The types a stored choice may restore; default MusicPlaybackTypes::allCases().
    QList<MusicPlaybackType> restorableTypes;
};

// The engine behind the music window: loads and plays one track at a time of
// the selected type. Healing music and singing bowls are tracks the service
// picks one at a time, streamed as MP3 and played once 30 s are buffered (or
// the download ended), moving on to the next by itself; sutra recitation
// plays a catalogue's tracks as streamed PCM. Scoped to a device identity.
// Main thread only; `changed` announces every published change.
class MusicPlayerStore final : public QObject {
    Q_OBJECT
public:
    enum class Phase { ready, loading, playing, paused, failed };
    Q_ENUM(Phase)
    enum class SutraNavigation { current, next, previous };

    using OutputFactory = std::function<std::unique_ptr<PcmOutput>(int sampleRate)>;
    using Options = MusicPlayerStoreOptions;

    static constexpr char selectedTypeKey[] = "quorril.musicPlayer.selectedType";
    // A streamed track that has not buffered 30 s (or ended) by then fails:
    // a server that slow could not keep a track playing anyway.
    static constexpr std::chrono::seconds bufferingDeadline{60};

    MusicPlayerStore(MusicPlayerServing &service, Preferences &defaults, Options options = {},
                     QObject *parent = nullptr);
    ~MusicPlayerStore() override;

    // Published state.
    Phase phase() const { return m_phase; }
    MusicPlaybackType selectedType() const { return m_selectedType; }
    std::optional<MusicPlaybackType> playbackType() const { return m_playbackType; }
    std::optional<QString> currentTrackTitle() const { return m_currentTrackTitle; }
    std::optional<QString> currentTrackCategory() const { return m_currentTrackCategory; }
    std::optional<BuddhaSutraAudio> currentSutraAudio() const { return m_currentSutraAudio; }
    std::optional<int> sutraTrackNumber() const { return m_sutraTrackNumber; }
    int sutraTrackCount() const { return m_sutraTrackCount; }
    QStringList sutraCategories() const { return m_sutraCategories; }
    std::optional<QString> selectedSutraCategory() const { return m_selectedSutraCategory; }
    bool isLoadingSutraCatalog() const { return m_isLoadingSutraCatalog; }

    // Derived values for the view.
    bool isSelectedTypeLoading() const { return matchesSelectedType() && m_phase == Phase::loading; }
    bool isSelectedTypePlaying() const { return matchesSelectedType() && m_phase == Phase::playing; }
    bool canNavigateSelectedType() const { return matchesSelectedType() && m_phase != Phase::loading; }
    Phase selectedTypePhase() const { return matchesSelectedType() ? m_phase : Phase::ready; }
    // The fraction of the current track played, 0...1; 0 unless the selected type is loaded.
    double selectedTypePlaybackProgress() const;

    std::optional<QString> deviceIMEI() const { return m_deviceIMEI; }

    // Re-scopes to a device identity (trimmed; blank counts as none). The same
    // identity changes nothing; another one stops and restores the stored type.
    void selectDeviceIMEI(const std::optional<QString> &imei);
    // Ends any load or playback and returns to ready.
    void stop();

    // The play/pause button: starts, pauses, resumes, advances at the end, or
    // retries after a failure.
    QCoro::Task<> togglePlayback(PetCharacter character);
    // Starts a load; a second request for the type being loaded is ignored.
    QCoro::Task<> loadTrack(PetCharacter character, MusicPlaybackType type, SutraNavigation navigation);
    QCoro::Task<> loadPreviousSutraTrack(PetCharacter character);
    // Fetches the catalogue again (signed in, not already preparing) and names
    // its categories in `language`. Never starts playback.
    QCoro::Task<> prepareSutraCatalog(AppLanguage language);
    // A category chip; none means all sutras.
    QCoro::Task<> selectSutraCategory(std::optional<QString> category, PetCharacter character);

Q_SIGNALS:
    void changed();

private:
    bool matchesSelectedType() const { return m_playbackType && *m_playbackType == m_selectedType; }
    void setPhase(Phase phase);
    void stopPlayers();
    void clearTrackMetadata();
    // Cancels the running load, whose task then ends quietly, and hands out the next one's token.
    CancellationToken renewLoad()
    {
        m_activeLoad.cancel();
        m_activeLoad = CancellationToken();
        return m_activeLoad;
    }
    bool isCurrentLoad(const CancellationToken &load) const { return !load.isCancelled() && load == m_activeLoad; }
    bool isCurrentLoad(const CancellationToken &load, MusicPlaybackType type) const
    {
        return isCurrentLoad(load) && m_playbackType == type;
    }
    void logFailure(PetCharacter character, MusicPlaybackType type, const std::exception &error,
                    const QString &address);

    // Streamed tracks.
    QCoro::Task<> loadStreamingTrack(PetCharacter character, MusicPlaybackType type, CancellationToken load);
    QCoro::Task<> startBufferedPlayback(QString address, CancellationToken load, MusicPlaybackType type);
    void observePlaybackEnd(StreamingMediaPlayer *player);
    void startPlaybackCompletionMonitor(StreamingMediaPlayer *player);
    void checkPlaybackCompletion(QPointer<StreamingMediaPlayer> player);
    void advanceAfterPlaybackEnd(StreamingMediaPlayer *player);
    QCoro::Task<> runAdvance(QPointer<StreamingMediaPlayer> player, CancellationToken load);
    void failAfterPlaybackBegan(StreamingMediaPlayer *player);

    // Sutra recitation.
    QCoro::Task<QList<BuddhaSutraAudio>> loadSutraCatalog(bool forceRemoteRefresh);
    QCoro::Task<> runSutraCatalogFetch(std::shared_ptr<music_detail::SutraCatalogFetch> fetch);
    void setSutraCatalog(const QList<BuddhaSutraAudio> &catalog);
    void updateSutraCategoryLanguage(AppLanguage language);
    void updateSutraTrackPosition(const BuddhaSutraAudio &audio, const QList<BuddhaSutraAudio> &list);
    QCoro::Task<> loadSutraTrack(CancellationToken load, SutraNavigation navigation);
    void advanceAfterSutraPlaybackEnd(PCMStreamingAudioPlayer *player);
    QCoro::Task<> runSutraAdvance(QPointer<PCMStreamingAudioPlayer> player, CancellationToken load);

    MusicPlayerServing &m_service;
    Preferences &m_defaults;
    Clock &m_clock;
    OutputFactory m_outputFactory;
    QList<MusicPlaybackType> m_restorableTypes;
    CancellationToken m_lifetime;

    Phase m_phase = Phase::ready;
    MusicPlaybackType m_selectedType = MusicPlaybackType::healing;
    std::optional<MusicPlaybackType> m_playbackType;
    std::optional<QString> m_currentTrackTitle;
    std::optional<QString> m_currentTrackCategory;
    std::optional<BuddhaSutraAudio> m_currentSutraAudio;
    std::optional<int> m_sutraTrackNumber;
    int m_sutraTrackCount = 0;
    QStringList m_sutraCategories;
    std::optional<QString> m_selectedSutraCategory;
    bool m_isLoadingSutraCatalog = false;

    QPointer<music_detail::StreamedTrack> m_track;
    QPointer<StreamingMediaPlayer> m_monitoredPlayer;
    QString m_loadAddress; // for the log, which leaves out its query
    QPointer<PCMStreamingAudioPlayer> m_sutraPlayer;
    QMetaObject::Connection m_playbackEndObserver;
    ClockTimer *m_playbackCompletionTimer = nullptr;
    DroppedOutputGrace m_outputGrace;
    bool m_isAdvancingAfterCompletion = false;
    std::optional<PetCharacter> m_playbackCharacter;
    CancellationToken m_activeLoad;
    QList<BuddhaSutraAudio> m_sutraCatalog;
    std::shared_ptr<music_detail::SutraCatalogFetch> m_sutraCatalogTask;
    AppLanguage m_sutraCategoryLanguage = AppLanguage::chinese;
    std::optional<QString> m_deviceIMEI;
};

} // namespace quorril
