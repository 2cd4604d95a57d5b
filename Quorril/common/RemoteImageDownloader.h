#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace quorril {

// Fetches image bytes for the remote image view, the preview's save command
// and the reminders' pictures. It has its own network access manager, so no
// cookie, token or credential of the service ever goes along; only http(s)
// and file URLs are accepted, and every download is bounded in size and time.
class RemoteImageDownloader : public QObject {
    Q_OBJECT
public:
    struct Result {
        bool ok = false;
        QByteArray bytes;
        // Why it failed, for a log line: never the address or its query.
        QString failure;
    };
    using Completion = std::function<void(const Result &)>;

    static constexpr qint64 defaultByteLimit = 25 * 1024 * 1024;
    static constexpr int defaultTimeoutMs = 30'000;

    explicit RemoteImageDownloader(QObject *parent = nullptr);
    static RemoteImageDownloader &shared();

    static bool isSupported(const QUrl &url);

    // Calls `completion` once (on the main thread, possibly before returning
    // for a file URL or an unsupported one), unless `context` is gone first.
    // The returned reply (null for files) may be aborted; callers that cancel
    // also ignore the completion that follows.
    QNetworkReply *fetch(const QUrl &url, QObject *context, Completion completion);

    void setByteLimit(qint64 bytes) { m_byteLimit = bytes; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

private:
    QNetworkAccessManager *m_network;
    qint64 m_byteLimit = defaultByteLimit;
    int m_timeoutMs = defaultTimeoutMs;
};

} // namespace quorril
