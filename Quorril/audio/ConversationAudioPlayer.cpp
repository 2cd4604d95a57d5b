/*
 * Plays one message's speech, either from a shared in-memory PCM buffer through the PcmOutput, or
 * from a stored file through a PcmFilePlayer. Each published value is set through publish(), which
 * sends aboutToChange before the assignment and stateChanged after it. Memory playback keeps at
 * most scheduleAheadBytes queued on the output and tops the queue up on each 100 ms progress tick.
 * It takes progress from how far the output's sample time advanced. The toggle and seek calls
 * either pause or resume the loaded message, or stop and load a new one. When the output stops by
 * itself during playback, the tick reopens it and stops the player once DroppedOutputGrace is
 * over.
 */
#include "ConversationAudioPlayer.h"

#include "foundation/Clock.h"
#include "platform/audio/PcmOutput.h"
#include "platform/audio/ServerPcmOutput.h"

using namespace std::chrono_literals;

namespace quorril {

ConversationAudioPlayer::ConversationAudioPlayer(std::unique_ptr<PcmOutput> output, Clock *clock, QObject *parent)
    : QObject(parent),
      m_output(output ? std::move(output) : std::make_unique<ServerPcmOutput>(24000)),
      m_clock(clock ? *clock : Clock::system()),
      m_progressTimer(m_clock.createTimer(this))
{
    connect(m_progressTimer, &ClockTimer::timeout, this, &ConversationAudioPlayer::updateProgress);
}

ConversationAudioPlayer::~ConversationAudioPlayer() = default;

QMetaObject::Connection ConversationAudioPlayer::onMeditationStateChanges(QObject *context,
                                                                          std::function<void()> handler)
{
    return connect(this, &ConversationAudioPlayer::aboutToChange, context, std::move(handler));
}

void ConversationAudioPlayer::startMemory(const QUuid &messageID, const GrowingPcm &pcm, bool isFinal)
{
    // Whatever was loaded is stopped and cleared first, so scheduling starts again at byte 0.
    stop();
    if (pcm.isEmpty())
        return;
    publish(m_messageID, messageID);
    // Seconds from bytes: 96000 bytes give 2.0 s.
    publish(m_duration, double(pcm.size()) / bytesPerSecond);
    m_isFinalData = isFinal;
    m_memory = pcm;
    // Queues up to scheduleAheadBytes before the output starts and plays.
    scheduleAhead();
    // An output that does not start leaves nothing loaded.
    if (!m_output->start()) {
        stop();
        return;
    }
    m_output->play();
    publish(m_isPlaying, true);
    startProgressTimer();
}

void ConversationAudioPlayer::loadMore(const GrowingPcm &pcm, bool isFinal)
{
    publish(m_duration, double(pcm.size()) / bytesPerSecond);
    m_isFinalData = isFinal;
    m_memory = pcm;
    scheduleAhead();
}

void ConversationAudioPlayer::scheduleAhead()
{
    // A file player feeds the output itself.
    if (m_filePlayer)
        return;
    const qint64 room = scheduleAheadBytes - m_output->queuedBytes();
    // Only whole samples; a trailing odd byte waits for the next append.
    const qint64 n = std::min(room, m_memory.size() - m_scheduledByteCount) & ~qint64(1);
    // Less than one whole sample is left to add.
    if (n < 2)
        return;
    m_output->schedule(m_memory.mid(m_scheduledByteCount, n));
    m_scheduledByteCount += n;
}

bool ConversationAudioPlayer::isLoaded(const QUuid &messageID) const
{
    // A null loaded ID never matches, not even a null argument.
    return !m_messageID.isNull() && messageID == m_messageID;
}

bool ConversationAudioPlayer::pauseOrResumeLoaded(const QUuid &messageID)
{
    if (!isLoaded(messageID))
        return false;
    // Neither playing nor paused (stopped or played to the end) returns false, so the caller
    // starts it again.
    if (m_isPlaying)
        pause();
    else if (m_isPaused)
        resume();
    else
        return false;
    return true;
}

void ConversationAudioPlayer::toggleMemory(const QUuid &messageID, const GrowingPcm &pcmData, bool isFinal)
{
    if (!pauseOrResumeLoaded(messageID))
        startMemory(messageID, pcmData, isFinal);
}

void ConversationAudioPlayer::appendMemory(const QUuid &messageID, const GrowingPcm &pcmData, bool isFinal)
{
    // Appends for another message, or while that message plays from a file, are ignored.
    if (isLoaded(messageID) && !m_filePlayer)
        loadMore(pcmData, isFinal);
}

void ConversationAudioPlayer::seekMemory(const QUuid &messageID, const GrowingPcm &pcmData, bool isFinal,
                                         double seconds)
{
    if (pcmData.isEmpty())
        return;
    // A message that is not loaded, or is loaded as a file, is loaded paused at the seek point.
    if (!isLoaded(messageID) || m_filePlayer) {
        stop();
        publish(m_messageID, messageID);
        publish(m_isPaused, true);
    }
    m_memory = pcmData;
    publish(m_duration, double(m_memory.size()) / bytesPerSecond);
    m_isFinalData = isFinal;
    const bool wasPlaying = m_isPlaying;
    // Queued sound is discarded and the sample-time baseline starts again at 0.
    m_output->reset();
    m_lastObservedSampleTime = 0;
    publish(m_progress, std::min(m_duration, std::max(seconds, 0.0)));
    // Clamped to [0, duration], then rounded down to an even byte so scheduling starts on a
    // sample. 3.3 s gives byte 158400; 0.00003 s gives 1.44, which becomes byte 0.
    const qint64 byte = qint64(m_progress * bytesPerSecond) & ~qint64(1);
    m_scheduledByteCount = std::min<qint64>(m_memory.size() & ~qint64(1), byte);
    scheduleAhead();
    // A playing message keeps playing from the new position; otherwise it stays paused there.
    if (wasPlaying) {
        m_output->play();
    } else {
        publish(m_isPlaying, false);
        publish(m_isPaused, true);
    }
}

bool ConversationAudioPlayer::openFile(const QUrl &url)
{
    auto player = std::make_unique<PcmFilePlayer>(*m_output);
    // Only local files are opened. m_filePlayer changes only when open succeeds.
    if (!url.isLocalFile() || !player->open(url.toLocalFile()))
        return false;
    m_filePlayer = std::move(player);
    return true;
}

void ConversationAudioPlayer::toggleFile(const QUuid &messageID, const QUrl &url)
{
    if (pauseOrResumeLoaded(messageID))
        return;
    stop();
    if (!openFile(url)) {
        stop();
        return;
    }
    publish(m_messageID, messageID);
    publish(m_duration, m_filePlayer->duration());
    // Playing reflects whether the file player actually started.
    publish(m_isPlaying, m_filePlayer->play());
    publish(m_isPaused, false);
    startProgressTimer();
}

void ConversationAudioPlayer::seekFile(const QUuid &messageID, const QUrl &url, double seconds)
{
    if (!isLoaded(messageID) || !m_filePlayer) {
        stop();
        if (!openFile(url))
            return;
        publish(m_messageID, messageID);
        publish(m_duration, m_filePlayer->duration());
        publish(m_isPaused, true);
    }
    // -2 s seeks to 0, and a time past the end seeks to the duration.
    const double position = std::min(m_filePlayer->duration(), std::max(seconds, 0.0));
    m_filePlayer->setCurrentTime(position);
    publish(m_progress, position);
}

void ConversationAudioPlayer::pause()
{
    if (m_filePlayer) {
        m_filePlayer->pause();
        publish(m_progress, m_filePlayer->currentTime());
    } else {
        // Progress is brought up to date before the output pauses.
        updateMemoryProgress();
        m_output->pause();
    }
    publish(m_isPlaying, false);
    publish(m_isPaused, true);
}

void ConversationAudioPlayer::resume()
{
    if (m_filePlayer) {
        publish(m_isPlaying, m_filePlayer->play());
    } else {
        // An output that is not running, for instance one dropped while paused, is started again;
        // if that fails, playback stops.
        if (!m_output->isRunning() && !m_output->start()) {
            stop();
            return;
        }
        scheduleAhead();
        m_output->play();
        // play() may leave the output stopped; playback then stops instead of being reported as
        // playing.
        if (!m_output->isRunning()) {
            stop();
            return;
        }
        publish(m_isPlaying, true);
    }
    publish(m_isPaused, false);
    startProgressTimer();
}

void ConversationAudioPlayer::pauseIfPlaying()
{
    if (m_isPlaying)
        pause();
}

void ConversationAudioPlayer::stop()
{
    m_progressTimer->stop();
    if (m_filePlayer) {
        m_filePlayer->stop();
        m_filePlayer.reset();
    }
    m_output->reset();
    m_output->stop();
    publish(m_messageID, QUuid());
    publish(m_isPlaying, false);
    publish(m_isPaused, false);
    publish(m_progress, 0.0);
    publish(m_duration, 0.0);
    m_memory = {};
    m_lastObservedSampleTime = 0;
    m_scheduledByteCount = 0;
    m_isFinalData = false;
}

void ConversationAudioPlayer::startProgressTimer()
{
    // Each start clears the grace, so an earlier drop does not count against this playback.
    m_outputGrace.reset();
    m_progressTimer->start(100ms);
}

void ConversationAudioPlayer::updateMemoryProgress()
{
    const std::optional<qint64> sampleTime = m_output->sampleTime();
    if (!sampleTime)
        return;
    const qint64 s = *sampleTime;
    // If the sample time goes backwards, only the baseline moves. Otherwise progress grows by the
    // difference, capped at the duration: at 24000 Hz, going from 48000 to 50400 adds 0.1 s.
    if (s >= m_lastObservedSampleTime)
        publish(m_progress,
                std::min(m_progress + double(s - m_lastObservedSampleTime) / m_output->sampleRate(), m_duration));
    m_lastObservedSampleTime = s;
}

bool ConversationAudioPlayer::reopenDroppedOutput()
{
    if (m_filePlayer)
        return m_filePlayer->play();
    return m_output->startAndPlay();
}

void ConversationAudioPlayer::updateProgress()
{
    // Playing, yet the output stopped by itself: the sound server dropped the
    // stream (it went away or restarted). It opens again as resuming does, on
    // the server that is there now; while none takes it, it is tried again on
    // the next ticks, and the player stops once the grace is over.
    if (m_isPlaying && !m_output->isRunning() && !reopenDroppedOutput()) {
        // The grace counts from the first failed reopen; until it is over the tick only returns,
        // and the player keeps reporting playing.
        if (m_outputGrace.isOverAt(m_clock.now()))
            stop();
        return;
    }
    m_outputGrace.reset();
    if (m_filePlayer) {
        publish(m_progress, m_filePlayer->currentTime());
        // A file is done once it has stopped within 50 ms of its end: with a duration of 10.0,
        // progress must reach 9.95.
        if (!m_filePlayer->isPlaying() && m_progress >= std::max(m_duration - 0.05, 0.0))
            finishPlayback();
        return;
    }
    updateMemoryProgress();
    // Memory playback finishes only on final data; otherwise the tick tops up the queue as
    // progress moves.
    if (m_isFinalData && m_progress >= std::max(m_duration - 0.05, 0.0))
        finishPlayback();
    else
        scheduleAhead();
}

void ConversationAudioPlayer::finishPlayback()
{
    m_progressTimer->stop();
    if (m_filePlayer) {
        m_filePlayer->stop();
        m_filePlayer.reset();
    }
    // Nothing runs once the speech has played: the device closes, and
    // playing again opens it.
    m_output->stop();
    publish(m_isPlaying, false);
    publish(m_isPaused, false);
    // messageID and the loaded buffer stay, so the message is still loaded and shows its full
    // duration played.
    publish(m_progress, m_duration);
    m_scheduledByteCount = 0;
}

} // namespace quorril
