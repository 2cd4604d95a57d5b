/*
 * Builds the 44-byte PCM WAV header from little-endian fields. encode() puts that header in front
 * of the samples, or returns empty when header() rejects the values.
 */
#include "WavEncoder.h"

#include <QtEndian>

namespace quorril::WavEncoder {

namespace {
void appendUInt32(QByteArray &out, uint32_t value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}
void appendUInt16(QByteArray &out, uint16_t value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}
} // namespace

QByteArray encode(const QByteArray &pcmData, uint32_t sampleRate, uint32_t channels, uint32_t bitsPerSample)
{
    QByteArray out = header(pcmData.size(), sampleRate, channels, bitsPerSample);
    // A rejected header yields empty output, never bare PCM.
    if (!out.isEmpty())
        out.append(pcmData);
    return out;
}

QByteArray header(qint64 pcmByteCount, uint32_t sampleRate, uint32_t channels, uint32_t bitsPerSample)
{
    // Computed in 64 bits so oversized products are caught before narrowing. For example, 16000 Hz
    // mono 16-bit gives a byte rate of 32000 and a block align of 2.
    const uint64_t byteRate = uint64_t(sampleRate) * channels * bitsPerSample / 8;
    const uint64_t blockAlign = uint64_t(channels) * bitsPerSample / 8;
    // 4294967259 + 36 = 4294967295, the largest RIFF size a 32-bit field holds.
    if (pcmByteCount < 0 || uint64_t(pcmByteCount) > 4294967259ull || channels > 0xFFFF || bitsPerSample > 0xFFFF
        || byteRate > 0xFFFFFFFFull || blockAlign > 0xFFFF)
        return {};
    QByteArray out;
    out.append("RIFF", 4);
    appendUInt32(out, uint32_t(pcmByteCount + 36));
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    appendUInt32(out, 16);
    // Chunk size 16 and format tag 1 mark a plain PCM fmt chunk.
    appendUInt16(out, 1);
    appendUInt16(out, uint16_t(channels));
    appendUInt32(out, sampleRate);
    appendUInt32(out, uint32_t(byteRate));
    appendUInt16(out, uint16_t(blockAlign));
    appendUInt16(out, uint16_t(bitsPerSample));
    out.append("data", 4);
    appendUInt32(out, uint32_t(pcmByteCount));
    return out;
}

} // namespace quorril::WavEncoder
