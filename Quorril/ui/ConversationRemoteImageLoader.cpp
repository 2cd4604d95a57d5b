/*
 * Loads one image per URL and reports `state` and `image` to QML. `load()` takes the image from
 * the shared cache when it is there. Otherwise it starts a fetch whose callback is queued back
 * onto the loader, reaching `finishTry()`. That method decodes the bytes, caches the image, or
 * passes the failure to `handleFailure()`, which schedules another `load()` on the clock. Every
 * pending result and retry carries the generation current when it began, so `cancelTask()` (from
 * `updateURL()` or the destructor) makes them all do nothing.
 */
#include "ConversationRemoteImageLoader.h"

#include "common/RemoteImageDownloader.h"
#include "ConversationRemoteImageCache.h"
#include "UiLog.h"
#include "foundation/Clock.h"
#include "foundation/FoundationLog.h"

#include <QImageReader>
#include <QNetworkReply>
#include <QBuffer>
#include <chrono>

namespace quorril {

using namespace std::chrono_literals;

// No URL yet, so `load()` returns at once until `url` is set.
ConversationRemoteImageLoader::ConversationRemoteImageLoader(QObject *parent)
    : ConversationRemoteImageLoader(QUrl(), Clock::system(), parent)
{
}

ConversationRemoteImageLoader::ConversationRemoteImageLoader(const QUrl &url, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(&clock)
    , m_url(url)
{
}

ConversationRemoteImageLoader::~ConversationRemoteImageLoader()
{
    cancelTask();
}

// The image is replaced even when no signal follows. A repeated `loaded` still signals so that
// `imageSize` is read again, while loading→loading stays quiet.
void ConversationRemoteImageLoader::setState(State state, const QImage &image)
{
    m_image = image;
    if (m_state == state && state != State::loaded)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void ConversationRemoteImageLoader::cancelTask()
{
    // Bumped before aborting, so a callback the abort sets off already sees a stale generation.
    ++m_generation;
    if (m_reply)
        m_reply->abort();
    m_reply = nullptr;
}

void ConversationRemoteImageLoader::load()
{
    // Idle and failed may start again. After `failed`, `m_attempt` is already 3, so a manual
    // `load()` gets a single try before failing again.
    if (m_state == State::loading || m_state == State::loaded)
        return;
    if (m_url.isEmpty())
        return;
    // A cache hit is loaded synchronously, with no task and no retry count.
    const QImage cached = ConversationRemoteImageCache::shared().image(m_url);
    if (!cached.isNull()) {
        setState(State::loaded, cached);
        return;
    }
    setState(State::loading);
    // Cancelling here bumps the generation that the next line captures for this try.
    cancelTask();
    const quint64 generation = m_generation;
    const QUrl url = m_url;
    const int attempt = m_attempt;
    QPointer<ConversationRemoteImageLoader> self(this);
    m_reply = RemoteImageDownloader::shared().fetch(
        url, this, [self, url, generation, attempt](const RemoteImageDownloader::Result &result) {
            if (!self)
                return;
            // A file URL completes before fetch() returns: let load() finish first.
            QMetaObject::invokeMethod(
                self,
                [self, url, generation, attempt, result] {
                    if (self)
                        self->finishTry(url, generation, attempt, result.ok, result.bytes, result.failure);
                },
                Qt::QueuedConnection);
        });
}

void ConversationRemoteImageLoader::finishTry(const QUrl &url, quint64 generation, int attempt, bool ok,
                                              const QByteArray &bytes, const QString &failure)
{
    // A late result for an older generation or another URL is dropped and never cached.
    if (generation != m_generation || url != m_url)
        return;
    m_reply = nullptr;
    QImage image;
    if (ok) {
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        image = reader.read();
    }
    if (image.isNull()) {
        // Bytes that arrived but do not decode get their own reason in the log.
        handleFailure(attempt, generation, ok ? QStringLiteral("not a readable image") : failure);
        return;
    }
    ConversationRemoteImageCache::shared().insert(url, image);
    setState(State::loaded, image);
}

void ConversationRemoteImageLoader::handleFailure(int currentAttempt, quint64 generation, const QString &failure)
{
    // `m_attempt` counts failed tries: after the first it is 1, after the second 2, and after the
    // third it is 3, which ends the loading.
    m_attempt = currentAttempt + 1;
    if (m_attempt > 2) {
        qCWarning(lcUi).noquote() << "image not shown after" << m_attempt << "tries:" << loggableAddress(m_url)
                                              << failure;
        setState(State::failed);
        return;
    }
    // Waits 400 ms after the first failure and 800 ms after the second, so three tries in all.
    m_clock->singleShot(std::chrono::milliseconds(400 * m_attempt), this, [this, generation] {
        if (generation != m_generation)
            return;
        m_state = State::idle; // no signal: load() goes straight back to loading
        load();
    });
}

void ConversationRemoteImageLoader::updateURL(const QUrl &url)
{
    // Setting the same URL again does not retry a failed image.
    if (url == m_url)
        return;
    cancelTask();
    m_url = url;
    m_attempt = 0;
    Q_EMIT urlChanged();
    // Clears the image before loading. If the state was already idle, no signal is sent.
    setState(State::idle);
    load();
}

} // namespace quorril
