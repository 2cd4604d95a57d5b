#pragma once

#include "AudioStreamError.h"
#include "MediaLoadingRequest.h"
#include "PcmOutput.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

struct mpg123_handle_struct;

namespace quorril {

struct LibMpg123;

// Plays an MP3 that is still downloading: asks a resource loader for the
// bytes a piece at a time as the decoder needs them, decodes them with
// libmpg123 (mixed to mono) a few seconds ahead and plays them through a
// PcmOutput opened at the stream's rate. Main thread only.
class StreamingMediaPlayer final : public QObject {
    Q_OBJECT
public:
    enum class Status { unknown, readyToPlay, failed };
    // Bytes of the file asked for at a time.
    static constexpr qint64 pieceBytes = 64 * 1024;
    using OutputFactory = std::function<std::unique_ptr<PcmOutput>(int sampleRate)>;

    // Without a factory the player plays through the default audio device.
    explicit StreamingMediaPlayer(MediaResourceLoading &loader, OutputFactory outputFactory = {},
                                  QObject *parent = nullptr);
    ~StreamingMediaPlayer() override;

    void play();
    // Opens the output again after it stopped by itself, as play() does, but
    // leaves the player as it is when none opens; true when it plays.
    bool reopenOutput();
    void pause();
    // True while the output plays the track: from play() until pause(), the
    // end, or the output stopping by itself (the sound server went away).
    bool isPlaying() const { return m_wantsToPlay && !m_ended && m_output && m_output->isRunning(); }
    bool hasEnded() const { return m_ended; }
    // Seconds played.
    double currentTime() const;
    // Seconds of the whole track: estimated while downloading, exact once it
    // is decoded; NaN while unknown.
    double duration() const;
    Status status() const { return m_status; }
    std::optional<AudioStreamError> error() const { return m_error; }

Q_SIGNALS:
    void statusChanged();
    void playbackFinished();
    void failed(const quorril::AudioStreamError &error);

private:
    void requestMore();
    void receive(const QByteArray &data);
    void requestFinished();
    void pump();
    bool decodeSome();
    void startOutput();
    void fail(const AudioStreamError &error);

    MediaResourceLoading &m_loader;
    OutputFactory m_outputFactory;
    QPointer<MediaLoadingRequest> m_request;
    qint64 m_nextOffset = 0;
    bool m_moreRequested = false;
    const LibMpg123 *m_mpg123; // null when libmpg123 is missing
    mpg123_handle_struct *m_decoder = nullptr;
    std::unique_ptr<PcmOutput> m_output;
    QTimer m_pump;
    int m_sampleRate = 0;
    qint64 m_contentLength = 0;
    qint64 m_scheduledBytes = 0;
    bool m_downloadFinished = false;
    bool m_decoderDrained = false;
    bool m_wantsToPlay = false;
    bool m_ended = false;
    Status m_status = Status::unknown;
    std::optional<AudioStreamError> m_error;
};

} // namespace quorril
