/*
 * Opens libpulse output and input streams at the requested rate on the default devices, handing
 * the source or sink and the `failed` callback straight to the stream classes. When a stream does
 * not open, the call logs a warning with the stream's message and returns null.
 */
#include "PulseAudioDeviceBackend.h"

#include "PulseInputStream.h"
#include "PulseOutputStream.h"

#include "platform/PlatformLog.h"

namespace quorril {

std::unique_ptr<AudioStream> PulseAudioDeviceBackend::openOutput(int sampleRate, float volume, QIODevice *source,
                                                                 QString *error)
{
    // `error` is read below whenever the stream did not open, so callers must always pass a valid
    // pointer.
    auto stream = PulseOutputStream::open(sampleRate, volume, source, error);
    if (!stream)
        qCWarning(lcPlatform).noquote() << "audio output did not open:" << *error;
    return stream;
}

std::unique_ptr<AudioStream> PulseAudioDeviceBackend::openInput(int sampleRate, QIODevice *sink,
                                                                std::function<void()> failed, QString *error)
{
    auto stream = PulseInputStream::open(sampleRate, sink, std::move(failed), error);
    if (!stream)
        qCWarning(lcPlatform).noquote() << "audio input did not open:" << *error;
    return stream;
}

} // namespace quorril
