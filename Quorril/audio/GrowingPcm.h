#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <vector>

namespace quorril {

// PCM that grows at its end while a player reads it. Copies share the bytes:
// handing the buffer to a player copies nothing, and appending to the copy
// that holds the most bytes never copies what is already there, so a long
// reply is held once, not once by its owner and again by the player.
// Appending to a copy that is shorter than another gives it bytes of its own.
// The bytes lie in blocks of a fixed size, so that growing never moves them
// either (one growing buffer of an hour of speech would be copied as it grows).
// Each block is mapped on its own, outside the heap: blocks that live for an
// hour, taken from the heap between the many small buffers a fast reply
// passes through, would keep the heap from ever giving those back.
// One thread only.
class GrowingPcm {
public:
    static constexpr qsizetype blockBytes = 1 << 20;

    GrowingPcm() = default;
    // A buffer of its own holding `bytes`.
    static GrowingPcm copyOf(QByteArrayView bytes);

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    // A copy of `length` bytes from `from`, cut to what this copy holds.
    QByteArray mid(qsizetype from, qsizetype length) const;
    QByteArray toByteArray() const { return mid(0, m_size); }
    // Whether two copies share their bytes.
    bool sharesBytesWith(const GrowingPcm &other) const { return m_blocks && m_blocks == other.m_blocks; }

    void append(QByteArrayView chunk);

    bool operator==(const GrowingPcm &other) const
    {
        return m_size == other.m_size && (sharesBytesWith(other) || toByteArray() == other.toByteArray());
    }

private:
    // Copies of a block share its bytes; `size` of them are written.
    struct Block {
        std::shared_ptr<char> bytes;
        qsizetype size = 0;
    };
    using Blocks = std::vector<Block>;
    static Block newBlock();
    qsizetype heldByBlocks() const;

    std::shared_ptr<Blocks> m_blocks;
    qsizetype m_size = 0;
};

} // namespace quorril
