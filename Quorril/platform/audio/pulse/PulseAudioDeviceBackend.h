#pragma once

#include "platform/audio/AudioDeviceBackend.h"

#include <QObject>

namespace quorril {

// AudioDeviceBackend on the default devices: libpulse streams of our own,
// both ways.
class PulseAudioDeviceBackend final : public QObject, public AudioDeviceBackend {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QuorrilAudioDeviceBackend_iid)
    Q_INTERFACES(quorril::AudioDeviceBackend)

public:
    std::unique_ptr<AudioStream> openOutput(int sampleRate, float volume, QIODevice *source, QString *error) override;
    std::unique_ptr<AudioStream> openInput(int sampleRate, QIODevice *sink, std::function<void()> failed,
                                           QString *error) override;
};

} // namespace quorril
