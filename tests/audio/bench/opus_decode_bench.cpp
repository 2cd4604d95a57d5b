// Decodes a minute of 24 kHz mono speech-like Opus through the decoder pool on
// one thread and prints how many times faster than real time that ran.
// Usage: opus_decode_bench [rounds]

#include "audio/SharedOpusDecoder.h"

#include <QByteArray>
#include <QList>
#include <QUuid>

#include <opus.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char **argv)
{
    // Defaults to 5 rounds. A non-numeric or non-positive argument becomes 0 through atoi and is
    // then raised to 1, so at least one round always runs.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // 480 samples at 24 kHz make 20 ms packets, so 60 s of audio is 60 * 24000 / 480 = 3000
    // packets.
    constexpr int rate = 24000, frame = 480, seconds = 60;

    int error = 0;
    OpusEncoder *encoder = opus_encoder_create(rate, 1, OPUS_APPLICATION_VOIP, &error);
    if (!encoder) {
        std::fprintf(stderr, "opus_encoder_create failed: %s\n", opus_strerror(error));
        return 1;
    }
    opus_encoder_ctl(encoder, OPUS_SET_BITRATE(32000));
    // A voiced tone with moving pitch and syllable-like loudness, plus noise.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 300);
    QList<QByteArray> packets;
    for (int f = 0; f < seconds * rate / frame; ++f) {
        opus_int16 pcm[frame];
        for (int i = 0; i < frame; ++i) {
            const double t = double(f * frame + i) / rate;
            // The pitch swings between 100 and 180 Hz at 0.7 Hz, and the envelope rises and falls
            // between 0 and 1 three times a second.
            const double pitch = 140 + 40 * std::sin(2 * M_PI * 0.7 * t);
            const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 3.0 * t);
            double s = 0;
            // Eight harmonics at amplitude 1/h add up to a buzzy, voice-like source whose peak
            // stays below about 2.72.
            for (int h = 1; h <= 8; ++h)
                s += std::sin(2 * M_PI * pitch * h * t) / h;
            // Clamping keeps a loud peak plus noise inside the 16-bit range instead of letting it
            // wrap around.
            pcm[i] = opus_int16(std::clamp(6000 * envelope * s + noise(random), -32000.0, 32000.0));
        }
        // At 32 kbit/s a 20 ms packet averages 80 bytes, so 1500 bytes leaves ample room.
        unsigned char out[1500];
        const int length = opus_encode(encoder, pcm, frame, out, sizeof out);
        if (length < 0) {
            std::fprintf(stderr, "opus_encode failed: %s\n", opus_strerror(length));
            return 1;
        }
        packets << QByteArray(reinterpret_cast<const char *>(out), length);
    }
    opus_encoder_destroy(encoder);

    quorril::SharedOpusDecoder pool;
    double best = 0;
    qint64 samples = 0;
    for (int r = 0; r < rounds; ++r) {
        // Each round uses a fresh stream id and closes it with finishStream after timing, so each
        // round decodes a stream of its own.
        const QUuid stream = QUuid::createUuid();
        samples = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const QByteArray &packet : std::as_const(packets))
            samples += pool.decode(packet, stream).size() / 2;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        pool.finishStream(stream);
        // Seconds of audio divided by wall-clock seconds. For example, 60 s decoded in 0.2 s gives
        // 300x.
        const double factor = double(samples) / rate / elapsed;
        best = std::max(best, factor);
        std::printf("round %d: %.1f s of audio in %.3f s = %.0fx real time\n", r + 1, double(samples) / rate,
                    elapsed, factor);
    }
    std::printf("best: %.0fx real time (%d packets of 20 ms, 32 kbit/s, one thread)\n", best, int(packets.size()));
    return 0;
}
