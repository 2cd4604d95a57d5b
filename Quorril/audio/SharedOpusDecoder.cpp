/*
 * Pools decoders from the Opus shim for many streams at once. decode() checks the packet size,
 * takes the mutex and binds a decoder to the stream on first use. It then writes mono 16-bit
 * samples into a fixed buffer. finishStream() unbinds the decoder and returns it to the pool after
 * a reset. decoderFor() keeps the one rule that links them: it must run with m_lock held.
 */
#include "SharedOpusDecoder.h"

#include "OpusShim.h"

#include <array>

namespace quorril {

namespace {
QString errorText(int32_t code)
{
    // A null message from the shim becomes a fixed English text.
    const char *text = vantelle_opus_error_string(code);
    return text ? QString::fromUtf8(text) : QStringLiteral("Unknown Opus error");
}
} // namespace

SharedOpusDecoder &SharedOpusDecoder::shared()
{
    // The pointer is never deleted, so the destructor only runs for instances built separately,
    // such as in tests.
    static auto *instance = new SharedOpusDecoder; // lives until the process ends
    return *instance;
}

SharedOpusDecoder::~SharedOpusDecoder()
{
    for (VantelleOpusDecoder *decoder : std::as_const(m_activeDecoders))
        vantelle_opus_decoder_destroy(decoder);
    for (VantelleOpusDecoder *decoder : std::as_const(m_availableDecoders))
        vantelle_opus_decoder_destroy(decoder);
}

// Caller holds m_lock. It reuses the stream's bound decoder, else the last one returned to the
// pool, else creates one. A creation failure throws before anything is bound.
VantelleOpusDecoder *SharedOpusDecoder::decoderFor(const QUuid &streamID)
{
    if (VantelleOpusDecoder *bound = m_activeDecoders.value(streamID))
        return bound;
    VantelleOpusDecoder *decoder = nullptr;
    if (!m_availableDecoders.isEmpty()) {
        decoder = m_availableDecoders.takeLast();
    } else {
        int32_t status = 0;
        decoder = vantelle_opus_decoder_create(sampleRate, channels, &status);
        if (!decoder)
            throw OpusDecodingError::decoderCreationFailed(status, errorText(status));
    }
    m_activeDecoders.insert(streamID, decoder);
    return decoder;
}

QByteArray SharedOpusDecoder::decode(QByteArrayView packet, const QUuid &streamID)
{
    // The limit equals the int32_t maximum, so the cast passed to the decoder cannot truncate. The
    // check runs before the lock is taken.
    if (packet.size() > maxPacketBytes)
        throw OpusDecodingError::packetTooLarge();

    std::lock_guard guard(m_lock);
    VantelleOpusDecoder *decoder = decoderFor(streamID);
    // 2880 samples at 24000 Hz is 120 ms of mono audio.
    std::array<int16_t, maxSamplesPerPacket> samples {};
    const int32_t result = vantelle_opus_decode(decoder, reinterpret_cast<const unsigned char *>(packet.data()),
                                                int32_t(packet.size()), samples.data(), maxSamplesPerPacket, 0);
    if (result < 0)
        throw OpusDecodingError::decodingFailed(result, errorText(result));
    // result is the count of samples decoded; at two bytes each, 960 samples give 1920 bytes.
    return QByteArray(reinterpret_cast<const char *>(samples.data()), qsizetype(result) * 2);
}

void SharedOpusDecoder::finishStream(const QUuid &streamID)
{
    std::lock_guard guard(m_lock);
    // take() unbinds, so finishing an unknown or already finished stream does nothing.
    VantelleOpusDecoder *decoder = m_activeDecoders.take(streamID);
    if (!decoder)
        return;
    // A decoder whose reset fails is destroyed instead of being reused by a later stream.
    if (vantelle_opus_decoder_reset(decoder) != 0)
        vantelle_opus_decoder_destroy(decoder);
    else
        m_availableDecoders.append(decoder);
}

int SharedOpusDecoder::activeDecoderCount() const
{
    std::lock_guard guard(m_lock);
    return int(m_activeDecoders.size());
}

int SharedOpusDecoder::availableDecoderCount() const
{
    std::lock_guard guard(m_lock);
    return int(m_availableDecoders.size());
}

const void *SharedOpusDecoder::decoderIdentity(const QUuid &streamID) const
{
    std::lock_guard guard(m_lock);
    // Null when the stream has no bound decoder.
    return m_activeDecoders.value(streamID);
}

} // namespace quorril
