#pragma once

#include <QByteArray>

#include <cstdint>

namespace quorril {

// Writes the canonical 44-byte WAV header in front of raw PCM.
namespace WavEncoder {
// Values must fit their header fields (PCM of at most 4,294,967,259 bytes,
// 16-bit channel count and bit depth); returns empty bytes when they do not.
// The 44-byte header alone for `pcmByteCount` bytes of PCM.
QByteArray header(qint64 pcmByteCount, uint32_t sampleRate, uint32_t channels, uint32_t bitsPerSample);
QByteArray encode(const QByteArray &pcmData, uint32_t sampleRate, uint32_t channels, uint32_t bitsPerSample);
} // namespace WavEncoder

} // namespace quorril
