#include "PcmQueueDevice.h"

#include <cstring>

namespace quorril {

void PcmQueueDevice::append(const QByteArray &pcm)
{
    std::lock_guard guard(m_lock);
    if (m_readOffset > 0 && m_readOffset == m_pending.size()) {
        m_pending.clear();
        m_readOffset = 0;
    }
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

qint64 PcmQueueDevice::readData(char *data, qint64 maxSize)
{
    std::lock_guard guard(m_lock);
    const qint64 size = maxSize & ~qint64(1);
    qint64 copied = 0;
    if (m_playing) {
        copied = std::min<qint64>(size, m_pending.size() - m_readOffset) & ~qint64(1);
        std::memcpy(data, m_pending.constData() + m_readOffset, size_t(copied));
        m_readOffset += copied;
        // Drop what has been played once it is a good share of the buffer.
        if (m_readOffset > (1 << 20) && m_readOffset * 2 > m_pending.size()) {
            m_pending.remove(0, m_readOffset);
            m_readOffset = 0;
        }
        m_frames += size / 2;
    }
    std::memset(data + copied, 0, size_t(size - copied));
    return size;
}

} // namespace quorril
