/*
 * Plays streamed PCM through a PcmOutput; without one, a ServerPcmOutput at 24000 Hz is made.
 * start() launches a PCMStreamDownloader whose callbacks feed receive and completeDownload, each
 * tagged with the stream ID so that events from a stopped or replaced download are ignored. Bytes
 * collect in m_pendingPCMData until startThresholdBytes arrive; leading silence is then trimmed,
 * the output starts and startupResolved lets the start() coroutine return. A 100 ms timer advances
 * progress from the output's sample time, regulates the download and finishes playback at the
 * duration. stop and fail tear down the downloader, timer and output.
 */
#include "PCMStreamingAudioPlayer.h"

#include "AudioLog.h"
#include "PCMLeadingSilencePolicy.h"
#include "foundation/Clock.h"
#include "foundation/SignalWait.h"
#include "platform/audio/ServerPcmOutput.h"

using namespace std::chrono_literals;

namespace quorril {

PCMStreamingAudioPlayer::PCMStreamingAudioPlayer(float outputVolume, std::unique_ptr<PcmOutput> output, Clock *clock,
                                                 QObject *parent)
    : QObject(parent),
      m_output(output ? std::move(output) : std::make_unique<ServerPcmOutput>(24000)),
      m_outputVolume(outputVolume),
      m_streamID(QUuid::createUuid()),
      m_clock(clock ? *clock : Clock::system()),
      m_progressTimer(m_clock.createTimer(this))
{
    connect(m_progressTimer, &ClockTimer::timeout, this, &PCMStreamingAudioPlayer::progressTick);
    m_output->setVolume(outputVolume);
}

PCMStreamingAudioPlayer::~PCMStreamingAudioPlayer()
{
    // Cleared first, so no owner callback runs while the object is destroyed.
    onPlaybackFinished = nullptr;
    onFailure = nullptr;
    stop();
}

QCoro::Task<> PCMStreamingAudioPlayer::start(const QUrl &url)
{
    // Stopping resolves any earlier start() wait as cancelled and gives a new stream ID, so the
    // old download's callbacks no longer match.
    stop();
    m_streamID = QUuid::createUuid();
    const QUuid streamID = m_streamID;
    m_output->setVolume(m_outputVolume);
    m_startupWaiting = true;
    m_startupStreamID = streamID;

    QPointer<PCMStreamingAudioPlayer> self(this);
    m_downloader = std::make_unique<PCMStreamDownloader>(
        url,
        [self, streamID](qint64 expectedLength) {
            // This is a first estimate from the announced length; completeDownload replaces it
            // with what actually arrived.
            if (self && self->m_streamID == streamID)
                self->m_duration = double(expectedLength) / double(bytesPerSecond);
        },
        [self, streamID](const QByteArray &data) {
            if (self)
                self->receive(data, streamID);
        },
        [self, streamID](std::optional<AudioStreamError> error) {
            if (self)
                self->completeDownload(std::move(error), streamID);
        });
    m_downloader->start();

    while (true) {
        const std::optional<StartupResult> result =
            co_await nextEmission<StartupResult>(this, &PCMStreamingAudioPlayer::startupResolved);
        // An empty result is treated as cancellation.
        if (!result)
            throw AudioStreamError(AudioStreamError::Kind::cancelled);
        // Skips resolutions that belong to a different stream's start.
        if (result->streamID != streamID)
            continue;
        if (result->error)
            throw *result->error;
        co_return;
    }
}

void PCMStreamingAudioPlayer::resolveStartup(std::optional<AudioStreamError> error)
{
    // Each start resolves once; a later success or failure finds the flag already cleared.
    if (!m_startupWaiting)
        return;
    m_startupWaiting = false;
    Q_EMIT startupResolved(StartupResult{m_startupStreamID, std::move(error)});
}

void PCMStreamingAudioPlayer::receive(const QByteArray &data, const QUuid &streamID)
{
    if (streamID != m_streamID || data.isEmpty())
        return;
    m_pendingPCMData.append(data);
    m_receivedByteCount += data.size();
    // Before playback, bytes only collect; after it, they are scheduled in whole granules.
    if (m_hasStartedPlayback)
        schedulePendingData(false);
    else if (m_receivedByteCount >= startThresholdBytes)
        startPlayback();
    regulateDownload();
}

void PCMStreamingAudioPlayer::regulateDownload()
{
    if (!m_downloader)
        return;
    // Data ahead counts both the bytes not yet scheduled and those queued in the output. The hold
    // starts at bufferAheadBytes and ends only below half of it, so the download does not toggle
    // on every piece.
    const qint64 ahead = m_pendingPCMData.size() + m_output->queuedBytes();
    if (!m_downloader->isHeld() && ahead >= bufferAheadBytes)
        m_downloader->setHeld(true);
    else if (m_downloader->isHeld() && ahead < bufferAheadBytes / 2)
        m_downloader->setHeld(false);
}

void PCMStreamingAudioPlayer::completeDownload(std::optional<AudioStreamError> error, const QUuid &streamID)
{
    if (streamID != m_streamID)
        return;
    // Dropped later: this call comes from inside the downloader.
    if (m_downloader)
        m_downloader.release()->deleteLater();
    if (error) {
        fail(*error);
        return;
    }
    m_isDownloadFinished = true;
    // The final duration counts received bytes minus the trimmed silence. For example, 100,000
    // received with 4,000 trimmed leaves 96,000 bytes.
    m_duration = double(std::max<qint64>(m_receivedByteCount - m_leadingTrimmedByteCount, 0)) / bytesPerSecond;
    // If the download ends below the start threshold, whatever arrived is played; a download of
    // nothing fails.
    if (m_hasStartedPlayback)
        schedulePendingData(true);
    else if (m_receivedByteCount >= 1)
        startPlayback();
    else
        fail(AudioStreamError::Kind::emptyResponse);
}

void PCMStreamingAudioPlayer::startPlayback()
{
    if (m_hasStartedPlayback)
        return;
    // Trimming can remove everything if the audio is all near-silence; fewer than 2 bytes means no
    // sample is left.
    trimLeadingSilence();
    if (m_pendingPCMData.size() < 2) {
        fail(AudioStreamError::Kind::emptyResponse);
        return;
    }
    // The data is scheduled before the output starts, so it has something to play at once.
    schedulePendingData(true);
    if (!m_output->start()) {
        fail(AudioStreamError(AudioStreamError::Kind::outputFailed, m_output->errorString()));
        return;
    }
    m_output->play();
    m_hasStartedPlayback = true;
    m_isPlaying = true;
    m_isPaused = false;
    startProgressTimer();
    resolveStartup(std::nullopt);
}

void PCMStreamingAudioPlayer::trimLeadingSilence()
{
    const qsizetype n = PCMLeadingSilencePolicy::leadingSilentByteCount(m_pendingPCMData, int(bytesPerSecond));
    if (n <= 0)
        return;
    m_pendingPCMData.remove(0, n);
    // m_duration may already count the silence from the announced length, so it is reduced by the
    // trimmed time.
    m_leadingTrimmedByteCount = n;
    m_duration = std::max(m_duration - double(n) / bytesPerSecond, 0.0);
}

void PCMStreamingAudioPlayer::schedulePendingData(bool flushAll)
{
    // The count is kept even so a sample is never split. Without flushing, it is rounded down to
    // whole granules: 2.5 granules pending schedules 2 and leaves half a granule waiting.
    qsizetype n = m_pendingPCMData.size() & ~qsizetype(1);
    if (!flushAll)
        n -= n % scheduleGranuleBytes;
    if (n == 0)
        return;
    m_output->schedule(m_pendingPCMData.left(n));
    m_pendingPCMData.remove(0, n);
}

void PCMStreamingAudioPlayer::startProgressTimer()
{
    m_outputGrace.reset();
    m_progressTimer->start(100ms);
}

void PCMStreamingAudioPlayer::progressTick()
{
    // Playing, yet the output stopped by itself: the sound server dropped the
    // stream. It opens again as resuming does; while none takes it, it is
    // tried again on the next ticks, and the playback fails once the grace
    // is over.
    if (m_isPlaying && !m_output->isRunning() && !m_output->startAndPlay()) {
        if (m_outputGrace.isOverAt(m_clock.now()))
            fail(AudioStreamError(AudioStreamError::Kind::outputFailed, m_output->errorString()));
        return;
    }
    // The output is running, so the grace period starts over for any later drop.
    m_outputGrace.reset();
    updateProgress();
}

void PCMStreamingAudioPlayer::updateProgress()
{
    const std::optional<qint64> sampleTime = m_output->sampleTime();
    if (!sampleTime)
        return;
    const qint64 s = *sampleTime;
    // Progress grows only as the sample time moves forward and never passes m_duration. If the
    // sample time goes backwards, only the baseline moves.
    if (s >= m_lastObservedSampleTime)
        m_progress = std::min(m_progress + double(s - m_lastObservedSampleTime) / m_output->sampleRate(), m_duration);
    m_lastObservedSampleTime = s;
    // A 50 ms tolerance lets playback finish even if the last samples are not counted.
    if (m_isDownloadFinished && m_duration > 0 && m_progress >= m_duration - 0.05)
        finishPlayback();
    else
        regulateDownload();
}

void PCMStreamingAudioPlayer::finishPlayback()
{
    if (m_hasReportedCompletion)
        return;
    m_hasReportedCompletion = true;
    m_progressTimer->stop();
    m_output->reset();
    m_output->stop();
    m_isPlaying = false;
    m_isPaused = false;
    m_progress = m_duration;
    if (onPlaybackFinished)
        onPlaybackFinished();
}

void PCMStreamingAudioPlayer::pause()
{
    if (!m_isPlaying)
        return;
    // Updating first records the latest position, and may reach the end and finish playback.
    updateProgress();
    if (!m_isPlaying)
        return; // that update reached the end
    m_output->pause();
    m_progressTimer->stop();
    m_isPlaying = false;
    m_isPaused = true;
}

bool PCMStreamingAudioPlayer::resume()
{
    if (!m_hasStartedPlayback)
        return false;
    // Resuming at the end is refused; there is nothing left to play.
    if (m_isDownloadFinished && m_duration > 0 && m_progress >= m_duration - 0.05)
        return false;
    if (!m_output->isRunning() && !m_output->start()) {
        fail(AudioStreamError(AudioStreamError::Kind::outputFailed, m_output->errorString()));
        return false;
    }
    m_output->play();
    // A play call that leaves the output stopped is reported as an output failure.
    if (!m_output->isRunning()) {
        fail(AudioStreamError(AudioStreamError::Kind::outputFailed, m_output->errorString()));
        return false;
    }
    m_isPlaying = true;
    m_isPaused = false;
    startProgressTimer();
    return true;
}

void PCMStreamingAudioPlayer::dropDownloader()
{
    if (m_downloader) {
        m_downloader->cancel();
        m_downloader.release()->deleteLater();
    }
}

void PCMStreamingAudioPlayer::stop()
{
    // A fresh ID makes callbacks still on their way from the old download miss the check in
    // receive and completeDownload.
    m_streamID = QUuid::createUuid();
    dropDownloader();
    resolveStartup(AudioStreamError(AudioStreamError::Kind::cancelled));
    m_progressTimer->stop();
    m_output->reset();
    m_output->stop();
    m_pendingPCMData.clear();
    m_receivedByteCount = 0;
    m_leadingTrimmedByteCount = 0;
    m_lastObservedSampleTime = 0;
    m_hasStartedPlayback = false;
    m_isDownloadFinished = false;
    m_hasReportedCompletion = false;
    m_isPlaying = false;
    m_isPaused = false;
    m_progress = 0;
    m_duration = 0;
}

void PCMStreamingAudioPlayer::fail(const AudioStreamError &error)
{
    // Cancellation is expected and is not logged.
    if (error.kind() != AudioStreamError::Kind::cancelled)
        qCWarning(lcAudio).noquote() << "streamed speech failed:" << error.logText();
    dropDownloader();
    m_progressTimer->stop();
    m_output->reset();
    m_output->stop();
    m_isPlaying = false;
    m_isPaused = false;
    // While start() is waiting, the error is thrown from it; otherwise it goes to onFailure.
    if (m_startupWaiting)
        resolveStartup(error);
    else if (onFailure)
        onFailure(error);
}

} // namespace quorril
