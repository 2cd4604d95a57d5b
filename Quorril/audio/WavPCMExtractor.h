#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace quorril {

// Finds the samples inside a WAV file by walking its chunks.
namespace WavPCMExtractor {
// The body of the "data" chunk; none when the file is not a WAV file it can read.
std::optional<QByteArray> pcmData(const QByteArray &file);

struct Format {
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
};
// The values of the "fmt " chunk, when there is a readable one.
std::optional<Format> format(const QByteArray &file);
} // namespace WavPCMExtractor

} // namespace quorril
