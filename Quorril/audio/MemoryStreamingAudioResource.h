#pragma once

#include "platform/audio/AudioStreamError.h"
#include "platform/audio/MediaLoadingRequest.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace quorril {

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
// loading requests from it while the download runs. Main thread only.
class MemoryStreamingAudioResource final : public QObject, public MediaResourceLoading {
    Q_OBJECT
public:
    struct Mp3AudioInfo {
        int bitrateKbps = 0;
        qsizetype firstFrameOffset = 0;
    };
    static constexpr qint64 largestPcmByteCount = 4294967251; // 2^32 - 1 - 44

    MemoryStreamingAudioResource(const QUrl &sourceURL, MemoryStreamingAudioFormat format, QObject *parent = nullptr);
    ~MemoryStreamingAudioResource() override;

    // "memory-audio://stream/<new UUID>.mp3" (".wav" for PCM); new on every read.
    QUrl assetURL() const;
    // Begins the download. Called once.
    void start();
    // Ends the download; waiting requests fail with the cancellation and the
    // buffered bytes are dropped.
    void cancel();

    bool hasBufferedThirtySeconds() const { return estimatedBufferedDuration() >= 30.0; }
    bool isDownloadFinished() const { return m_downloadFinished; }
    std::optional<AudioStreamError> error() const { return m_streamError; }
    double estimatedBufferedDuration() const;

    bool shouldWaitForLoadingOfRequestedResource(MediaLoadingRequest *request) override;
    void didCancelLoadingRequest(MediaLoadingRequest *request) override;

    // The first MPEG Layer III frame header within the first 128 KiB.
    static std::optional<Mp3AudioInfo> mp3AudioInfo(const QByteArray &data);

private:
    void checkResponse();
    void receiveData();
    void complete();
    void reject(const AudioStreamError &error);
    void serviceRequests();
    void finishAllRequests(const AudioStreamError &error);

    QUrl m_sourceURL;
    MemoryStreamingAudioFormat m_format;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_bufferedData;
    QList<QPointer<MediaLoadingRequest>> m_loadingRequests;
    bool m_responseReceived = false;
    bool m_downloadFinished = false;
    std::optional<AudioStreamError> m_streamError;
    qint64 m_contentLength = 0;
    QString m_contentType;
    qsizetype m_pcmHeaderByteCount = 0;
};

} // namespace quorril
