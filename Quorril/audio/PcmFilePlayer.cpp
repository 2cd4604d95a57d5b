/*
 * Loads a whole WAV file into memory and plays its 16-bit mono samples through a borrowed
 * PcmOutput, using the output's sample clock as the position. m_base is the time in seconds where
 * the current schedule began, and currentTime() adds the frames the output has played since then.
 * Seeking and stopping reset the output and clear m_scheduled, so the next play() schedules again
 * from m_base.
 */
#include "PcmFilePlayer.h"

#include "WavPCMExtractor.h"
#include "platform/audio/PcmOutput.h"

#include <QFile>

namespace quorril {

bool PcmFilePlayer::open(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const auto format = WavPCMExtractor::format(bytes);
    const auto pcm = WavPCMExtractor::pcmData(bytes);
    if (!format || !pcm || format->channels != 1 || format->bitsPerSample != 16
        || int(format->sampleRate) != m_output.sampleRate())
        return false;
    // Drops a trailing odd byte so the buffer holds whole 16-bit samples: 1001 bytes become 1000.
    m_pcm = pcm->left(pcm->size() & ~qsizetype(1));
    m_base = 0;
    m_scheduled = false;
    return true;
}

double PcmFilePlayer::duration() const
{
    // Two bytes per mono frame: 48000 bytes at 24000 Hz give 1.0 s.
    return double(m_pcm.size()) / (2.0 * m_output.sampleRate());
}

double PcmFilePlayer::currentTime() const
{
    // Frames count from the last reset(); before anything is scheduled, or when the output reports
    // no time, this adds nothing.
    const qint64 frames = m_scheduled ? m_output.sampleTime().value_or(0) : 0;
    return std::min(duration(), m_base + double(frames) / m_output.sampleRate());
}

bool PcmFilePlayer::play()
{
    if (!m_output.isRunning() && !m_output.start())
        return false;
    if (!m_scheduled) {
        // Converts m_base to a byte offset of whole frames. For example, 1.5 s at 24000 Hz is
        // 36000 frames, or 72000 bytes. The offset is clamped to the size, so a base at the end
        // schedules empty data.
        const qsizetype from = std::min<qsizetype>(m_pcm.size(), qsizetype(m_base * m_output.sampleRate()) * 2);
        // Reset comes before scheduling so the output's frame count starts at zero for the new
        // base.
        m_output.reset();
        m_output.schedule(m_pcm.mid(from));
        m_scheduled = true;
    }
    m_output.play();
    // Reports whether the output really runs, not just that play() was asked for.
    m_playing = m_output.isRunning();
    return m_playing;
}

void PcmFilePlayer::pause()
{
    m_output.pause();
    m_playing = false;
}

void PcmFilePlayer::stop()
{
    m_output.reset();
    m_playing = false;
    m_scheduled = false;
    m_base = 0;
}

void PcmFilePlayer::setCurrentTime(double seconds)
{
    const bool wasPlaying = m_playing;
    m_base = std::clamp(seconds, 0.0, duration());
    m_output.reset();
    m_scheduled = false;
    m_playing = false;
    // A seek while paused leaves nothing scheduled, and the next play() starts from the new base.
    if (wasPlaying)
        play();
}

bool PcmFilePlayer::isPlaying() const
{
    // Turns false once the clamped current time reaches the end, even before pause() or stop() is
    // called.
    return m_playing && currentTime() < duration();
}

} // namespace quorril
