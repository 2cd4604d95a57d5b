/*
 * Encodes mono 16-bit little-endian PCM as one complete MP3 through the loaded LAME functions. It
 * checks every size against LAME's int arguments and sets up a mono encoder whose output rate
 * equals the input rate. It then encodes the whole buffer in one call and appends what flushing
 * the encoder returns.
 */
#include "MP3Encoder.h"

#include "platform/ondemand/LibLame.h"

#include <QtEndian>

#include <limits>
#include <memory>
#include <vector>

namespace quorril::MP3Encoder {

qint64 outputBufferSize(qint64 samples)
{
    // 1.25 bytes per sample plus 7200: 24000 samples need 37200 bytes. The 7200 floor also covers
    // a negative count.
    return std::max<qint64>(qint64(1.25 * double(samples)) + 7200, 7200);
}

std::optional<QByteArray> encodeMonoPCM(const QByteArray &pcm, qint64 sampleRate, qint64 bitrate)
{
    constexpr qint64 int32Max = std::numeric_limits<int32_t>::max();
    // An odd byte count cannot hold whole 16-bit samples.
    if (pcm.isEmpty() || pcm.size() % 2 != 0)
        return std::nullopt;
    const qint64 samples = pcm.size() / 2;
    const qint64 bufferSize = outputBufferSize(samples);
    // Every value handed to LAME as an int must fit into int32.
    if (sampleRate <= 0 || sampleRate > int32Max || bitrate <= 0 || bitrate > int32Max || samples > int32Max
        || bufferSize > int32Max)
        return std::nullopt;

    const LibLame *liblame = LibLame::functions();
    if (!liblame)
        return std::nullopt;
    // lame_close runs on every return once lame_init returned an encoder; a null result calls no
    // deleter.
    const std::unique_ptr<lame_global_flags, decltype(LibLame::lame_close)> encoder(liblame->lame_init(),
                                                                                   liblame->lame_close);
    lame_global_flags *lame = encoder.get();
    if (!lame)
        return std::nullopt;
    if (liblame->lame_set_in_samplerate(lame, int(sampleRate)) < 0
        || liblame->lame_set_out_samplerate(lame, int(sampleRate)) < 0 || liblame->lame_set_num_channels(lame, 1) < 0
        || liblame->lame_set_mode(lame, MONO) < 0 || liblame->lame_set_brate(lame, int(bitrate)) < 0
        || liblame->lame_init_params(lame) < 0)
        return std::nullopt;

    std::vector<short> input(static_cast<size_t>(samples));
    for (qint64 i = 0; i < samples; ++i)
        input[size_t(i)] = qFromLittleEndian<qint16>(pcm.constData() + 2 * i);

    QByteArray mp3(bufferSize, '\0');
    // The same buffer is passed for left and right.
    const int written = liblame->lame_encode_buffer(lame, input.data(), input.data(), int(samples),
                                                    reinterpret_cast<unsigned char *>(mp3.data()), int(bufferSize));
    if (written < 0)
        return std::nullopt;
    mp3.truncate(written);

    QByteArray tail(7200, '\0');
    const int flushed = liblame->lame_encode_flush(lame, reinterpret_cast<unsigned char *>(tail.data()),
                                                   int(tail.size()));
    if (flushed < 0)
        return std::nullopt;
    // The flushed frames, appended after the encoded ones, complete the stream.
    mp3.append(tail.constData(), flushed);
    return mp3;
}

} // namespace quorril::MP3Encoder
