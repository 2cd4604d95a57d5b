#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace hushwend::local {

// Makes the chat service's speech: 24 kHz mono Opus packets of 20 ms. Speaks
// with espeak-ng when it is installed, else plays a soft tone per sentence.
class SpeechSynthesizer {
public:
    static constexpr int kSampleRate = 24000;
    static constexpr int kFrameSamples = 480; // 20 ms

    // Opus packets for one sentence.
    static QList<QByteArray> speak(const QString &sentence);
    // Opus packets of a tone, for tests and as the fallback voice.
    static QList<QByteArray> tone(int durationMs, double frequency = 220.0);
    // 16-bit mono PCM at 24 kHz cut into 20 ms frames and encoded.
    static QList<QByteArray> encode(const QByteArray &pcm);
    // espeak-ng's voice as 24 kHz PCM; empty when espeak-ng is missing or fails.
    static QByteArray synthesize(const QString &sentence);
};

} // namespace hushwend::local
