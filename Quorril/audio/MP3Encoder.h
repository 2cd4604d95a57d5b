#pragma once

#include "VoiceInputRecorderError.h"

#include <QByteArray>

#include <optional>

namespace quorril {

// Encodes mono signed 16-bit little-endian PCM as MP3 with LAME.
namespace MP3Encoder {
// The MP3, or none (the recorder's encodingFailed) when the PCM is empty or
// odd, a value does not fit LAME's arguments, or LAME fails at any step.
std::optional<QByteArray> encodeMonoPCM(const QByteArray &pcm, qint64 sampleRate, qint64 bitrate);
// The output buffer that one encode call needs for `samples` samples.
qint64 outputBufferSize(qint64 samples);
} // namespace MP3Encoder

} // namespace quorril
