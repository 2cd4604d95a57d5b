// The content fetcher's turn-taking, text cleaning and image polling, with a
// chat client and an account driven by the test.
#include "FakeConversationAccount.h"
#include "ScriptedHttpServer.h"
#include "ScriptedTextChatClient.h"
#include "ManualClock.h"
#include "reminders/DailyAlmanacReminderWebSocketFetcher.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

using namespace quorril;
using namespace hushwend::test;
using namespace std::chrono_literals;

namespace {
using Event = TextChatSocketEvent;
// Drives DailyAlmanacReminderWebSocketFetcher through scripted chat clients, a fake account and a
// manual clock. It checks how reply text is cleaned, which image notices make the fetch wait, how
// the image address is polled and downloaded, and how concurrent fetches take turns. init builds a
// fresh fetcher before every test. Its client factory appends each new ScriptedTextChatClient to
// m_clients, so client() is always the latest one. start launches a fetch coroutine that records
// its outcome in a shared RunningFetch. The test then feeds events with deliver and drain, moves
// time with the clock, and inspects that record.
constexpr auto almanac = ZavuriConversationImageKind::dailyAlmanac;
constexpr auto fortune = ZavuriConversationImageKind::dailyPersonalFortune;

// Lets a test choose what the fetcher sees as the socket's idle state; while idle is false a
// started fetch creates no client and keeps waiting.
class SwitchableIdleChecker final : public ReminderSocketIdleChecking {
public:
    bool isSocketIdle() const override { return idle; }
    // The test object lives across all test slots, so init resets this to true before each one.
    bool idle = true;
};

// Builds the account's answer to an image poll; an empty url leaves imageURL at its default, which
// the polling tests use as a record that has no address yet.
ZavuriConversationImageInfo imageRecord(const QString &url)
{
    ZavuriConversationImageInfo info;
    if (!url.isEmpty())
        info.imageURL = url;
    info.imageType = QStringLiteral("zavuri_daily_almanac_image");
    return info;
}

// A running fetch and what it ended with.
struct RunningFetch {
    // After a fetch ends, exactly one of result, error or cancelled is set by the catch branches
    // of start's coroutine.
    std::optional<DailyAlmanacReminderFetchResult> result;
    std::optional<TextChatSocketError> error;
    bool cancelled = false;
    // Set only after the outcome field, so a test that sees ended can read the outcome.
    bool ended = false;
};
} // namespace

class TestReminderFetcher : public QObject {
    Q_OBJECT

    std::unique_ptr<ManualClock> m_clock;
    // One fake account fills both account arguments of the fetcher; tests set imageAnswer and
    // deviceIMEI on it and read imageRequests to count polls.
    std::unique_ptr<FakeConversationAccount> m_account;
    SwitchableIdleChecker m_idle;
    // Every client the factory created, in creation order; its size shows whether the fetcher
    // dropped its client and asked for a new one.
    QList<std::shared_ptr<ScriptedTextChatClient>> m_clients;
    std::unique_ptr<DailyAlmanacReminderWebSocketFetcher> m_fetcher;
    // URLs handed to the scripted image download, in call order.
    QList<QUrl> m_downloads;

    // Needs at least one client to exist, since last() on an empty list has nothing to return.
    ScriptedTextChatClient &client() { return *m_clients.last(); }

