/*
 * Exercises TextChatWebSocketClient end to end against a local ChatEndpoint service that records
 * each connection's device id, received frames and close code, and plays scripted timelines of
 * frames back. Time is read from a ManualClock, so every deadline the tests check (drain after
 * stop, image wait, answer and connect time-outs) fires only when a test advances or sets the
 * clock; settle() only lets already-sent frames be read. Each request runs through drive() into a
 * Run kept in m_runs, which records events with their clock times and how the request ended.
 * cleanup() cancels and waits for every Run to finish before tearing down client, server and
 * clock.
 */
#include "ChatEndpoint.h"
#include "LogCapture.h"
#include "SpeechSynthesizer.h"
#include "TestSupport.h"
#include "audio/SharedOpusDecoder.h"
#include "conversation/TextChatSocketChannel.h"
#include "conversation/TextChatWebSocketClient.h"
#include "conversation/TextChatWireFormat.h"
#include "ManualClock.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

using namespace quorril;
using namespace std::chrono_literals;
using hushwend::local::ChatEndpoint;
using hushwend::local::SpeechSynthesizer;
using Event = TextChatSocketEvent;
using Kind = TextChatSocketEvent::Kind;
using Step = ChatEndpoint::Step;

// These declarations let the timeline and the error type serve as QTest data columns and QFETCH
// targets.
Q_DECLARE_METATYPE(ChatEndpoint::Timeline)
Q_DECLARE_METATYPE(TextChatSocketError)

namespace {

// One request as its caller sees it: the events with the clock's time of
// each, and how it ended.
struct Run {
    // Parallel to times: times[i] is the clock reading when events[i] was delivered.
    QList<Event> events;
    QList<QDateTime> times;
    bool done = false;
    std::optional<TextChatSocketError> error;
    bool cancelled = false;
    // Holds the drive() coroutine so that it lives as long as the Run.
    QCoro::Task<void> task;

    QList<Kind> kinds() const
    {
        QList<Kind> result;
        for (const auto &event : events)
            result.append(event.kind);
        return result;
    }
    // Finds the first event of that kind; if there is none, indexOf gives -1 and value() returns a
    // null QDateTime.
    QDateTime timeOf(Kind kind) const { return times.value(kinds().indexOf(kind)); }
};

// Turns the request's ending into Run fields: a TextChatSocketException becomes error and
// TextChatCancelled becomes cancelled. done is set after a normal return or either caught
// exception, and cleanup() waits on it.
QCoro::Task<void> drive(Run &run, QCoro::Task<void> request)
{
    try {
        co_await std::move(request);
    } catch (const TextChatSocketException &e) {
        run.error = e.error();
    } catch (const TextChatCancelled &) {
        run.cancelled = true;
    }
    run.done = true;
}

QByteArray tts(const char *state, const QString &text = {}, const QString &chatId = {})
{
    return ChatEndpoint::ttsMessage(QString::fromLatin1(state), text, chatId);
}

// Every image notice built here names the daily almanac image, the kind the expected events use.
QByteArray image(const char *method)
{
    return ChatEndpoint::imageMessage(QStringLiteral("zavuri_daily_almanac_image"), QString::fromLatin1(method));
}

QByteArray speechPacket()
{
    // Built once on first use from the first packet of SpeechSynthesizer::tone(20); every call
    // returns that same packet.
    static const QByteArray packet = SpeechSynthesizer::tone(20).value(0);
    return packet;
}

} // namespace

class ChatClientTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ChatEndpoint> m_server;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<TextChatWebSocketClient> m_client;
    // Requests outlive the test function that started them until cleanup().
    std::vector<std::unique_ptr<Run>> m_runs;

    // The vector holds unique_ptrs, so each Run keeps its address when later runs are pushed, and
    // the raw pointers held by callbacks stay valid.
    Run *newRun()
    {
        m_runs.push_back(std::make_unique<Run>());
        return m_runs.back().get();
    }

    Run *ask(const QString &question = QStringLiteral("How are you?"), const QString &imei = QStringLiteral("imei-1"),
             CancellationToken token = {})
    {
        Run *run = newRun();
        // Stamps each event with the manual clock's time, so differences between events are exact
        // milliseconds.
        auto onEvent = [run, clock = m_clock.get()](const Event &event) {
            run->events.append(event);
            run->times.append(clock->now());
        };
        run->task = drive(*run, m_client->sendText(question, imei, onEvent, token));
        return run;
    }

    // Waits until the service got `count` frames on connection `index`.
    bool waitForFrames(int index, int count)
    {
        return QTest::qWaitFor([&] {
            // The size check comes first so that the index is not used before that connection
            // exists.
            return m_server->connections().size() > index && m_server->connections()[index].received.size() >= count;
        });
    }
    bool waitForKindCount(const Run &run, Kind kind, int count)
    {
        // Returns false if the count is not reached within qWaitFor's default five seconds.
        return QTest::qWaitFor([&] { return run.kinds().count(kind) >= count; });
    }
    // Gives frames already on the wire time to be read (nothing to observe).
    void settle() { QTest::qWait(50); }

    // Waits for the service to record a close; the wait's result is ignored, so a connection that
    // never closed reports -1.
    int closeCodeOf(int index)
    {
        (void)QTest::qWaitFor([&] { return m_server->connections()[index].closeCode != -1; });
        return m_server->connections()[index].closeCode;
    }

    // Starts a question and plays start, one sentence and the stop on it.
    Run *askUntilStop(const ChatEndpoint::Timeline &beforeStop = {})
    {
        // The new request opens the next connection, so its index is the current connection count.
        const int index = int(m_server->connections().size());
        auto run = ask();
        // Returns early if the question never arrives and does not check that finished came, so
        // callers assert on the Run themselves.
        if (!waitForFrames(index, 1))
            return run;
        // The reply is sentence "A", then the caller's extra steps, then stop.
        ChatEndpoint::Timeline timeline{Step::text(tts("sentence_start", QStringLiteral("A")))};
        timeline.append(beforeStop);
        timeline.append(Step::text(tts("stop")));
        m_server->play(index, timeline);
        waitForKindCount(*run, Kind::finished, 1);
        return run;
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<ChatEndpoint>();
        QVERIFY(m_server->listen());
        m_clock = std::make_unique<ManualClock>();
        // The client borrows the manual clock by reference, which is why cleanup() resets the
        // clock only after the client.
        m_client = std::make_unique<TextChatWebSocketClient>(TextChatWebSocketConfiguration{m_server->url()},
                                                             SharedOpusDecoder::shared(), *m_clock);
    }

    // Cancelling first ends streaming and draining requests. The wait must come before m_runs is
    // cleared because each coroutine still writes into its Run until done.
    void cleanup()
    {
        m_client->cancelActiveRequest();
        QVERIFY(QTest::qWaitFor([&] {
            return std::all_of(m_runs.begin(), m_runs.end(), [](const auto &run) { return run->done; });
        }));
        m_runs.clear();
        m_client.reset();
        m_server.reset();
        m_clock.reset();
    }

    void streamsReplyInOrder()
    {
        // The question holds quotes and the identity has surrounding blanks: the device id arrives
        // trimmed, and the question arrives as escaped JSON in a text frame.
        auto run = ask(QStringLiteral("Why \"now\"?"), QStringLiteral(" \t 8612345 \n"));
        QVERIFY(waitForFrames(0, 1));
        const auto &connection = m_server->connections()[0];
        QCOMPARE(connection.deviceId, QByteArray("8612345"));
        QCOMPARE(connection.received[0].binary, false);
        QCOMPARE(connection.received[0].payload,
                 QByteArray("{\"type\":\"listen\",\"state\":2,\"text\":\"Why \\\"now\\\"?\"}"));

        const QByteArray packet = speechPacket();
        // One frame of each sort: the heartbeat and "not json" give no event; a start carrying c1
        // gives chatItem then started; JSON in a binary frame, with or without a leading 0x01, is
        // read as text, and each message naming c1 repeats chatItem; the opus packet gives pcm,
        // the image notice gives its event, and stop gives finished.
        m_server->play(0, {Step::heartbeat(), Step::text(tts("start", {}, QStringLiteral("c1"))),
                           Step::binary(tts("sentence_start", QStringLiteral("One."))),
                           Step::binary("\x01" + tts("sentence_start", QStringLiteral("Two."), QStringLiteral("c1"))),
                           Step::text("not json"), Step::binary(packet),
                           Step::text(R"({"type":"iot","name":"zavuri_daily_almanac_image","method":"image_generation_succeeded"})"),
                           Step::text(tts("stop"))});
        QVERIFY(waitForKindCount(*run, Kind::finished, 1));
        // In the expected list the pcm event sits at index five; 960 bytes are 480 samples of two
        // bytes each.
        const QByteArray pcm = run->events.value(5).audio;
        QCOMPARE(pcm.size(), 960); // 20 ms at 24 kHz, 16-bit
        QCOMPARE(run->events,
                 (QList<Event>{Event::chatItem(QStringLiteral("c1")), Event::started(),
                               Event::sentence(QStringLiteral("One.")), Event::chatItem(QStringLiteral("c1")),
                               Event::sentence(QStringLiteral("Two.")), Event::pcm(pcm),
                               Event::imageGeneration(ZavuriConversationImageKind::dailyAlmanac,
                                                      ZavuriImageGenerationMethod::succeeded),
                               Event::finished()}));
        // After stop the request no longer holds the active socket, yet its socket stays open
        // while it drains.
        QVERIFY(!m_client->hasActiveSocket());
        QCOMPARE(m_client->openSocketCount(), 1);

        // Nothing after the stop: drained about a second later, the wait's
        // time-out closing with 1001 before the clean-up's 1000.
        m_clock->advance(999ms);
        settle();
        // At 999 ms after the stop the drain deadline has not yet passed.
        QVERIFY(!run->done);
        m_clock->advance(1ms);
        QTRY_VERIFY(run->done);
        QVERIFY(!run->error);
        QCOMPARE(run->events.last(), Event::drained());
        // finished and drained are exactly one second apart.
        QCOMPARE(run->timeOf(Kind::finished).msecsTo(run->timeOf(Kind::drained)), 1000);
        QCOMPARE(closeCodeOf(0), 1001);
        QCOMPARE(m_client->openSocketCount(), 0);
    }

    // A packet every 200 ms keeps the quiet timer from expiring, but draining ends 8000 ms after
    // the stop anyway. Packets go out at stop+0, +200 ... +7800, forty in all, and the advance
    // after the fortieth reaches 8000 ms; the 9000 ms bound only stops a loop that never drains.
    void continuousSpeechDrainsAtEightSeconds()
    {
        auto run = askUntilStop();
        const QDateTime stop = run->timeOf(Kind::finished);
        int packets = 0;
        while (!run->done && stop.msecsTo(m_clock->now()) < 9000) {
            m_server->play(0, {Step::binary(speechPacket())});
            ++packets;
            QVERIFY(waitForKindCount(*run, Kind::audio, packets));
            m_clock->advance(200ms);
            settle();
        }
        QVERIFY(run->done);
        QVERIFY(!run->error);
        QCOMPARE(stop.msecsTo(run->timeOf(Kind::drained)), 8000);
        QCOMPARE(run->kinds().count(Kind::audio), 40);
    }

    // Frames that produce no event (a heartbeat, an empty object, a second start and the
    // unparsable "{oops}") leave the one-second drain at 600 + 400 ms.
    void ignoredFramesDoNotPostponeDrain()
    {
        auto run = askUntilStop();
        m_clock->advance(600ms);
        m_server->play(0, {Step::heartbeat(), Step::text("{}"), Step::text(tts("start")), Step::binary("{oops}")});
        settle();
        QVERIFY(!run->done);
        m_clock->advance(400ms);
        QTRY_VERIFY(run->done);
        QCOMPARE(run->timeOf(Kind::finished).msecsTo(run->timeOf(Kind::drained)), 1000);

        // Speech after the stop does postpone it: 0.5 s of quiet is needed.
        auto second = askUntilStop();
        m_clock->advance(900ms);
        // Audio at 900 ms moves the drain to 900 + 500 = 1400 ms, so 1300 ms is still early.
        m_server->play(1, {Step::binary(speechPacket())});
        QVERIFY(waitForKindCount(*second, Kind::audio, 1));
        m_clock->advance(400ms);
        settle();
        QVERIFY(!second->done);
        m_clock->advance(100ms);
        QTRY_VERIFY(second->done);
        QCOMPARE(second->timeOf(Kind::finished).msecsTo(second->timeOf(Kind::drained)), 1400);
    }

    // Rows: success at 3 s and failure at 9 s, past the 8 s cap, end at their announcements. With
    // no announcement, a failed notice is produced at 1800 s. A dropped socket at 2 s also yields
    // a failed notice and drained, without an error.
    void imageWait_data()
    {
        QTest::addColumn<int>("announceAfterStopMs"); // -1: nothing is announced
        QTest::addColumn<QByteArray>("announcement");
        QTest::addColumn<bool>("dropSocket");
        QTest::addColumn<QList<Event>>("tail");
        QTest::addColumn<qint64>("drainedAfterStopMs");
        const auto almanac = ZavuriConversationImageKind::dailyAlmanac;
        const QList<Event> failed{Event::imageGeneration(almanac, ZavuriImageGenerationMethod::failed), Event::drained()};
        QTest::newRow("success after 3 s") << 3000 << image("image_generation_succeeded") << false
                                           << QList<Event>{Event::imageGeneration(almanac, ZavuriImageGenerationMethod::succeeded),
                                                           Event::drained()}
                                           << qint64(3000);
        QTest::newRow("failure after 9 s") << 9000 << image("image_generation_failed") << false << failed << qint64(9000);
        QTest::newRow("deadline") << -1 << QByteArray() << false << failed << qint64(1800 * 1000);
        QTest::newRow("socket drops while waiting") << 2000 << QByteArray() << true << failed << qint64(2000);
    }

    void imageWait()
    {
        QFETCH(int, announceAfterStopMs);
        QFETCH(QByteArray, announcement);
        QFETCH(bool, dropSocket);
        QFETCH(QList<Event>, tail);
        QFETCH(qint64, drainedAfterStopMs);

        // image_generation_started arrives before stop, so the request is awaiting an image when
        // it finishes.
        auto run = askUntilStop({Step::text(image("image_generation_started"))});
        const QDateTime stop = run->timeOf(Kind::finished);
        // The drain rule is suspended while the image is awaited.
        m_clock->advance(8500ms);
        settle();
        QVERIFY(!run->done);
        if (announceAfterStopMs >= 0) {
            // Jumps straight to the row's time after stop so the drained time can be compared
            // exactly.
            m_clock->setNow(stop.addMSecs(announceAfterStopMs));
            m_server->play(0, {dropSocket ? Step::drop() : Step::text(announcement)});
        } else {
            // Brings the clock to 1 ms before the 1800 s deadline, counting the 8500 ms already
            // spent.
            m_clock->advance(std::chrono::milliseconds(1800 * 1000 - 8500 - 1));
            settle();
            QVERIFY(!run->done);
            m_clock->advance(1ms);
        }
        QTRY_VERIFY(run->done);
        QVERIFY(!run->error);
        // Compares only the last tail.size() events.
        QCOMPARE(run->events.mid(run->events.size() - tail.size()), tail);
        QCOMPARE(stop.msecsTo(run->timeOf(Kind::drained)), drainedAfterStopMs);
    }

    // The first request's ending depends on how far its reply got: before start it fails with
    // connectionFailed, after start it fails with responseInterrupted, and once draining it is
    // left alone to drain normally.
    void secondRequestReplacesStreamingOne_data()
    {
        QTest::addColumn<ChatEndpoint::Timeline>("firstReply");
        QTest::addColumn<std::optional<TextChatSocketError>>("firstOutcome");
        QTest::newRow("not started") << ChatEndpoint::Timeline{} << std::optional(TextChatSocketError::connectionFailed);
        QTest::newRow("started") << ChatEndpoint::Timeline{Step::text(tts("start"))}
                                 << std::optional(TextChatSocketError::responseInterrupted);
        QTest::newRow("draining") << ChatEndpoint::Timeline{Step::text(tts("start")), Step::text(tts("stop"))}
                                  << std::optional<TextChatSocketError>();
    }

    void secondRequestReplacesStreamingOne()
    {
        QFETCH(ChatEndpoint::Timeline, firstReply);
        QFETCH(std::optional<TextChatSocketError>, firstOutcome);
        auto first = ask();
        QVERIFY(waitForFrames(0, 1));
        m_server->play(0, firstReply);
        // An error row waits for started; the draining row waits for finished.
        if (!firstReply.isEmpty())
            QVERIFY(waitForKindCount(*first, firstOutcome ? Kind::started : Kind::finished, 1));

        auto second = ask(QStringLiteral("Again"));
        QVERIFY(waitForFrames(1, 1));
        if (firstOutcome) {
            QTRY_VERIFY(first->done);
            QCOMPARE(first->error, firstOutcome);
            // 1001 is the WebSocket "going away" close code.
            QCOMPARE(closeCodeOf(0), 1001);
        } else {
            settle();
            QVERIFY(!first->done);
            m_clock->advance(1000ms);
            QTRY_VERIFY(first->done);
            QVERIFY(!first->error);
            QCOMPARE(first->events.last(), Event::drained());
        }
        // Replacement and normal draining must not both report drained.
        QVERIFY(first->kinds().count(Kind::drained) <= 1);
        QVERIFY(!second->done);
        QVERIFY(m_client->hasActiveSocket());
    }

    // abortActiveRequest does nothing with no request. While a reply streams it sends
    // {"type":"abort"} and keeps that socket open. Once the reply has stopped it sends nothing,
    // leaving two frames received.
    void abortOnlyWhileStreaming()
    {
        hushwend::test::await(m_client->abortActiveRequest());
        QCOMPARE(m_server->connections().size(), 0);

        auto run = ask();
        QVERIFY(waitForFrames(0, 1));
        m_server->play(0, {Step::text(tts("start"))});
        QVERIFY(waitForKindCount(*run, Kind::started, 1));
        hushwend::test::await(m_client->abortActiveRequest());
        QVERIFY(waitForFrames(0, 2));
        QCOMPARE(m_server->connections()[0].received[1].payload, QByteArray(R"({"type":"abort"})"));
        QVERIFY(!run->done); // the abort leaves the socket open

        m_server->play(0, {Step::text(tts("stop"))});
        QVERIFY(waitForKindCount(*run, Kind::finished, 1));
        hushwend::test::await(m_client->abortActiveRequest());
        settle();
        QCOMPARE(m_server->connections()[0].received.size(), 2);
    }

    void cancellingSockets_data()
    {
        QTest::addColumn<bool>("everySocket");
        QTest::newRow("cancelActiveRequest") << true;
        QTest::newRow("cancelCurrentRequest") << false;
    }

    // cancelActiveRequest ends both the streaming and the draining request; cancelCurrentRequest
    // ends only the streaming one, and the draining request still drains after its second. The
    // streaming request fails with responseInterrupted either way, and the draining one ends as
    // drained without an error.
    void cancellingSockets()
    {
        QFETCH(bool, everySocket);
        auto draining = askUntilStop();
        auto streaming = ask();
        QVERIFY(waitForFrames(1, 1));
        m_server->play(1, {Step::text(tts("start"))});
        QVERIFY(waitForKindCount(*streaming, Kind::started, 1));

        if (everySocket)
            m_client->cancelActiveRequest();
        else
            m_client->cancelCurrentRequest();
        QTRY_VERIFY(streaming->done);
        QCOMPARE(streaming->error, std::optional(TextChatSocketError::responseInterrupted));
        QCOMPARE(closeCodeOf(1), 1001);
        QVERIFY(!m_client->hasActiveSocket());
        if (everySocket) {
            // The draining request loses its socket and ends as drained.
            QTRY_VERIFY(draining->done);
            QCOMPARE(closeCodeOf(0), 1001);
        } else {
            settle();
            QVERIFY(!draining->done);
            QCOMPARE(m_client->openSocketCount(), 1);
            m_clock->advance(1000ms);
            QTRY_VERIFY(draining->done);
        }
        QVERIFY(!draining->error);
        QCOMPARE(draining->events.last(), Event::drained());
        QTRY_COMPARE(m_client->openSocketCount(), 0);
    }

    // Rows pair a reply with the expected error and close code, where -1 means none is checked.
    // The first stop in "error message after stop" precedes any start and is ignored; the error
    // message then rejects the request even after a completed reply. 1009 is the WebSocket code
    // for a message too large, and the oversized frames are one byte over the channel's limit.
    void failures_data()
    {
        QTest::addColumn<ChatEndpoint::Timeline>("reply");
        QTest::addColumn<int>("advanceMs");
        QTest::addColumn<TextChatSocketError>("error");
        QTest::addColumn<int>("closeCode");
        QTest::newRow("corrupt speech packet")
            << ChatEndpoint::Timeline{Step::text(tts("start")), Step::binary(QByteArray::fromHex("0300"))} << 0
            << TextChatSocketError::invalidResponse << 1000;
        QTest::newRow("error message after stop")
            << ChatEndpoint::Timeline{Step::text(tts("stop")), Step::text(tts("start")), Step::text(tts("stop")),
                                      Step::text(R"({"type":"error","text":"busy"})")}
            << 0 << TextChatSocketError::serverRejected << 1000;
        QTest::newRow("dropped before the reply") << ChatEndpoint::Timeline{Step::drop()} << 0
                                                  << TextChatSocketError::connectionFailed << -1;
        QTest::newRow("closed during the reply")
            << ChatEndpoint::Timeline{Step::text(tts("sentence_start", QStringLiteral("x"))), Step::close(1011)} << 0
            << TextChatSocketError::responseInterrupted << 1011;
        QTest::newRow("text message beyond the size limit")
            << ChatEndpoint::Timeline{Step::text(tts("start")),
                                      Step::text(QByteArray(TextChatSocketChannel::kMaximumIncomingMessageSize + 1, 'x'))}
            << 0 << TextChatSocketError::invalidResponse << 1009;
        QTest::newRow("binary message beyond the size limit")
            << ChatEndpoint::Timeline{Step::text(tts("start")),
                                      Step::binary(QByteArray(TextChatSocketChannel::kMaximumIncomingMessageSize + 1, 'x'))}
            << 0 << TextChatSocketError::invalidResponse << 1009;
        QTest::newRow("no answer for 90 s") << ChatEndpoint::Timeline{Step::heartbeat()} << 90000
                                            << TextChatSocketError::responseTimedOut << 1001;
    }

    void failures()
    {
        QFETCH(ChatEndpoint::Timeline, reply);
        QFETCH(int, advanceMs);
        QFETCH(TextChatSocketError, error);
        QFETCH(int, closeCode);
        hushwend::test::LogCapture log("hushwend.conversation");
        auto run = ask();
        QVERIFY(waitForFrames(0, 1));
        m_server->play(0, reply);
        settle();
        // Timed rows check that the request is still running 1 ms before the deadline.
        if (advanceMs > 0) {
            m_clock->advance(std::chrono::milliseconds(advanceMs - 1));
            settle();
            QVERIFY(!run->done);
            m_clock->advance(1ms);
        }
        QTRY_VERIFY(run->done);
        QCOMPARE(run->error, std::optional(error));
        // A failed request never reports drained.
        QVERIFY(!run->kinds().contains(Kind::drained));
        if (closeCode != -1)
            QCOMPARE(closeCodeOf(0), closeCode);
        QCOMPARE(m_client->openSocketCount(), 0);
        // Each failure logs exactly one message in the hushwend.conversation category, naming the
        // endpoint and the error.
        QCOMPARE(log.messages().size(), 1);
        QVERIFY2(log.text().contains("chat request to " + m_server->url().toString() + " failed: " + debugName(error)),
                 qPrintable(log.text()));
    }

    // The client is rebuilt to point at a TCP server that accepts but never answers the handshake;
    // the connection attempt fails at exactly 5000 ms.
    void connectionGivesUpAfterFiveSeconds()
    {
        // Accepts the connection and never answers the WebSocket handshake.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        m_client = std::make_unique<TextChatWebSocketClient>(
            TextChatWebSocketConfiguration{QUrl(QStringLiteral("ws://127.0.0.1:%1/tamberly/chat-applet/ws")
                                                    .arg(silent.serverPort()))},
            SharedOpusDecoder::shared(), *m_clock);
        auto run = ask();
        QVERIFY(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }));
        settle();
        m_clock->advance(4999ms);
        settle();
        QVERIFY(!run->done);
        m_clock->advance(1ms);
        QTRY_VERIFY(run->done);
        QCOMPARE(run->error, std::optional(TextChatSocketError::connectionFailed));
        QCOMPARE(m_client->openSocketCount(), 0);
    }

    void noSocketWithoutUsableEndpointOrIdentity()
    {
        // A blank identity fails with missingDeviceIMEI before any event.
        auto blank = ask(QStringLiteral("Hi"), QStringLiteral("  "));
        QTRY_VERIFY(blank->done);
        QCOMPARE(blank->error, std::optional(TextChatSocketError::missingDeviceIMEI));
        QVERIFY(blank->events.isEmpty());

        // remote lives on the stack, so the QTRY_VERIFY on plain.done below keeps its request from
        // outliving it.
        TextChatWebSocketClient remote(TextChatWebSocketConfiguration{QUrl(QStringLiteral("ws://chat.example.com/ws"))},
                                       SharedOpusDecoder::shared(), *m_clock);
        Run &plain = *newRun();
        plain.task = drive(plain, remote.sendText(QStringLiteral("Hi"), QStringLiteral("imei"), {}));
        QTRY_VERIFY(plain.done);
        QCOMPARE(plain.error, std::optional(TextChatSocketError::connectionFailed));
        settle();
        // The request to the other endpoint fails with connectionFailed, and the local service
        // sees no connection.
        QCOMPARE(m_server->connections().size(), 0);
    }

    void voicePacketsArriveByteExact()
    {
        // A 40,000-byte recording exceeds one 32,768-byte packet, so it is sent as two binary
        // frames that must match TextChatWireFormat's split byte for byte.
        QByteArray recording(40000, Qt::Uninitialized);
        for (int i = 0; i < recording.size(); ++i)
            recording[i] = char(i * 7);
        Run &run = *newRun();
        run.task = drive(run, m_client->sendVoice(recording, QStringLiteral("imei"), {}));
        QVERIFY(waitForFrames(0, 2));
        const auto packets = TextChatWireFormat::voicePackets(recording);
        const auto &received = m_server->connections()[0].received;
        QVERIFY(received[0].binary && received[1].binary);
        QCOMPARE(received[0].payload, packets[0]);
        QCOMPARE(received[1].payload, packets[1]);

        Run &empty = *newRun();
        empty.task = drive(empty, m_client->sendVoice({}, QStringLiteral("imei"), {}));
        // An empty recording fails with invalidResponse at once, without waiting on the event
        // loop.
        QVERIFY(empty.done);
        QCOMPARE(empty.error, std::optional(TextChatSocketError::invalidResponse));
    }

    void cancellingTheCallerClosesTheSocket()
    {
        CancellationToken token;
        auto run = ask(QStringLiteral("Hi"), QStringLiteral("imei"), token);
        QVERIFY(waitForFrames(0, 1));
        // Cancelling the caller's token ends the request as cancelled and closes its socket with
        // 1001.
        token.cancel();
        QTRY_VERIFY(run->done);
        QVERIFY(run->cancelled);
        QCOMPARE(closeCodeOf(0), 1001);
    }

    void destroyingTheClientEndsItsRequests()
    {
        auto run = ask();
        QVERIFY(waitForFrames(0, 1));
        m_server->play(0, {Step::text(tts("start"))});
        QVERIFY(waitForKindCount(*run, Kind::started, 1));
        // Destroying the client ends its request as cancelled; a fresh client is built afterwards
        // because cleanup() calls m_client.
        m_client.reset();
        QTRY_VERIFY(run->done);
        QVERIFY(run->cancelled);
        QCOMPARE(closeCodeOf(0), 1001);
        m_client = std::make_unique<TextChatWebSocketClient>(TextChatWebSocketConfiguration{m_server->url()},
                                                             SharedOpusDecoder::shared(), *m_clock);
    }
};

QTEST_GUILESS_MAIN(ChatClientTest)
#include "tst_chat_client.moc"
