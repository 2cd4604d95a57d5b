/*
 * Holds the samples waiting for the sound server and serves its reads under one mutex, so the
 * owner's calls and the server's reads can interleave. Each read is filled from the queue while
 * playing and padded with silence. Every read is logged in m_recent, so takeBack() can return the
 * newest bytes. Frames count only for reads made while playing. Played bytes stay in m_pending,
 * behind m_readOffset, until a large share of the buffer has been consumed.
 */
#include "PcmQueueDevice.h"

#include <algorithm>
#include <cstring>

namespace quorril {

namespace {
// Played samples kept for takeBack(): well beyond the ~300 ms a server holds.
constexpr qint64 keptPlayedBytes = 256 * 1024;
} // namespace

void PcmQueueDevice::append(const QByteArray &pcm)
{
    std::lock_guard guard(m_lock);
    m_pending += pcm;
}

void PcmQueueDevice::setPlaying(bool playing)
{
    std::lock_guard guard(m_lock);
    m_playing = playing;
}

bool PcmQueueDevice::playing() const
{
    std::lock_guard guard(m_lock);
    return m_playing;
}

void PcmQueueDevice::clear()
{
    std::lock_guard guard(m_lock);
    m_pending.clear();
    m_readOffset = 0;
    m_frames = 0;
    m_playing = false;
    m_recent.clear();
    m_recentBytes = 0;
}

qint64 PcmQueueDevice::queuedBytes() const
{
    std::lock_guard guard(m_lock);
    return m_pending.size() - m_readOffset;
}

qint64 PcmQueueDevice::framesHandedOut() const
{
    std::lock_guard guard(m_lock);
    return m_frames;
}

void PcmQueueDevice::takeBack(qint64 bytes)
{
    std::lock_guard guard(m_lock);
    // Newest first; within one read the silence came after the samples.
    while (bytes > 0 && !m_recent.empty()) {
        HandOut &last = m_recent.back();
        // Silence is taken back before samples because it ended the read. For example, taking back
        // 500 bytes of a read of 300 sample bytes and 400 silence removes all 400 silence bytes
        // and 100 sample bytes.
        const qint64 silence = std::min(bytes, last.silence);
        const qint64 samples = std::min(bytes - silence, last.samples);
        // Only reads made while playing added frames, so only those subtract; each frame is 2
        // bytes.
        if (last.counted)
            m_frames -= (silence + samples) / 2;
        // Moving the offset back makes the returned samples play again; it is clamped so it never
        // goes below the start of m_pending.
        m_readOffset -= std::min<qint64>(samples, m_readOffset);
        last.silence -= silence;
        last.samples -= samples;
        m_recentBytes -= silence + samples;
        bytes -= silence + samples;
        if (last.silence == 0 && last.samples == 0)
            m_recent.pop_back();
    }
}

qint64 PcmQueueDevice::readData(char *data, qint64 maxSize)
{
    std::lock_guard guard(m_lock);
    // Only whole 16-bit samples are handed out, so a maxSize of 7 gives 6.
    const qint64 size = maxSize & ~qint64(1);
    qint64 copied = 0;
    if (m_playing) {
        copied = std::min<qint64>(size, m_pending.size() - m_readOffset) & ~qint64(1);
        std::memcpy(data, m_pending.constData() + m_readOffset, size_t(copied));
        m_readOffset += copied;
        // Drop what has been played once it is a good share of the buffer,
        // keeping the latest for takeBack().
        if (m_readOffset > (1 << 20) + keptPlayedBytes && m_readOffset * 2 > m_pending.size()) {
            const qsizetype drop = m_readOffset - keptPlayedBytes;
            m_pending.remove(0, drop);
            m_readOffset -= drop;
        }
        // The whole read counts, silence included, so the clock keeps moving when the queue runs
        // dry.
        m_frames += size / 2;
    }
    // Whatever the queue did not fill, which is all of it when not playing, is zeroed as silence.
    std::memset(data + copied, 0, size_t(size - copied));
    m_recent.push_back({copied, size - copied, m_playing});
    m_recentBytes += size;
    // Old entries are dropped while the remaining ones still cover more than keptPlayedBytes, so
    // takeBack() can always reach that far back; the newest entry is never dropped.
    while (m_recent.size() > 1 && m_recentBytes - m_recent.front().samples - m_recent.front().silence > keptPlayedBytes) {
        m_recentBytes -= m_recent.front().samples + m_recent.front().silence;
        m_recent.pop_front();
    }
    // The full even size is always reported, so the server never sees an end of data.
    return size;
}

} // namespace quorril
