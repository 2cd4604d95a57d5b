/*
 * Reads WAV contents from a whole file in memory. chunk() checks the RIFF/WAVE tags and walks the
 * chunk list from offset 12. pcmData() takes the body of the data chunk, and format() decodes
 * three fields of the fmt chunk.
 */
#include "WavPCMExtractor.h"

#include <QtEndian>

namespace quorril::WavPCMExtractor {

namespace {
uint32_t littleEndianUInt32(const QByteArray &data, qsizetype offset)
{
    return qFromLittleEndian<uint32_t>(data.constData() + offset);
}

// The body of the first chunk named `id`, walking from offset 12.
std::optional<QByteArray> chunk(const QByteArray &file, const char *id)
{
    // Files under 44 bytes, the canonical header size, are rejected before any walking.
    if (file.size() < 44)
        return std::nullopt;
    if (file.first(4) != "RIFF" || file.mid(8, 4) != "WAVE")
        return std::nullopt;
    qint64 p = 12;
    const qint64 size = file.size();
    while (true) {
        if (size < p + 8)
            return std::nullopt;
        // The unsigned 32-bit length is held in qint64, so bodyStart + length cannot overflow. A
        // chunk running past the end rejects the file.
        const qint64 length = littleEndianUInt32(file, p + 4);
        const qint64 bodyStart = p + 8;
        if (size < bodyStart + length)
            return std::nullopt;
        if (file.mid(p, 4) == id)
            return file.mid(bodyStart, length);
        // Odd-length chunks carry a pad byte: a length of 5 moves the next chunk to bodyStart + 6.
        p = bodyStart + length + (length % 2);
    }
}
} // namespace

std::optional<QByteArray> pcmData(const QByteArray &file)
{
    return chunk(file, "data");
}

std::optional<Format> format(const QByteArray &file)
{
    const auto body = chunk(file, "fmt ");
    if (!body || body->size() < 16)
        return std::nullopt;
    Format f;
    // Reads channels, sample rate and bits per sample at offsets 2, 4 and 14 of the fmt body. The
    // format tag at offset 0 is not read.
    f.channels = qFromLittleEndian<uint16_t>(body->constData() + 2);
    f.sampleRate = qFromLittleEndian<uint32_t>(body->constData() + 4);
    f.bitsPerSample = qFromLittleEndian<uint16_t>(body->constData() + 14);
    return f;
}

} // namespace quorril::WavPCMExtractor
