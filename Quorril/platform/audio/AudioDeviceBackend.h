#pragma once

#include <QString>
#include <QtPlugin>

#include <functional>
#include <memory>

class QIODevice;

namespace quorril {

// An open stream on the sound server: the default output pulling samples
// from a device of ours, or the default input pushing them into one.
class AudioStream {
public:
    virtual ~AudioStream() = default;
    // Stopped by itself (the server went away) or never started. There is no
    // pausing a stream: owners close and reopen streams instead.
    virtual bool isStopped() const = 0;
    // Output: bytes pulled from our device and not yet heard.
    virtual qint64 heldBytes() const = 0;
    // Closes the stream at once; an output returns what it held unheard at
    // that moment, with nothing played between the count and the close.
    virtual qint64 close() = 0;
    virtual void setVolume(float volume) = 0;
};

// What PcmOutput and PcmInput need of the sound server. A plugin implements
// it on libpulse and is loaded when the first stream opens, so a run that
// plays and records nothing never loads PulseAudio.
class AudioDeviceBackend {
public:
    virtual ~AudioDeviceBackend() = default;
    // The default output at `sampleRate`, 16-bit mono, pulling from `source`;
    // null with `error` set when there is none or it does not open.
    virtual std::unique_ptr<AudioStream> openOutput(int sampleRate, float volume, QIODevice *source,
                                                    QString *error) = 0;
    // The default input at `sampleRate`, 16-bit mono, writing into `sink`.
    // `failed` is called from the event loop, never from inside the server's
    // own notification, when the stream stops by itself.
    virtual std::unique_ptr<AudioStream> openInput(int sampleRate, QIODevice *sink, std::function<void()> failed,
                                                   QString *error) = 0;

    // The plugin's backend, loaded on the first call (main thread); null, with
    // the reason in the log, when the plugin cannot be loaded.
    static AudioDeviceBackend *shared();
};

} // namespace quorril

#define QuorrilAudioDeviceBackend_iid "com.hushwend.AudioDeviceBackend/1"
Q_DECLARE_INTERFACE(quorril::AudioDeviceBackend, QuorrilAudioDeviceBackend_iid)
