/*
 * Turns a sentence into Opus packets. speak first runs espeak-ng through synthesize, which reads
 * the WAV output, keeps its samples and resamples them to kSampleRate; encode then cuts the PCM
 * into kFrameSamples frames. When espeak-ng is missing or fails, speak falls back to a sine tone
 * whose length grows with the sentence.
 */
#include "SpeechSynthesizer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <opus/opus.h>

#include <cmath>
#include <memory>

namespace hushwend::local {

namespace {

// The PCM of a 16-bit mono WAV file and its sample rate; espeak-ng writes the
// data chunk's size as "unknown" when it streams, so the rest of the file counts.
QByteArray wavSamples(const QByteArray &wav, int *sampleRate)
{
    // A valid file holds at least a 44-byte header; chunks are walked from byte 12, after the RIFF
    // size and the WAVE tag.
    if (wav.size() < 44 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return {};
    qsizetype offset = 12;
    while (offset + 8 <= wav.size()) {
        const QByteArray id = wav.mid(offset, 4);
        const quint32 size = qFromLittleEndian<quint32>(wav.constData() + offset + 4);
        // The sample rate sits 12 bytes into the fmt chunk (after its 8-byte header, the format
        // and the channel count). If no fmt chunk is found, the rate stays 0 and resampling passes
        // the samples through.
        if (id == "fmt " && offset + 16 <= wav.size()) {
            *sampleRate = int(qFromLittleEndian<quint32>(wav.constData() + offset + 12));
        } else if (id == "data") {
            const qsizetype start = offset + 8;
            // The length is clipped to the bytes actually present, which covers the streamed size,
            // and rounded down to an even count so only whole 16-bit samples remain.
            return wav.mid(start, std::min<qsizetype>(size, wav.size() - start) & ~qsizetype(1));
        }
        // RIFF pads odd-sized chunks with one byte, so the next chunk starts after it.
        offset += 8 + size + (size & 1);
    }
    return {};
}

QByteArray resampleTo24k(const QByteArray &pcm, int rate)
{
    // A rate of 0 or less (no fmt chunk) leaves the samples as they are.
    if (rate == SpeechSynthesizer::kSampleRate || rate <= 0)
        return pcm;
    const auto *in = reinterpret_cast<const qint16 *>(pcm.constData());
    const qsizetype inCount = pcm.size() / 2;
    // Linear interpolation: 22050 input samples at 22050 Hz become 22050 * 24000 / 22050 = 24000
    // output samples.
    const qsizetype outCount = inCount * SpeechSynthesizer::kSampleRate / rate;
    QByteArray out(outCount * 2, Qt::Uninitialized);
    auto *samples = reinterpret_cast<qint16 *>(out.data());
    for (qsizetype i = 0; i < outCount; ++i) {
        const double position = double(i) * rate / SpeechSynthesizer::kSampleRate;
        const qsizetype j = qsizetype(position);
        const double fraction = position - double(j);
        // Indexes past the end are clamped to the last sample; an empty input gives outCount 0, so
        // the loop never reads it.
        const double a = in[std::min(j, inCount - 1)];
        const double b = in[std::min(j + 1, inCount - 1)];
        samples[i] = qint16(std::lround(a + (b - a) * fraction));
    }
    return out;
}

bool containsChinese(const QString &text)
{
    for (const QChar c : text) {
        // Any character in the CJK Unified Ideographs block selects the Mandarin voice.
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    }
    return false;
}

} // namespace

QByteArray SpeechSynthesizer::synthesize(const QString &sentence)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    if (program.isEmpty())
        return {};
    QProcess process;
    // The text goes in on standard input, so nothing in it can act as an option.
    process.start(program, {QStringLiteral("--stdout"), QStringLiteral("--stdin"), QStringLiteral("-s"),
                            QStringLiteral("150"), QStringLiteral("-v"),
                            containsChinese(sentence) ? QStringLiteral("cmn") : QStringLiteral("en")});
    // If the program does not start within 3 seconds, or does not finish within 15 seconds with
    // exit code 0, the result is empty and speak uses the tone instead.
    if (!process.waitForStarted(3000))
        return {};
    process.write(sentence.toUtf8());
    process.closeWriteChannel();
    if (!process.waitForFinished(15000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        return {};
    }
    int rate = 0;
    return resampleTo24k(wavSamples(process.readAllStandardOutput(), &rate), rate);
}

QList<QByteArray> SpeechSynthesizer::encode(const QByteArray &pcm)
{
    int error = 0;
    std::unique_ptr<OpusEncoder, void (*)(OpusEncoder *)> encoder(
        opus_encoder_create(kSampleRate, 1, OPUS_APPLICATION_VOIP, &error), opus_encoder_destroy);
    if (!encoder || error != OPUS_OK)
        return {};
    QList<QByteArray> packets;
    QByteArray frame(kFrameSamples * 2, '\0');
    unsigned char output[4000];
    // The final partial frame is zero-filled, because the frame is cleared before each copy.
    for (qsizetype offset = 0; offset < pcm.size(); offset += frame.size()) {
        frame.fill('\0');
        memcpy(frame.data(), pcm.constData() + offset, size_t(std::min(frame.size(), pcm.size() - offset)));
        const int length = opus_encode(encoder.get(), reinterpret_cast<const opus_int16 *>(frame.constData()),
                                       kFrameSamples, output, int(sizeof output));
        // Frames the encoder rejects are dropped, so there may be fewer packets than frames.
        if (length > 0)
            packets.append(QByteArray(reinterpret_cast<const char *>(output), length));
    }
    return packets;
}

QList<QByteArray> SpeechSynthesizer::tone(int durationMs, double frequency)
{
    const int count = kSampleRate * durationMs / 1000;
    QByteArray pcm(count * 2, Qt::Uninitialized);
    auto *samples = reinterpret_cast<qint16 *>(pcm.data());
    // The fade lasts at most kSampleRate / 50 samples (20 ms), or a quarter of the tone if that is
    // shorter; the peak amplitude is 6000.
    const int fade = std::min(count / 4, kSampleRate / 50);
    for (int i = 0; i < count; ++i) {
        double envelope = 1.0;
        if (fade > 0)
            envelope = std::min({1.0, double(i) / fade, double(count - 1 - i) / fade});
        samples[i] = qint16(6000.0 * envelope * std::sin(2.0 * M_PI * frequency * i / kSampleRate));
    }
    return encode(pcm);
}

QList<QByteArray> SpeechSynthesizer::speak(const QString &sentence)
{
    const QByteArray voice = synthesize(sentence);
    if (!voice.isEmpty())
        return encode(voice);
    // Sixty milliseconds per character, clamped to 300–3000 ms: a 10-character sentence gives a
    // 600 ms tone, and one of 60 characters gives 3000 ms.
    return tone(std::clamp(int(sentence.size()) * 60, 300, 3000));
}

} // namespace hushwend::local
