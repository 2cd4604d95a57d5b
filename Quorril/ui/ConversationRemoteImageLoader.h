#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QNetworkReply;

namespace quorril {

class Clock;

// Loads one image by URL for the remote image view: from the shared cache at
// once, otherwise by reading or downloading it, with three tries in all
// (pauses of 0.4 s and 0.8 s). A result for a URL the loader no longer shows
// is dropped and not cached.
// Shared by the conversation's images, the image preview and the pet's reminder bubble.
class ConversationRemoteImageLoader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl url READ url WRITE updateURL NOTIFY urlChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY stateChanged)
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY stateChanged)
    Q_PROPERTY(bool isFailed READ isFailed NOTIFY stateChanged)

public:
    enum class State { idle, loading, loaded, failed };
    Q_ENUM(State)

    explicit ConversationRemoteImageLoader(QObject *parent = nullptr);
    ConversationRemoteImageLoader(const QUrl &url, Clock &clock, QObject *parent = nullptr);
    ~ConversationRemoteImageLoader() override;

    QUrl url() const { return m_url; }
    State state() const { return m_state; }
    bool isLoaded() const { return m_state == State::loaded; }
    bool isFailed() const { return m_state == State::failed; }
    QImage image() const { return m_image; }
    QSize imageSize() const { return m_image.size(); }
    int attempt() const { return m_attempt; }

    Q_INVOKABLE void load();
    void updateURL(const QUrl &url);

Q_SIGNALS:
    void urlChanged();
    void stateChanged();

private:
    void setState(State state, const QImage &image = {});
    void cancelTask();
    void finishTry(const QUrl &url, quint64 generation, int attempt, bool ok, const QByteArray &bytes,
                   const QString &failure);
    // `failure` says why, for the log line of the last try.
    void handleFailure(int currentAttempt, quint64 generation, const QString &failure);

    Clock *m_clock;
    QUrl m_url;
    State m_state = State::idle;
    QImage m_image;
    int m_attempt = 0;
    // Bumped whenever the running task is cancelled; a late callback of an
    // older generation changes nothing.
    quint64 m_generation = 0;
    QPointer<QNetworkReply> m_reply;
};

} // namespace quorril
