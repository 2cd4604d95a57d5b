#include "GrowingPcm.h"

#include <algorithm>

namespace quorril {

GrowingPcm GrowingPcm::copyOf(QByteArrayView bytes)
{
    GrowingPcm pcm;
    pcm.append(bytes);
    return pcm;
}

qsizetype GrowingPcm::heldByBlocks() const
{
    return m_blocks && !m_blocks->empty() ? qsizetype(m_blocks->size() - 1) * blockBytes + m_blocks->back().size()
                                          : 0;
}

QByteArray GrowingPcm::mid(qsizetype from, qsizetype length) const
{
    from = std::clamp<qsizetype>(from, 0, m_size);
    length = std::clamp<qsizetype>(length, 0, m_size - from);
    QByteArray out;
    out.reserve(length);
    while (length > 0) {
        const QByteArray &block = (*m_blocks)[size_t(from / blockBytes)];
        const qsizetype offset = from % blockBytes;
        const qsizetype n = std::min(length, block.size() - offset);
        out.append(block.constData() + offset, n);
        from += n;
        length -= n;
    }
    return out;
}

void GrowingPcm::append(QByteArrayView chunk)
{
    if (chunk.isEmpty())
        return;
    if (!m_blocks) {
        m_blocks = std::make_shared<Blocks>();
    } else if (heldByBlocks() != m_size) {
        // Another copy has grown past this one: its bytes are not ours to follow.
        // Whole blocks stay shared; the last one is copied when it is written.
        auto own = std::make_shared<Blocks>(m_blocks->begin(),
                                            m_blocks->begin() + (m_size + blockBytes - 1) / blockBytes);
        if (!own->empty())
            own->back().truncate(m_size - qsizetype(own->size() - 1) * blockBytes);
        m_blocks = std::move(own);
    }
    while (!chunk.isEmpty()) {
        if (m_blocks->empty() || m_blocks->back().size() == blockBytes) {
            m_blocks->emplace_back();
            m_blocks->back().reserve(blockBytes);
        }
        QByteArray &last = m_blocks->back();
        const qsizetype n = std::min(chunk.size(), blockBytes - last.size());
        last.append(chunk.first(n));
        chunk = chunk.sliced(n);
        m_size += n;
    }
}

} // namespace quorril
