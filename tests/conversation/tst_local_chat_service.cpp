/*
 * Starts a LocalService for each test and points a TextChatWebSocketClient at its chat URL, with a
 * ManualClock as the client's time. It then checks the events the client reports for typed,
 * spoken, aborted and image-producing questions. Each test fills a Reply: the client's handler
 * appends events to it, and collect marks it done, keeping any TextChatSocketException's error,
 * once the request task ends. finish waits for the finished event, then moves the manual clock a
 * second so the client's drain can complete, since nothing else advances that clock. The service
 * records every connection, so tests also read what it received and how it closed a socket.
 */
#include "ChatEndpoint.h"
#include "LocalService.h"
#include "audio/SharedOpusDecoder.h"
#include "conversation/TextChatWebSocketClient.h"
#include "ManualClock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWebSocket>

using namespace quorril;
using namespace std::chrono_literals;
using hushwend::local::ChatEndpoint;
using hushwend::local::LocalService;
using Event = TextChatSocketEvent;
using Kind = TextChatSocketEvent::Kind;

namespace {
const QString kDevice = QStringLiteral("imei-7");
} // namespace

// The local service's own answers, as the program's chat client hears them.
class LocalChatServiceTest : public QObject {
    Q_OBJECT
private:
    // Events arrive in order; task holds the coroutine started by collect, so it lives as long as
    // the Reply.
    struct Reply {
        QList<Event> events;
        bool done = false;
        std::optional<TextChatSocketError> error;
        QCoro::Task<void> task;

        int count(Kind kind) const
        {
            return int(std::count_if(events.begin(), events.end(), [kind](const Event &e) { return e.kind == kind; }));
        }
        QStringList sentences() const
        {
            QStringList result;
            for (const auto &e : events) {
                if (e.kind == Kind::text)
                    result.append(e.text);
            }
            return result;
        }
        // Sums the audio bytes over every event, whatever its kind.
        qsizetype pcmBytes() const
        {
            qsizetype total = 0;
            for (const auto &e : events)
                total += e.audio.size();
            return total;
        }
    };

    std::unique_ptr<LocalService> m_service;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<TextChatWebSocketClient> m_client;

    // Captures the Reply by reference, so the Reply must outlive the request; each test keeps it
    // on its stack until the reply is done.
    static TextChatEventHandler recordInto(Reply &reply)
    {
        return [&reply](const Event &e) { reply.events.append(e); };
    }

    // Turns a TextChatSocketException into reply.error so the test can check it; done is set
    // whether the request ended normally or threw.
    static QCoro::Task<void> collect(Reply &reply, QCoro::Task<void> request)
    {
        try {
            co_await std::move(request);
        } catch (const TextChatSocketException &e) {
            reply.error = e.error();
        }
        reply.done = true;
    }

    void ask(Reply &reply, const QString &question)
    {
        reply.task = collect(reply, m_client->sendText(question, kDevice, recordInto(reply)));
    }

    // Lets the reply stop, then moves the client's clock past the drain.
    bool finish(Reply &reply)
    {
        // Also stops on done, so a request that ends without a finished event fails fast instead
        // of waiting 30 seconds.
        if (!QTest::qWaitFor([&] { return reply.count(Kind::finished) == 1 || reply.done; }, 30000))
            return false;
        m_clock->advance(1000ms);
        return QTest::qWaitFor([&] { return reply.done; });
    }

private Q_SLOTS:
    void init()
    {
        m_service = std::make_unique<LocalService>();
        QVERIFY(m_service->start());
        m_clock = std::make_unique<ManualClock>();
        // The client holds a reference to the clock, so the clock is made first; cleanup resets
        // the client before the clock for the same reason.
        m_client = std::make_unique<TextChatWebSocketClient>(TextChatWebSocketConfiguration{m_service->chatUrl()},
                                                             SharedOpusDecoder::shared(), *m_clock);
    }

    void cleanup()
    {
        m_client.reset();
        m_clock.reset();
        m_service.reset();
    }

