/*
 * Builds a square wave of 16-bit little-endian mono samples, flipping sign every sample, and feeds
 * it as capture.
 */
#include "FakePcmInput.h"

#include <QtEndian>

namespace hushwend::test {

void FakePcmInput::feedSeconds(double seconds, qint16 value)
{
    // Fractional samples are dropped.
    const qsizetype samples = qsizetype(seconds * sampleRate);
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(i % 2 ? value : qint16(-value), pcm.data() + 2 * i);
    feed(pcm);
}

} // namespace hushwend::test
