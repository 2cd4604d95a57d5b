/*
 * Implements the playback fake: scheduled bytes queue up, and render() drains two bytes per frame
 * while a frame clock advances, readable only after play() since the last reset.
 */
#include "FakePcmOutput.h"

namespace hushwend::test {

bool FakePcmOutput::start()
{
    ++startCount;
    if (failStart)
        return false;
    m_running = true;
    return true;
}

void FakePcmOutput::stop()
{
    m_running = false;
    // Stopping also empties the queue and zeroes the clock.
    reset();
}

void FakePcmOutput::schedule(const QByteArray &pcm)
{
    scheduledChunks << pcm;
    m_queue += pcm;
}

void FakePcmOutput::play()
{
    m_playing = true;
    m_everPlayed = true;
}

void FakePcmOutput::reset()
{
    m_queue.clear();
    m_playing = false;
    m_everPlayed = false;
    m_clock = 0;
}

std::optional<qint64> FakePcmOutput::sampleTime() const
{
    if (!m_running || !m_everPlayed)
        return std::nullopt;
    return m_clock;
}

void FakePcmOutput::render(qint64 frames)
{
    if (!m_running || !m_playing)
        return;
    // With 100 frames and 50 queued bytes, 50 bytes render and the clock still moves 100.
    const qsizetype bytes = std::min<qsizetype>(frames * 2, m_queue.size());
    rendered += m_queue.left(bytes);
    m_queue.remove(0, bytes);
    m_clock += frames;
}

} // namespace hushwend::test
