#include "ChatEndpoint.h"
#include "LocalService.h"
#include "audio/SharedOpusDecoder.h"
#include "conversation/TextChatWebSocketClient.h"
#include "foundation/ManualClock.h"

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

// The local service's own answers, as the program's chat client hears them.
class LocalChatServiceTest : public QObject {
    Q_OBJECT
private:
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
        qsizetype pcmBytes() const
        {
            qsizetype total = 0;
            for (const auto &e : events)
                total += e.audio.size();
            return total;
        }
    };

    static QCoro::Task<void> collect(Reply &reply, QCoro::Task<void> request)
    {
        try {
            co_await std::move(request);
        } catch (const TextChatSocketException &e) {
            reply.error = e.error();
        }
        reply.done = true;
    }

    // Lets the reply stop, then moves the client's clock past the drain.
    static bool finish(Reply &reply, ManualClock &clock)
    {
        if (!QTest::qWaitFor([&] { return reply.count(Kind::finished) == 1 || reply.done; }, 30000))
            return false;
        clock.advance(1000ms);
        return QTest::qWaitFor([&] { return reply.done; });
    }

private Q_SLOTS:
    void typedQuestionGetsSpokenStreamedReply()
    {
        LocalService service;
        QVERIFY(service.start());
        ManualClock clock;
        TextChatWebSocketClient client(TextChatWebSocketConfiguration{service.chatUrl()}, SharedOpusDecoder::shared(),
                                       clock);
        Reply reply;
        reply.task = collect(reply, client.sendText(QStringLiteral("How do I find calm?"), QStringLiteral("imei-7"),
                                                    [&reply](const Event &e) { reply.events.append(e); }));
        QVERIFY(finish(reply, clock));
        QVERIFY(!reply.error);
        QCOMPARE(reply.events.value(0).kind, Kind::chatItemID);
        QCOMPARE(reply.events.value(1), Event::started());
        QCOMPARE(reply.sentences().size(), 2);
        QVERIFY(reply.sentences().first().contains(QStringLiteral("How do I find calm?")));
        QVERIFY(reply.pcmBytes() > 48000 / 2); // at least half a second of speech
        QCOMPARE(reply.events.last(), Event::drained());
        QCOMPARE(service.chat()->connections().value(0).deviceId, QByteArray("imei-7"));
    }

    void almanacPromptAnnouncesImageAndPublishesRecord()
    {
        LocalService service;
        QVERIFY(service.start());
        ManualClock clock;
        TextChatWebSocketClient client(TextChatWebSocketConfiguration{service.chatUrl()}, SharedOpusDecoder::shared(),
                                       clock);
        Reply reply;
        reply.task = collect(reply, client.sendText(QStringLiteral("帮我查询今日黄历"), QStringLiteral("imei-7"),
                                                    [&reply](const Event &e) { reply.events.append(e); }));
        const auto almanac = ZavuriConversationImageKind::dailyAlmanac;
        const auto succeeded = Event::imageGeneration(almanac, ZavuriImageGenerationMethod::succeeded);
        QVERIFY(QTest::qWaitFor([&] { return reply.events.contains(succeeded) || reply.done; }, 30000));
        clock.advance(1000ms);
        QVERIFY(QTest::qWaitFor([&] { return reply.done; }));
        QVERIFY(!reply.error);
        QVERIFY(reply.events.contains(Event::imageGeneration(almanac, ZavuriImageGenerationMethod::started)));
        QCOMPARE(reply.events.mid(reply.events.size() - 2),
                 (QList<Event>{succeeded, Event::drained()}));
        const QJsonObject record = service.state().value(QStringLiteral("content.image.zavuri_daily_almanac_image")).toObject();
        QCOMPARE(record.value(QStringLiteral("imageSize")).toString(), QStringLiteral("1024x1536"));
    }

    void abortEndsTheReplyEarly()
    {
        LocalService service;
        QVERIFY(service.start());
        ManualClock clock;
        TextChatWebSocketClient client(TextChatWebSocketConfiguration{service.chatUrl()}, SharedOpusDecoder::shared(),
                                       clock);
        Reply reply;
        reply.task = collect(reply, client.sendText(QStringLiteral("Tell me a story"), QStringLiteral("imei-7"),
                                                    [&](const Event &e) {
                                                        reply.events.append(e);
                                                        if (e.kind == Kind::text && reply.count(Kind::text) == 1)
                                                            client.abortActiveRequest();
                                                    }));
        QVERIFY(finish(reply, clock));
        QVERIFY(!reply.error);
        QCOMPARE(reply.sentences().size(), 1);
        QCOMPARE(service.chat()->connections()[0].received.value(1).payload, QByteArray(R"({"type":"abort"})"));
    }

    void spokenQuestionIsTranscribedAndBlankDeviceRefused()
    {
        LocalService service;
        QVERIFY(service.start());
        ManualClock clock;
        TextChatWebSocketClient client(TextChatWebSocketConfiguration{service.chatUrl()}, SharedOpusDecoder::shared(),
                                       clock);
        Reply reply;
        reply.task = collect(reply, client.sendVoice(QByteArray(40000, 'm'), QStringLiteral("imei-7"),
                                                     [&reply](const Event &e) { reply.events.append(e); }));
        QVERIFY(finish(reply, clock));
        QCOMPARE(reply.events.value(0), Event::transcription(QStringLiteral("(a spoken question of 40000 bytes)")));

        // A socket without a device is closed by the service.
        QNetworkRequest request(service.chatUrl());
        request.setRawHeader("device-id", " ");
        QWebSocket socket;
        socket.open(request);
        QVERIFY(QTest::qWaitFor([&] { return service.chat()->connections().size() == 2
                                          && service.chat()->connections()[1].closeCode != -1; }));
        QCOMPARE(service.chat()->connections()[1].closeCode, 1008);
    }
};

QTEST_GUILESS_MAIN(LocalChatServiceTest)
#include "tst_local_chat_service.moc"