    // An invalid imageDeadline is the default and imposes no deadline of its own; the tests that
    // pass one do so in imageGivesWayAtTheDeadline.
    std::shared_ptr<RunningFetch> start(ZavuriConversationImageKind kind = almanac, CancellationToken token = {},
                                        QDateTime imageDeadline = {})
    {
        auto running = std::make_shared<RunningFetch>();
        // The coroutine lambda captures nothing and takes everything as parameters, because
        // parameters are copied into the coroutine frame while captures would die with the local
        // lambda once start returns.
        auto run = [](DailyAlmanacReminderWebSocketFetcher *fetcher, std::shared_ptr<RunningFetch> running,
                      ZavuriConversationImageKind kind, QDateTime imageDeadline,
                      CancellationToken token) -> QCoro::Task<> {
            // Only these two exception types are mapped; the try block turns the awaited result or
            // failure into fields of running.
            try {
                running->result =
                    co_await fetcher->fetch(QStringLiteral("almanac #GEN_IMG_CMD#"), kind, imageDeadline, token);
            } catch (const TextChatSocketException &error) {
                running->error = error.error();
            } catch (const TextChatCancelled &) {
                running->cancelled = true;
            }
            running->ended = true;
        };
        // The task is not awaited: it runs until its first suspension, and processEvents then
        // flushes queued work, so on return the request has usually been sent or the fetch has
        // already failed.
        run(m_fetcher.get(), running, kind, imageDeadline, token);
        QCoreApplication::processEvents();
        return running;
    }
    // One step is 200 ms of clock time, the interval at which a waiting fetch is seen to check
    // again; for example, step(5) covers 1 s.
    void step(int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            m_clock->advance(200ms);
            QCoreApplication::processEvents();
        }
    }

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<ManualClock>();
        m_account = std::make_unique<FakeConversationAccount>();
        m_idle.idle = true;
        m_clients.clear();
        m_downloads.clear();
        // The test keeps its own shared_ptr to every client, so it can still inspect a client and
        // make it fail after the fetcher has dropped it, as cancelDuringASend does.
        m_fetcher = std::make_unique<DailyAlmanacReminderWebSocketFetcher>(
            [this] {
                m_clients.append(std::make_shared<ScriptedTextChatClient>());
                return m_clients.last();
            },
            *m_account, *m_account, ZavuriImagePollingConfiguration{}, m_idle, *m_clock);
        // Returns bytes only for paths ending in .png; any other path yields nullopt, which
        // failedDownloadKeepsTheRecord treats as a failed download.
        m_fetcher->setImageDownload([this](QUrl url, CancellationToken) -> QCoro::Task<std::optional<QByteArray>> {
            m_downloads.append(url);
            co_return url.path().endsWith(QLatin1String(".png")) ? std::optional(QByteArray("picture")) : std::nullopt;
        });
    }

    void collectsTheReplyAndItsImage()
    {
        m_account->imageAnswer = [] { return imageRecord(QStringLiteral("https://images.example/a.png")); };
        auto fetch = start();
        QCOMPARE(client().requests.size(), 1);
        QCOMPARE(client().requests[0].text, QStringLiteral("almanac #GEN_IMG_CMD#"));
        // The fake account's own device IMEI, since this test does not change it.
        QCOMPARE(client().requests[0].deviceIMEI, QStringLiteral("imei-1"));
        // The waiting phrase is dropped and the remaining sentences are joined as sent: "Quiet
        // study" + " today." gives "Quiet study today.". The started and succeeded notices for the
        // fetch's own kind make it wait for an image.
        client().deliver({Event::started(), Event::sentence(QStringLiteral("Thinking, please wait a moment. ")),
                          Event::sentence(QStringLiteral("Quiet study")), Event::sentence(QStringLiteral(" today.")),
                          Event::imageGeneration(almanac, ZavuriImageGenerationMethod::started),
                          Event::imageGeneration(almanac, ZavuriImageGenerationMethod::succeeded), Event::finished()});
        client().drain();
        // The finished event alone does not end the fetch, because the image still has to be
        // polled.
        QVERIFY(!fetch->ended);
        QCOMPARE(m_account->imageRequests, 0);
        m_clock->advance(1s); // the first attempt after the initial delay
        QVERIFY(QTest::qWaitFor([&] { return fetch->ended; }));
        QCOMPARE(m_account->imageRequests, 1);
        QVERIFY(fetch->result);
        QCOMPARE(fetch->result->text, QStringLiteral("Quiet study today."));
        QCOMPARE(fetch->result->imageInfo->imageURL, QStringLiteral("https://images.example/a.png"));
        QCOMPARE(fetch->result->imageData, QByteArray("picture"));
        QVERIFY(!m_fetcher->isFetchInProgress());
    }

    // Each of these notices leaves the fetch free to end on its text: a success for the other
    // kind, a failure, or a start that never succeeds.
    void imageNoticesThatDoNotCount_data()
    {
        QTest::addColumn<Event>("notice");
        QTest::newRow("the other kind") << Event::imageGeneration(fortune, ZavuriImageGenerationMethod::succeeded);
        QTest::newRow("failed") << Event::imageGeneration(almanac, ZavuriImageGenerationMethod::failed);
        QTest::newRow("started only") << Event::imageGeneration(almanac, ZavuriImageGenerationMethod::started);
    }
    void imageNoticesThatDoNotCount()
    {
        QFETCH(Event, notice);
        auto fetch = start();
        // No finished event is sent; draining the client is enough to end the fetch here.
        client().deliver({Event::sentence(QStringLiteral("Calm.")), notice});
        client().drain();
        QVERIFY(fetch->ended);
        QCOMPARE(fetch->result->text, QStringLiteral("Calm."));
        QVERIFY(!fetch->result->imageInfo);
        QCOMPARE(m_account->imageRequests, 0);
    }

    void replyOfOnlyTheWaitingPhraseIsInvalid()
    {
        auto fetch = start();
        // Surrounding spaces are trimmed before the waiting phrase is removed, so nothing is left
        // and the reply counts as invalid rather than as empty text.
        client().deliver({Event::sentence(QStringLiteral(" Thinking, please wait a moment. "))});
        client().drain();
        QVERIFY(fetch->ended);
        QCOMPARE(fetch->error, TextChatSocketError::invalidResponse);
        QVERIFY(!m_fetcher->isFetchInProgress());
    }

    void missingDeviceIdentity()
    {
        // Without an IMEI the fetch fails before the factory is ever called.
        m_account->deviceIMEI = std::nullopt;
        auto fetch = start();
        QVERIFY(fetch->ended);
        QCOMPARE(fetch->error, TextChatSocketError::missingDeviceIMEI);
        QVERIFY(m_clients.isEmpty());
    }

    void imagePollingUntilAnAddressOrTheTimeLimit()
    {
        int attempts = 0;
        // Answers 1 to 3 carry no address and answer 4 does, so polling stops at the fourth
        // attempt.
        m_account->imageAnswer = [&] {
            ++attempts;
            return imageRecord(attempts < 4 ? QString() : QStringLiteral("https://images.example/late.png"));
        };
        auto fetch = start();
        client().deliver({Event::sentence(QStringLiteral("Calm.")),
                          Event::imageGeneration(almanac, ZavuriImageGenerationMethod::succeeded)});
        client().drain();
        // Trace: poll 1 comes at 1 s and poll 2 at 3 s, which is why 1999 ms is not enough but 1
        // ms more is. The next 4 s bring poll 3 at 5 s and poll 4 at 7 s, and that poll yields the
        // address and a single download.
        m_clock->advance(1s);
        QCOMPARE(attempts, 1);
        m_clock->advance(1999ms);
        QCOMPARE(attempts, 1);
        m_clock->advance(1ms);
        QCOMPARE(attempts, 2);
        m_clock->advance(4s);
        QVERIFY(QTest::qWaitFor([&] { return fetch->ended; }));
        QCOMPARE(attempts, 4);
        QCOMPARE(m_downloads, QList<QUrl>{QUrl(QStringLiteral("https://images.example/late.png"))});

        // A record that never gets an address: the text alone after 1800 s.
        attempts = -1000;
        fetch = start();
        client().deliver({Event::sentence(QStringLiteral("Calm.")),
                          Event::imageGeneration(almanac, ZavuriImageGenerationMethod::succeeded)});
        client().drain();
        m_clock->advance(1799s);
        QVERIFY(!fetch->ended);
        // 1801 s passes the 1800 s polling limit, so the fetch ends with text alone.
        m_clock->advance(2s);
        QVERIFY(QTest::qWaitFor([&] { return fetch->ended; }));
        QVERIFY(fetch->result && !fetch->result->imageInfo);
        // Polls fall at 1, 3, ..., 1799 s: 900 attempts before the limit.
        QCOMPARE(attempts, -1000 + 900);
    }

    // The picture may take until the reminder's time; the text does not wait longer.
    void imageGivesWayAtTheDeadline()
    {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(8, 8, QImage::Format_RGB32).save(&buffer, "PNG");
        // Headers and a first byte at once, the rest only when the test lets it go.
        server.setResponse(QStringLiteral("/slow.png"), {200, png, true, std::nullopt, 1});
        // Uses the fetcher's own HTTP download against the local server instead of the scripted
        // one.
        m_fetcher->setImageDownload(&DailyAlmanacReminderWebSocketFetcher::downloadImage);
        const QUrl address = server.url(QStringLiteral("/slow.png"));
        m_account->imageAnswer = [address] { return imageRecord(address.toString()); };
        const auto announce = [this] {
            client().deliver({Event::sentence(QStringLiteral("Calm.")),
                              Event::imageGeneration(almanac, ZavuriImageGenerationMethod::succeeded)});
            client().drain();
        };

        // The deadline is 300 s after start; the poll at 1 s starts the download, and the server
        // holds it after its first byte.
        auto fetch = start(almanac, {}, m_clock->now().addSecs(300));
        announce();
        m_clock->advance(1s);
        QVERIFY(QTest::qWaitFor([&] { return server.requestCount() == 1; }));
        // Gives the held response time to deliver headers and the first byte before time moves on.
        QTest::qWait(20);
        m_clock->advance(298s);
        QVERIFY(!fetch->ended);
        // The clock reaches the 300 s deadline. The fetch ends with text only and drops the image
        // record as well as the data, even though an address had been found.
        m_clock->advance(1s);
        QVERIFY(QTest::qWaitFor([&] { return fetch->ended; }));
        QVERIFY(fetch->result);
        QCOMPARE(fetch->result->text, QStringLiteral("Calm."));
        QVERIFY(!fetch->result->imageInfo);
        QVERIFY(fetch->result->imageData.isEmpty());

        // In time, the picture comes along.
        fetch = start(almanac, {}, m_clock->now().addSecs(300));
        announce();
        m_clock->advance(1s);
        QVERIFY(QTest::qWaitFor([&] { return server.requestCount() == 2; }));
        // Releasing the rest of the body before the deadline lets the real PNG bytes reach the
        // result.
        server.releaseAll();
        QVERIFY(QTest::qWaitFor([&] { return fetch->ended; }));
        QCOMPARE(fetch->result->imageData, png);

        // An address that never comes: polling ends at the deadline, not after 1800 s.
        m_account->imageAnswer = [] { return imageRecord(QString()); };
        // The 120 s deadline cuts polling well short of the 1800 s limit.
        fetch = start(almanac, {}, m_clock->now().addSecs(120));
        announce();
        m_clock->advance(119s);
        QVERIFY(!fetch->ended);
        m_clock->advance(1s);
        QVERIFY(QTest::qWaitFor([&] { return fetch->ended; }));
        QVERIFY(fetch->result && !fetch->result->imageInfo);

        // A text that arrives after the deadline goes out at once, without a poll.
        const int requests = m_account->imageRequests;
        // A deadline 5 s in the past means no poll at all, even though the notice announced an
        // image.
        fetch = start(almanac, {}, m_clock->now().addSecs(-5));
        announce();
        QVERIFY(QTest::qWaitFor([&] { return fetch->ended; }));
        QCOMPARE(m_account->imageRequests, requests);
        QVERIFY(fetch->result && !fetch->result->imageInfo);
    }

    void failedDownloadKeepsTheRecord()
    {
        // A path without .png makes the scripted download return nullopt. The record is still
        // kept, and only imageData stays empty.
        m_account->imageAnswer = [] { return imageRecord(QStringLiteral("https://images.example/error-page")); };
        auto fetch = start();
        client().deliver({Event::sentence(QStringLiteral("Calm.")),
                          Event::imageGeneration(almanac, ZavuriImageGenerationMethod::succeeded)});
        client().drain();
        m_clock->advance(1s);
        QVERIFY(QTest::qWaitFor([&] { return fetch->ended; }));
        QVERIFY(fetch->result->imageInfo);
        QVERIFY(fetch->result->imageData.isEmpty());
    }

    void fetchesTakeTurnsOnOneClient()
    {
        auto first = start();
        // The second fetch uses the same fetcher while the first holds it, so it must wait without
        // sending.
        auto second = start(fortune);
        QCOMPARE(client().requests.size(), 1);
        // A full second of checks still leaves only the first request on the client.
        step(5);
        QCOMPARE(client().requests.size(), 1);
        client().deliver({Event::sentence(QStringLiteral("One."))});
        client().drain();
        QVERIFY(first->ended);
        // Once the first fetch has ended, the next 200 ms check lets the second fetch send on the
        // same client, so no new client is made.
        step();
        QCOMPARE(m_clients.size(), 1);
        QCOMPARE(client().requests.size(), 2);
        client().deliver({Event::sentence(QStringLiteral("Two."))});
        client().drain();
        QVERIFY(second->ended);
        QCOMPARE(second->result->text, QStringLiteral("Two."));
    }

    void waitsWhileTheChatServiceIsInUse()
    {
        m_idle.idle = false;
        auto fetch = start();
        // Two seconds of busy socket: the fetch holds the fetcher yet has created no client.
        step(10);
        QVERIFY(m_clients.isEmpty());
        QVERIFY(m_fetcher->isFetchInProgress());
        m_idle.idle = true;
        // The fetch sees the idle socket only at its next 200 ms check, so 199 ms is not enough
        // and 1 ms more is.
        m_clock->advance(199ms);
        QVERIFY(m_clients.isEmpty());
        m_clock->advance(1ms);
        QCOMPARE(client().requests.size(), 1);

        // Cancelled while waiting for the socket: the hold is given back.
        client().drain();
        m_idle.idle = false;
        CancellationToken token;
        fetch = start(almanac, token);
        token.cancel();
        QCoreApplication::processEvents();
        QVERIFY(fetch->ended && fetch->cancelled);
        QVERIFY(!m_fetcher->isFetchInProgress());
    }

    void cancelDuringASend()
    {
        auto fetch = start();
        QCOMPARE(m_clients.size(), 1);
        const auto firstClient = m_clients.first();
        // cancel aborts the client and cancels its active request once. It also clears the
        // fetcher's hold and client right away, before the fetch itself has ended.
        auto cancel = m_fetcher->cancel();
        QVERIFY(!m_fetcher->isFetchInProgress());
        QVERIFY(!m_fetcher->hasChatClient());
        QCOMPARE(firstClient->abortCount, 1);
        QCOMPARE(firstClient->cancelActiveCount, 1);
        // The cancelled fetch ends only when its client reports a failure, and it ends with that
        // error.
        firstClient->fail(TextChatSocketError::responseInterrupted);
        QVERIFY(fetch->ended);
        QCOMPARE(fetch->error, TextChatSocketError::responseInterrupted);
        // With the old client dropped, a new fetch makes the factory build a second client.
        start();
        QCOMPARE(m_clients.size(), 2);

        // Without a client only the hold is cleared.
        QVERIFY(m_fetcher->isFetchInProgress());
        // Two cancels in a row create no client; the fetch started above is then failed so its
        // coroutine ends.
        auto again = m_fetcher->cancel();
        auto idle = m_fetcher->cancel();
        QCOMPARE(m_clients.size(), 2);
        QVERIFY(!m_fetcher->isFetchInProgress());
        m_clients.last()->fail(TextChatSocketError::responseInterrupted);
    }

    // A fetch that ends after cancel() must not free the fetcher from under the fetch that took over.
    void cancelledFetchLeavesTheNextHoldAlone()
    {
        auto first = start();
        // The second fetch waits behind the first, which has already sent on the first client.
        auto second = start();
        const auto firstClient = m_clients.first();
        auto cancel = m_fetcher->cancel();
        step(); // the waiting fetch takes the fetcher on a new client
        QCOMPARE(m_clients.size(), 2);
        QCOMPARE(m_clients.last()->requests.size(), 1);
        // The late failure of the first fetch must not clear the hold that the second fetch now
        // has.
        firstClient->fail(TextChatSocketError::responseInterrupted);
        QVERIFY(first->ended);
        QVERIFY(!second->ended);
        QVERIFY(m_fetcher->isFetchInProgress());
        // A third fetch still waits for the second.
        auto third = start();
        // Three checks pass while the second fetch still holds the fetcher, so the third fetch
        // sends nothing yet.
        step(3);
        QCOMPARE(m_clients.last()->requests.size(), 1);
        m_clients.last()->deliver({Event::sentence(QStringLiteral("Two."))});
        m_clients.last()->drain();
        QVERIFY(second->ended && second->result);
        // After the second fetch ends, the next check lets the third fetch send on the same second
        // client.
        step();
        QCOMPARE(m_clients.last()->requests.size(), 2);
        m_clients.last()->drain();
        QVERIFY(third->ended);
    }
};

QTEST_GUILESS_MAIN(TestReminderFetcher)
#include "tst_reminder_fetcher.moc"
