#pragma once

#include "PcmOutput.h"

#include <QIODevice>
#include <QPointer>

#include <memory>

namespace quorril {

class AudioStream;
class PcmQueueDevice;

// PcmOutput on the sound server's default output, opened through
// AudioDeviceBackend in pull mode. The server's own buffer is short (about
// 300 ms), so the queue lives here and the output pulls from
// it, getting silence when the queue is empty or stopped. Pausing closes the
// stream and takes back what the server held unplayed; playing opens it again.
class ServerPcmOutput final : public PcmOutput {
    Q_OBJECT
public:
    explicit ServerPcmOutput(int sampleRate = 24000, QObject *parent = nullptr);
    ~ServerPcmOutput() override;

    int sampleRate() const override { return m_sampleRate; }
    bool start() override;
    void stop() override;
    bool isRunning() const override;
    QString errorString() const override { return m_error; }
    void schedule(const QByteArray &pcm) override;
    void play() override;
    void pause() override;
    void reset() override;
    bool isPlaying() const override;
    qint64 queuedBytes() const override;
    std::optional<qint64> sampleTime() const override;
    void setVolume(float volume) override;

private:
    bool openSink();
    void closeSink();
    void closeForPause();

    int m_sampleRate;
    float m_volume = 1.0f;
    QString m_error;
    std::unique_ptr<AudioStream> m_stream;
    std::unique_ptr<PcmQueueDevice> m_queue;
    bool m_closedForPause = false;
};

} // namespace quorril