    void typedQuestionGetsSpokenStreamedReply()
    {
        Reply reply;
        ask(reply, QStringLiteral("How do I find calm?"));
        QVERIFY(finish(reply));
        QVERIFY(!reply.error);
        QCOMPARE(reply.events.value(0).kind, Kind::chatItemID);
        QCOMPARE(reply.events.value(1), Event::started());
        QCOMPARE(reply.sentences().size(), 2);
        QVERIFY(reply.sentences().first().contains(QStringLiteral("How do I find calm?")));
        QVERIFY(reply.pcmBytes() > 48000 / 2); // at least half a second of speech
        QCOMPARE(reply.events.last(), Event::drained());
        // The service stores the device-id as raw bytes, so kDevice is compared as a QByteArray.
        QCOMPARE(m_service->chat()->connections().value(0).deviceId, QByteArray("imei-7"));
    }

    void almanacPromptAnnouncesImageAndPublishesRecord()
    {
        Reply reply;
        ask(reply, QStringLiteral("帮我查询今日黄历"));
        const auto almanac = ZavuriConversationImageKind::dailyAlmanac;
        const auto succeeded = Event::imageGeneration(almanac, ZavuriImageGenerationMethod::succeeded);
        // Waits for the succeeded image event instead of finished, then advances the clock as
        // finish does.
        QVERIFY(QTest::qWaitFor([&] { return reply.events.contains(succeeded) || reply.done; }, 30000));
        m_clock->advance(1000ms);
        QVERIFY(QTest::qWaitFor([&] { return reply.done; }));
        QVERIFY(!reply.error);
        QVERIFY(reply.events.contains(Event::imageGeneration(almanac, ZavuriImageGenerationMethod::started)));
        // The image result is the last event before the drain, after all the text.
        QCOMPARE(reply.events.mid(reply.events.size() - 2),
                 (QList<Event>{succeeded, Event::drained()}));
        const QJsonObject record =
            m_service->state().value(QStringLiteral("content.image.zavuri_daily_almanac_image")).toObject();
        QCOMPARE(record.value(QStringLiteral("imageSize")).toString(), QStringLiteral("1024x1536"));
    }

    void abortEndsTheReplyEarly()
    {
        Reply reply;
        // count is taken after the append, so it equals 1 on the first text event only and the
        // abort is sent once.
        reply.task = collect(reply, m_client->sendText(QStringLiteral("Tell me a story"), kDevice, [&](const Event &e) {
            reply.events.append(e);
            if (e.kind == Kind::text && reply.count(Kind::text) == 1)
                m_client->abortActiveRequest();
        }));
        QVERIFY(finish(reply));
        QVERIFY(!reply.error);
        QCOMPARE(reply.sentences().size(), 1);
        // The service's second message on the first connection must be the abort frame, byte for
        // byte.
        QCOMPARE(m_service->chat()->connections()[0].received.value(1).payload, QByteArray(R"({"type":"abort"})"));
    }

    void spokenQuestionIsTranscribedAndBlankDeviceRefused()
    {
        Reply reply;
        // The spoken question is 40000 bytes, and the service's transcription echoes that size.
        reply.task = collect(reply, m_client->sendVoice(QByteArray(40000, 'm'), kDevice, recordInto(reply)));
        QVERIFY(finish(reply));
        QCOMPARE(reply.events.value(0), Event::transcription(QStringLiteral("(a spoken question of 40000 bytes)")));

        // A socket without a device is closed by the service.
        QNetworkRequest request(m_service->chatUrl());
        // A device-id of one space counts as blank.
        request.setRawHeader("device-id", " ");
        QWebSocket socket;
        socket.open(request);
        const auto &connections = m_service->chat()->connections();
        // closeCode stays -1 until the service closes the socket; 1008 is the WebSocket
        // policy-violation code.
        QVERIFY(QTest::qWaitFor([&] { return connections.size() == 2 && connections[1].closeCode != -1; }));
        QCOMPARE(connections[1].closeCode, 1008);
    }
};

QTEST_GUILESS_MAIN(LocalChatServiceTest)
#include "tst_local_chat_service.moc"
