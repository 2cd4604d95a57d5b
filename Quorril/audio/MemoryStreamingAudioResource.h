#pragma once

#include "platform/audio/AudioStreamError.h"
#include "platform/audio/MediaLoadingRequest.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace quorril {

class AudioTransfer;

// How the downloaded bytes are presented: MP3 as they are, or headerless
// little-endian PCM behind a synthesised 44-byte WAVE header.
struct MemoryStreamingAudioFormat {
    enum class Kind { pcm, mp3 };
    Kind kind = Kind::mp3;
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;

    static MemoryStreamingAudioFormat mp3() { return {}; }
    static MemoryStreamingAudioFormat pcm(int sampleRate, int channels, int bitsPerSample)
    {
        return {Kind::pcm, sampleRate, channels, bitsPerSample};
    }
};

// Downloads a remote audio file into memory and serves a media player's
// loading requests from it while the download runs. A file larger than the
// window is not held whole: bytes every request has moved past are let go,
// and the download waits while a window's worth lies ahead of the requests.
// Main thread only.
class MemoryStreamingAudioResource final : public QObject, public MediaResourceLoading {
    Q_OBJECT
public:
    struct Mp3AudioInfo {
        int bitrateKbps = 0;
        qsizetype firstFrameOffset = 0;
    };
    static constexpr qint64 largestPcmByteCount = 4294967251; // 2^32 - 1 - 44
    static constexpr qint64 defaultWindowBytes = qint64(8) << 20;

    MemoryStreamingAudioResource(const QUrl &sourceURL, MemoryStreamingAudioFormat format, QObject *parent = nullptr);
    ~MemoryStreamingAudioResource() override;

    // "memory-audio://stream/<new UUID>.mp3" (".wav" for PCM); new on every read.
    QUrl assetURL() const;
    // Before start(): the most of the file held at once (at least 64 KiB).
    void setWindowBytes(qint64 bytes) { m_windowBytes = std::max<qint64>(bytes, 65536); }
    // Begins the download. Called once.
    void start();
    // Ends the download; waiting requests fail with the cancellation and the
    // buffered bytes are dropped.
    void cancel();

    bool hasBufferedThirtySeconds() const { return estimatedBufferedDuration() >= 30.0; }
    bool isDownloadFinished() const { return m_downloadFinished; }
    std::optional<AudioStreamError> error() const { return m_streamError; }
    double estimatedBufferedDuration() const;
    // Bytes of the file in memory now.
    qint64 heldByteCount() const { return m_window.size(); }

    bool shouldWaitForLoadingOfRequestedResource(MediaLoadingRequest *request) override;
    void didCancelLoadingRequest(MediaLoadingRequest *request) override;

    // The first MPEG Layer III frame header within the first 128 KiB.
    static std::optional<Mp3AudioInfo> mp3AudioInfo(const QByteArray &data);

private:
    void accept(qint64 length);
    void pull();
    void append(const QByteArray &data);
    void complete(const std::optional<AudioStreamError> &error);
    void serviceRequests();
    void finishAllRequests(const AudioStreamError &error);
    void dropTransfer();
    // The lowest offset a request still waits for; past every request, the
    // end of what was handed out.
    qint64 lowestWantedOffset() const;
    qint64 bufferedEnd() const { return m_windowStart + m_window.size(); }

    QUrl m_sourceURL;
    MemoryStreamingAudioFormat m_format;
    qint64 m_windowBytes = defaultWindowBytes;
    QPointer<AudioTransfer> m_transfer;
    // Bytes [m_windowStart, bufferedEnd()) of what is presented (header included).
    QByteArray m_window;
    qint64 m_windowStart = 0;
    qint64 m_handedOutEnd = 0;
    // The first 128 KiB of the body, where the first MP3 frame is looked for.
    QByteArray m_head;
    qint64 m_receivedBodyBytes = 0;
    QList<QPointer<MediaLoadingRequest>> m_loadingRequests;
    bool m_responseReceived = false;
    bool m_downloadFinished = false;
    bool m_pulling = false;
    std::optional<AudioStreamError> m_streamError;
    qint64 m_contentLength = 0;
    QString m_contentType;
    qsizetype m_pcmHeaderByteCount = 0;
};

} // namespace quorril
