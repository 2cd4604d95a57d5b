#pragma once

#include "platform/audio/AudioStreamError.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace quorril {

// One download of remote audio whose body its owner reads as it has room for
// it. The network buffer is bounded, so a server faster than playback waits
// instead of filling memory; the stall time-out runs only while the owner
// wants more. Main thread only.
class AudioTransfer final : public QObject {
    Q_OBJECT
public:
    // Bytes the network may hold that the owner has not read.
    static constexpr qint64 readBufferBytes = 256 * 1024;

    // A body announced longer than `maximumBytes` is refused.
    AudioTransfer(const QUrl &url, qint64 maximumBytes, QObject *parent = nullptr);
    ~AudioTransfer() override;

    void start();
    // Stops the download; nothing is reported afterwards.
    void cancel();
    // Cancels `transfer`, deletes it later and forgets it (an owner may call
    // this from inside one of its signals).
    static void discard(QPointer<AudioTransfer> &transfer);

    // Body bytes that have arrived and not been read.
    qint64 bytesAvailable() const;
    QByteArray read(qint64 maximumBytes);
    // While held, the stall time-out does not run (the owner reads nothing, so
    // the network stops). Reading resumes with the owner's next read().
    void setHeld(bool held);

Q_SIGNALS:
    // An acceptable response (HTTP, status 200-299, a length of at least 1
    // and at most the maximum) with its announced length.
    void accepted(qint64 length);
    // More of the body can be read.
    void readyRead();
    // The end, once everything that arrived has been read: none for a
    // complete body, else why it failed (also for a refused response).
    void finished(const std::optional<quorril::AudioStreamError> &error);

private:
    void checkResponse();
    void replyFinished();
    void stalled();
    void reportEndIfRead();
    void end(const std::optional<AudioStreamError> &error);
    void dropReply();
    void updateStallTimer();

    QUrl m_url;
    qint64 m_maximumBytes;
    qint64 m_readBytes = 0;
    qint64 m_length = 0; // announced by the accepted response
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer m_stall;
    bool m_accepted = false;
    bool m_held = false;
    bool m_replyFinished = false;
    bool m_ended = false;
    std::optional<AudioStreamError> m_error;
};

} // namespace quorril
