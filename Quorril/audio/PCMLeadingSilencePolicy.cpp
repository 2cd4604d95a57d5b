/*
 * Measures near-silent bytes at the start of 16-bit PCM by reading two bytes per sample.
 */
#include "PCMLeadingSilencePolicy.h"

#include <QtEndian>

#include <cstdlib>

namespace quorril::PCMLeadingSilencePolicy {

qsizetype leadingSilentByteCount(const QByteArray &data, int bytesPerSecond)
{
    const qsizetype usable = data.size() & ~qsizetype(1);
    const qsizetype limit = qsizetype(double(bytesPerSecond) * 15.0);
    const qsizetype span = std::min(usable, limit);
    if (span < 1)
        return 0;
    for (qsizetype i = 0; i < span; i += 2) {
        const int sample = qFromLittleEndian<qint16>(data.constData() + i);
        if (std::abs(sample) > 32)
            return i;
    }
    // All examined samples were quiet; the count is rounded up to even. For example, a span of 5
    // gives 6.
    return (span + 1) & ~qsizetype(1);
}

} // namespace quorril::PCMLeadingSilencePolicy
