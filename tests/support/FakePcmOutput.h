#pragma once

#include "platform/audio/PcmOutput.h"

namespace hushwend::test {

// A PcmOutput whose clock moves only when the test renders frames.
class FakePcmOutput final : public quorril::PcmOutput {
    Q_OBJECT
public:
    explicit FakePcmOutput(int sampleRate = 24000, QObject *parent = nullptr)
        : PcmOutput(parent), m_sampleRate(sampleRate) {}

    bool failStart = false;
    int startCount = 0;
    float volume = 1.0f;
    // Every non-silent byte rendered so far, in order.
    QByteArray rendered;
    QList<QByteArray> scheduledChunks;

    int sampleRate() const override { return m_sampleRate; }
    bool start() override;
    void stop() override;
    bool isRunning() const override { return m_running; }
    QString errorString() const override { return failStart ? QStringLiteral("no device") : QString(); }
    void schedule(const QByteArray &pcm) override;
    void play() override;
    void pause() override { m_playing = false; }
    void reset() override;
    bool isPlaying() const override { return m_playing; }
    qint64 queuedBytes() const override { return m_queue.size(); }
    std::optional<qint64> sampleTime() const override;
    void setVolume(float v) override { volume = v; }

    // Renders `frames` frames: from the queue while playing (silence when it
    // runs dry), nothing while paused or stopped.
    void render(qint64 frames);
    void renderSeconds(double seconds) { render(qint64(seconds * m_sampleRate)); }
    // As when the sound server goes away: the device stops, what it held stays queued.
    void stopByItself() { m_running = false; }

private:
    int m_sampleRate;
    bool m_running = false;
    bool m_playing = false;
    bool m_everPlayed = false;
    qint64 m_clock = 0;
    QByteArray m_queue;
};

} // namespace hushwend::test
