#pragma once

#include <QByteArray>
#include <QIODevice>

#include <deque>
#include <mutex>

namespace quorril {

// The queue the sound server pulls from: scheduled samples while playing, silence
// otherwise. Counts the frames handed out while playing (silence included).
class PcmQueueDevice final : public QIODevice {
    Q_OBJECT
public:
    using QIODevice::QIODevice;

    void append(const QByteArray &pcm);
    void setPlaying(bool playing);
    bool playing() const;
    // Empties the queue and the frame count; stops playing.
    void clear();
    qint64 queuedBytes() const;
    qint64 framesHandedOut() const;
    // Takes back the last `bytes` handed out, which the server held unplayed
    // when its stream was closed: their samples play again, their frames no
    // longer count.
    void takeBack(qint64 bytes);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 1 << 20; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // One read by the server: samples from the queue, then silence.
    struct HandOut {
        qint64 samples = 0;
        qint64 silence = 0;
        bool counted = false;
    };

    mutable std::mutex m_lock;
    QByteArray m_pending;
    qsizetype m_readOffset = 0;
    bool m_playing = false;
    qint64 m_frames = 0;
    std::deque<HandOut> m_recent; // newest last, covering more than the server holds
    qint64 m_recentBytes = 0;
};

} // namespace quorril
