/*
 * Fetches a reminder's text over a chat client and, when the reply announces a finished picture of
 * the requested kind, the picture as well. Fetches run one at a time: a generation number in
 * m_hold marks the running fetch, and each fetch waits until no other fetch holds it and the idle
 * checker reports the socket free. The prompt goes out on a lazily made client, reply sentences
 * are collected, and the text is trimmed of its preface. If a picture was announced, the image
 * provider is polled for an address and m_download fetches the bytes, all under a token that the
 * caller or the image deadline can cancel. cancel() releases the hold and drops and stops the
 * client.
 */
#include "DailyAlmanacReminderWebSocketFetcher.h"

#include "DailyAlmanacReminderText.h"
#include "RemindersLog.h"
#include "conversation/ConversationActivityState.h"
#include "common/RemoteImageDownloader.h"
#include "conversation/MeditationActivityState.h"
#include "conversation/ReplyText.h"
#include "foundation/Clock.h"
#include "foundation/SignalWait.h"
#include "service/ZavuriConversationImageProviding.h"

#include <QImage>
#include <QNetworkReply>
#include <QPointer>

namespace quorril {

using namespace std::chrono_literals;

namespace {

// Converts seconds to milliseconds, clamping negatives to zero and truncating, so 1.5 gives 1500
// ms and -2 gives 0.
std::chrono::milliseconds seconds(double value)
{
    return std::chrono::milliseconds(qint64(std::max(0.0, value) * 1000.0));
}

// Carries one download's result out of the downloader's completion.
class DownloadWaiter final : public QObject {
    Q_OBJECT
public:
    // Set by the completion, so a downloader that completes inside its fetch call is noticed
    // without waiting for done.
    bool finished = false;
    RemoteImageDownloader::Result result;
Q_SIGNALS:
    void done();
};

} // namespace

AppReminderSocketIdleChecker &AppReminderSocketIdleChecker::shared()
{
    // A function-local static: one checker for the whole process, made on the first call.
    static AppReminderSocketIdleChecker checker;
    return checker;
}

bool AppReminderSocketIdleChecker::isSocketIdle() const
{
    // Idle only when neither the conversation nor the meditation reports using the web socket.
    return !ConversationActivityState::shared().isUsingWebSocket()
           && !MeditationActivityState::shared().isUsingWebSocket();
}

DailyAlmanacReminderWebSocketFetcher::DailyAlmanacReminderWebSocketFetcher(
    ClientFactory makeTextChatClient, TextChatIdentityProviding &identityProvider,
    ZavuriConversationImageProviding &imageProvider, ZavuriImagePollingConfiguration imagePollingConfiguration,
    ReminderSocketIdleChecking &idleChecker, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_makeTextChatClient(std::move(makeTextChatClient))
    , m_identityProvider(identityProvider)
    , m_imageProvider(imageProvider)
    , m_polling(imagePollingConfiguration)
    , m_idleChecker(idleChecker)
    , m_clock(clock)
    , m_download(&DailyAlmanacReminderWebSocketFetcher::downloadImage)
{
}

QCoro::Task<DailyAlmanacReminderFetchResult> DailyAlmanacReminderWebSocketFetcher::fetch(
    QString prompt, ZavuriConversationImageKind imageKind, QDateTime imageDeadline, CancellationToken token)
{
    // Every resume checks this guard before touching members, since the fetcher may be destroyed
    // while suspended.
    QPointer<DailyAlmanacReminderWebSocketFetcher> self(this);
    // Bound to the clock object itself, not reached through this, so the wait loops can still use
    // it after a resume.
    Clock &clock = m_clock;

    // One fetch at a time; nothing is changed while waiting.
    while (m_hold != 0) {
        if (token.isCancelled())
            throw TextChatCancelled();
        // A false result from sleep counts as cancellation, as does the fetcher being destroyed
        // while asleep.
        const bool waited = co_await clock.sleep(kWaitStep, token);
        if (!waited || !self)
            throw TextChatCancelled();
    }
    // Generations start at 1, so 0 always means free. If cancel() clears hold 1 and a new fetch
    // takes 2, the first fetch's Release finds 2 and leaves it.
    const quint64 generation = ++m_lastGeneration;
    m_hold = generation;
    // Every way out releases the hold, unless cancel() has already handed it on.
    struct Release {
        QPointer<DailyAlmanacReminderWebSocketFetcher> fetcher;
        quint64 generation;
        // Runs when the coroutine frame ends, whether by co_return or by a thrown exception.
        ~Release()
        {
            if (fetcher && fetcher->m_hold == generation)
                fetcher->m_hold = 0;
        }
    } release{self, generation};

    // The hold is already taken here, so a second fetch queues behind this one while both wait for
    // the socket.
    while (!m_idleChecker.isSocketIdle()) {
        if (token.isCancelled())
            throw TextChatCancelled();
        const bool waited = co_await clock.sleep(kWaitStep, token);
        if (!waited || !self)
            throw TextChatCancelled();
    }

    const std::optional<QString> deviceIMEI = co_await m_identityProvider.currentDeviceIMEI();
    if (!self || token.isCancelled())
        throw TextChatCancelled();
    // An absent identity and a blank one both end the fetch with missingDeviceIMEI.
    if (!deviceIMEI || deviceIMEI->trimmed().isEmpty())
        throw TextChatSocketException(TextChatSocketError::missingDeviceIMEI);

    if (!m_client)
        m_client = m_makeTextChatClient();
    // The fetch keeps its client alive even when cancel() drops it meanwhile.
    const std::shared_ptr<TextChatServing> client = m_client;

    struct Collected {
        QString text;
        bool imageGenerated = false;
    };
    // Shared so every copy of the handler that the client keeps writes to the same state.
    auto collected = std::make_shared<Collected>();
    TextChatEventHandler onEvent = [collected, imageKind](const TextChatSocketEvent &event) {
        // Text events add sentences. An image event counts only when its kind matches the
        // requested kind and its method is succeeded.
        if (event.kind == TextChatSocketEvent::Kind::text)
            ReplyText::appendSentence(collected->text, event.text);
        else if (event.kind == TextChatSocketEvent::Kind::zavuriImageGeneration && event.imageKind == imageKind
                 && event.imageMethod == ZavuriImageGenerationMethod::succeeded)
            collected->imageGenerated = true;
    };
    co_await client->sendText(prompt, *deviceIMEI, onEvent, token);
    if (!self || token.isCancelled())
        throw TextChatCancelled();

    DailyAlmanacReminderFetchResult result;
    // The text is required and the picture optional, so an empty text after trimming fails the
    // whole fetch.
    result.text = DailyAlmanacReminderText::removingThinkingPreface(collected->text);
    if (result.text.isEmpty())
        throw TextChatSocketException(TextChatSocketError::invalidResponse);
    if (!collected->imageGenerated)
        co_return result;

    // The picture waits no longer than the deadline, and the text goes without it then.
    if (imageDeadline.isValid() && clock.now() >= imageDeadline)
        co_return result;
    // A separate token lets the deadline stop the image work without cancelling the caller's
    // fetch, while a cancel from the caller is passed on to it.
    CancellationToken imageToken;
    // A local context and parent for both connections and the timer, so they all go away when the
    // fetch ends.
    QObject deadlineGuard;
    token.onCancelled(&deadlineGuard, [imageToken] { imageToken.cancel(); });
    ClockTimer *deadlineTimer = clock.createTimer(&deadlineGuard);
    deadlineTimer->setSingleShot(true);
    QObject::connect(deadlineTimer, &ClockTimer::timeout, &deadlineGuard, [imageToken] { imageToken.cancel(); });
    if (imageDeadline.isValid())
        deadlineTimer->start(std::chrono::milliseconds(clock.now().msecsTo(imageDeadline)));

    // Gives no value when the time runs out, on cancellation, or after the fetcher is gone.
    result.imageInfo = co_await pollForImage(imageKind, *deviceIMEI, imageDeadline, imageToken);
    if (!self || token.isCancelled())
        throw TextChatCancelled();
    if (!result.imageInfo)
        co_return result;
    std::optional<QByteArray> bytes;
    // A deadline that fired during polling skips the download.
    if (!imageToken.isCancelled()) {
        const std::optional<QUrl> address = result.imageInfo->normalizedImageURL();
        // Copied so that a setImageDownload call during the await cannot destroy the running
        // function object.
        const ImageDownload download = m_download;
        bytes = co_await download(*address, imageToken);
        if (!self || token.isCancelled())
            throw TextChatCancelled();
    }
    // Three outcomes: bytes become imageData, a deadline drops the image info, and a failed
    // download keeps the info without data.
    if (bytes) {
        result.imageData = *bytes;
    } else if (imageToken.isCancelled()) {
        qCWarning(lcReminders) << "the reminder image did not arrive by the reminder's time; the text goes without it";
        result.imageInfo.reset();
    } else {
        qCWarning(lcReminders) << "the reminder image could not be downloaded; the reminder keeps its address";
    }
    co_return result;
}

QCoro::Task<std::optional<ZavuriConversationImageInfo>> DailyAlmanacReminderWebSocketFetcher::pollForImage(
    ZavuriConversationImageKind kind, QString deviceIMEI, QDateTime deadline, CancellationToken token)
{
    QPointer<DailyAlmanacReminderWebSocketFetcher> self(this);
    Clock &clock = m_clock;
    ZavuriConversationImageProviding &provider = m_imageProvider;
    const ZavuriImagePollingConfiguration polling = m_polling;

    // Polling ends at the earlier of the deadline and now plus the timeout. With a 60 s timeout
    // and a deadline 30 s away the deadline stays; with no deadline the limit is now plus 60 s.
    const QDateTime timeLimit = clock.now().addMSecs(seconds(polling.timeout).count());
    if (!deadline.isValid() || timeLimit < deadline)
        deadline = timeLimit;
    // Cancellation during the first delay is caught by the loop's first check.
    co_await clock.sleep(seconds(polling.initialDelay), token);
    for (;;) {
        if (!self || token.isCancelled() || clock.now() >= deadline)
            co_return std::nullopt;
        try {
            const ZavuriConversationImageInfo info = co_await provider.fetchZavuriConversationImage(kind, deviceIMEI);
            // A reply without a normalized address counts as not ready yet, the same as a thrown
            // error.
            if (info.normalizedImageURL())
                co_return info;
        } catch (...) {
            // Not ready, signed out or unreachable: the next attempt decides.
        }
        if (!self)
            co_return std::nullopt;
        const qint64 remaining = clock.now().msecsTo(deadline);
        if (remaining <= 0)
            co_return std::nullopt;
        // The last sleep is cut to the time left. With 1.2 s left and a 3 s interval it sleeps
        // 1200 ms, and the next pass returns nothing.
        co_await clock.sleep(std::min(std::chrono::milliseconds(remaining), seconds(polling.pollInterval)), token);
    }
}

QCoro::Task<> DailyAlmanacReminderWebSocketFetcher::cancel()
{
    // Frees the hold at once so a waiting fetch can start. A running fetch's Release then leaves
    // any newer hold alone.
    m_hold = 0;
    // Taking the client out makes the next fetch create a fresh one. A running fetch keeps its own
    // copy alive.
    const std::shared_ptr<TextChatServing> client = std::exchange(m_client, nullptr);
    if (!client)
        co_return;
    co_await client->abortActiveRequest();
    client->cancelActiveRequest();
}

QCoro::Task<std::optional<QByteArray>> DailyAlmanacReminderWebSocketFetcher::downloadImage(QUrl url,
                                                                                        CancellationToken token)
{
    // The waiter is the context object given to both the downloader and the cancel hook, and it
    // lives until this coroutine ends.
    auto waiter = std::make_unique<DownloadWaiter>();
    DownloadWaiter *target = waiter.get();
    auto completion = [target](const RemoteImageDownloader::Result &result) {
        target->result = result;
        target->finished = true;
        Q_EMIT target->done();
    };
    const QPointer<QNetworkReply> reply = RemoteImageDownloader::shared().fetch(url, target, completion);
    if (!waiter->finished) {
        // A cancel aborts the reply only while the reply still exists.
        token.onCancelled(target, [reply] {
            if (reply)
                reply->abort();
        });
        // A token cancelled already has ended the download just now.
        if (!waiter->finished)
            co_await emittedOrGone(target, &DownloadWaiter::done);
    }
    // An error page or a truncated body is no picture.
    if (!waiter->result.ok || QImage::fromData(waiter->result.bytes).isNull())
        co_return std::nullopt;
    // Reached only with an ok result whose bytes decode as an image.
    co_return QByteArray(waiter->result.bytes);
}

} // namespace quorril

#include "DailyAlmanacReminderWebSocketFetcher.moc"
