#pragma once

#include "OpusPacketDecoding.h"

#include <QHash>
#include <QList>

#include <mutex>

struct VantelleOpusDecoder;

namespace quorril {

// The process-wide pool of Opus decoders, keyed by stream. A decoder stays
// bound to its stream from the first packet until finishStream(), then is
// reset and reused (last returned, first reused). One lock serialises every
// decoder use, so no libopus state is ever touched by two threads at once.
class SharedOpusDecoder final : public OpusPacketDecoding {
public:
    static constexpr int32_t sampleRate = 24000;
    static constexpr int32_t channels = 1;
    static constexpr int32_t maxSamplesPerPacket = 2880;
    static constexpr qsizetype maxPacketBytes = 2147483647;

    SharedOpusDecoder() = default;
    ~SharedOpusDecoder() override;
    SharedOpusDecoder(const SharedOpusDecoder &) = delete;
    SharedOpusDecoder &operator=(const SharedOpusDecoder &) = delete;

    static SharedOpusDecoder &shared();

    QByteArray decode(QByteArrayView packet, const QUuid &streamID) override;
    void finishStream(const QUuid &streamID) override;

    // For diagnostics and tests.
    int activeDecoderCount() const;
    int availableDecoderCount() const;
    // The decoder bound to a stream (an opaque identity), or null.
    const void *decoderIdentity(const QUuid &streamID) const;

private:
    VantelleOpusDecoder *decoderFor(const QUuid &streamID);

    mutable std::mutex m_lock;
    QHash<QUuid, VantelleOpusDecoder *> m_activeDecoders;
    QList<VantelleOpusDecoder *> m_availableDecoders;
};

} // namespace quorril
