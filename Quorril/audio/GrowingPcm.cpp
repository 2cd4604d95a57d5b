#include "GrowingPcm.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace quorril {

namespace {

// One block given back is kept for the next: its pages are in memory
// already, where a fresh block faults each page in again as the next reply
// fills it, and every reply starts a buffer. At most one block is kept.
std::atomic<char *> spareBlock{nullptr};

void releaseBlock(char *bytes)
{
    char *none = nullptr;
    if (!spareBlock.compare_exchange_strong(none, bytes))
        munmap(bytes, size_t(GrowingPcm::blockBytes));
}

} // namespace

GrowingPcm::Block GrowingPcm::newBlock()
{
    char *bytes = spareBlock.exchange(nullptr);
    if (!bytes) {
        void *pages = mmap(nullptr, size_t(blockBytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
        bytes = static_cast<char *>(pages);
    }
    return {std::shared_ptr<char>(bytes, releaseBlock), 0};
}

GrowingPcm GrowingPcm::copyOf(QByteArrayView bytes)
{
    GrowingPcm pcm;
    pcm.append(bytes);
    return pcm;
}

qsizetype GrowingPcm::heldByBlocks() const
{
    return m_blocks && !m_blocks->empty() ? qsizetype(m_blocks->size() - 1) * blockBytes + m_blocks->back().size
                                          : 0;
}

QByteArray GrowingPcm::mid(qsizetype from, qsizetype length) const
{
    from = std::clamp<qsizetype>(from, 0, m_size);
    length = std::clamp<qsizetype>(length, 0, m_size - from);
    QByteArray out;
    out.reserve(length);
    while (length > 0) {
        const Block &block = (*m_blocks)[size_t(from / blockBytes)];
        const qsizetype offset = from % blockBytes;
        const qsizetype n = std::min(length, block.size - offset);
        out.append(block.bytes.get() + offset, n);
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
        // Whole blocks stay shared; a partly written last one is copied.
        auto own = std::make_shared<Blocks>(m_blocks->begin(),
                                            m_blocks->begin() + (m_size + blockBytes - 1) / blockBytes);
        const qsizetype inLast = m_size % blockBytes;
        if (inLast != 0) {
            Block copy = newBlock();
            std::memcpy(copy.bytes.get(), own->back().bytes.get(), size_t(inLast));
            copy.size = inLast;
            own->back() = std::move(copy);
        }
        m_blocks = std::move(own);
    }
    while (!chunk.isEmpty()) {
        if (m_blocks->empty() || m_blocks->back().size == blockBytes)
            m_blocks->push_back(newBlock());
        Block &last = m_blocks->back();
        const qsizetype n = std::min(chunk.size(), blockBytes - last.size);
        std::memcpy(last.bytes.get() + last.size, chunk.data(), size_t(n));
        last.size += n;
        chunk = chunk.sliced(n);
        m_size += n;
    }
}

} // namespace quorril
