#pragma once

#include <QByteArray>

namespace quorril {

namespace PCMLeadingSilencePolicy {
// Bytes of near-silence (no sample louder than 32) before the first sound of
// 16-bit little-endian PCM, looking at most 15 seconds in; always even.
qsizetype leadingSilentByteCount(const QByteArray &data, int bytesPerSecond);
} // namespace PCMLeadingSilencePolicy

} // namespace quorril
