#pragma once

#include "DailyAlmanacReminderFetching.h"
#include "conversation/TextChatServing.h"
#include "conversation/ZavuriImagePollingConfiguration.h"

#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>

namespace quorril {

class Clock;
class ZavuriConversationImageProviding;

// Fetches reminder content on a chat client of its own: the prompt goes out
// as a typed question, the reply's sentences are collected, and when the
// service announces the picture of the requested kind the image endpoint is
// polled and the picture downloaded. Waits while another fetch holds it or
// while the conversation or meditation uses the chat service.
class DailyAlmanacReminderWebSocketFetcher final : public QObject, public DailyAlmanacReminderFetching {
    Q_OBJECT
public:
    using ClientFactory = std::function<std::shared_ptr<TextChatServing>()>;
    // Image bytes of a downloaded address; none when the download failed.
    using ImageDownload = std::function<QCoro::Task<std::optional<QByteArray>>(QUrl url, CancellationToken token)>;

    static constexpr std::chrono::milliseconds kWaitStep{200};

    DailyAlmanacReminderWebSocketFetcher(ClientFactory makeTextChatClient, TextChatIdentityProviding &identityProvider,
                                         ZavuriConversationImageProviding &imageProvider,
                                         ZavuriImagePollingConfiguration imagePollingConfiguration,
                                         ReminderSocketIdleChecking &idleChecker, Clock &clock,
                                         QObject *parent = nullptr);

    QCoro::Task<DailyAlmanacReminderFetchResult> fetch(QString prompt, ZavuriConversationImageKind imageKind,
                                                       QDateTime imageDeadline, CancellationToken token) override;
    QCoro::Task<> cancel() override;

    bool isFetchInProgress() const { return m_hold != 0; }
    bool hasChatClient() const { return m_client != nullptr; }

    // Downloads through the shared image downloader (no credentials, http(s)
    // only, bounded) and keeps only a 2xx answer whose bytes are an image.
    static QCoro::Task<std::optional<QByteArray>> downloadImage(QUrl url, CancellationToken token);
    void setImageDownload(ImageDownload download) { m_download = std::move(download); }

private:
    QCoro::Task<std::optional<ZavuriConversationImageInfo>> pollForImage(ZavuriConversationImageKind kind,
                                                                         QString deviceIMEI, QDateTime deadline,
                                                                         CancellationToken token);

    ClientFactory m_makeTextChatClient;
    TextChatIdentityProviding &m_identityProvider;
    ZavuriConversationImageProviding &m_imageProvider;
    ZavuriImagePollingConfiguration m_polling;
    ReminderSocketIdleChecking &m_idleChecker;
    Clock &m_clock;
    ImageDownload m_download;
    std::shared_ptr<TextChatServing> m_client;
    // The generation of the fetch that holds the fetcher; 0 while free. A
    // fetch releases the hold only while it is still its own.
    quint64 m_hold = 0;
    quint64 m_lastGeneration = 0;
};

} // namespace quorril
