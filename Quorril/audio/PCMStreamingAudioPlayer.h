#pragma once

#include "DroppedOutputGrace.h"
#include "PCMStreamDownloader.h"
#include "platform/audio/AudioStreamError.h"
#include "platform/audio/PcmOutput.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace quorril {

class Clock;
class ClockTimer;

// Plays a remote recording of headerless 24 kHz mono 16-bit PCM while it
// downloads: starts at 30 s buffered or at the end of the download, drops up
// to 15 s of leading silence, and reports the end once. Main thread only.
class PCMStreamingAudioPlayer final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 bytesPerSecond = 48000;
    static constexpr qint64 startThresholdBytes = 30 * bytesPerSecond;
    static constexpr qint64 scheduleGranuleBytes = 24000; // half a second
    // Downloaded and not yet heard: past this the download waits.
    static constexpr qint64 bufferAheadBytes = 60 * bytesPerSecond;

    // Without an output the player plays through the default audio device.
    explicit PCMStreamingAudioPlayer(float outputVolume = 1.0f, std::unique_ptr<PcmOutput> output = {},
                                     Clock *clock = nullptr, QObject *parent = nullptr);
    ~PCMStreamingAudioPlayer() override;

    // Returns once playback has begun. Throws AudioStreamError: the failure
    // before playback, or `cancelled` when stop() or another start() came first.
    QCoro::Task<> start(const QUrl &url);
    void pause();
    bool resume();
    void stop();
    // Ends the stream as a failure would: a waiting start() throws `reason`.
    void abandon(const AudioStreamError &reason) { fail(reason); }

    bool isPlaying() const { return m_isPlaying; }
    bool isPaused() const { return m_isPaused; }
    bool isDownloadFinished() const { return m_isDownloadFinished; }
    double progress() const { return m_progress; }
    double duration() const { return m_duration; }
    qint64 leadingTrimmedByteCount() const { return m_leadingTrimmedByteCount; }
    qint64 pendingByteCount() const { return m_pendingPCMData.size(); }

    std::function<void()> onPlaybackFinished;
    // Failures after start() returned.
    std::function<void(const AudioStreamError &)> onFailure;

    struct StartupResult {
        QUuid streamID;
        std::optional<AudioStreamError> error;
    };

Q_SIGNALS:
    void startupResolved(const quorril::PCMStreamingAudioPlayer::StartupResult &result);

private:
    void receive(const QByteArray &data, const QUuid &streamID);
    void completeDownload(std::optional<AudioStreamError> error, const QUuid &streamID);
    void startPlayback();
    void trimLeadingSilence();
    void schedulePendingData(bool flushAll);
    // Holds the download while a minute is buffered ahead, lets it go on below half that.
    void regulateDownload();
    void startProgressTimer();
    void progressTick();
    void updateProgress();
    void finishPlayback();
    void fail(const AudioStreamError &error);
    void dropDownloader();
    void resolveStartup(std::optional<AudioStreamError> error);

    std::unique_ptr<PcmOutput> m_output;
    float m_outputVolume;
    std::unique_ptr<PCMStreamDownloader> m_downloader;
    QUuid m_streamID;
    bool m_startupWaiting = false;
    QUuid m_startupStreamID;
    QByteArray m_pendingPCMData;
    qint64 m_receivedByteCount = 0;
    qint64 m_leadingTrimmedByteCount = 0;
    qint64 m_lastObservedSampleTime = 0;
    Clock &m_clock;
    ClockTimer *m_progressTimer;
    DroppedOutputGrace m_outputGrace;
    bool m_hasStartedPlayback = false;
    bool m_isDownloadFinished = false;
    bool m_hasReportedCompletion = false;
    bool m_isPlaying = false;
    bool m_isPaused = false;
    double m_progress = 0;
    double m_duration = 0;
};

} // namespace quorril
