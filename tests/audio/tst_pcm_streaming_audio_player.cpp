/*
 * Tests PCMStreamingAudioPlayer against a scripted HTTP server, a fake PCM output and a manual
 * clock, plus the leading-silence rule in PCMLeadingSilencePolicy. init builds a fresh server,
 * clock and player for each test, and cleanup tears them down. Each test starts playback through
 * run(), which records whether the awaited start returned or threw. The test then releases held
 * bytes from the server, renders audio on the fake output and advances the clock. Byte counts
 * assume 48000 bytes per second, so 1,440,000 bytes is 30 s and 24,000 bytes is half a second.
 */
#include "audio/PCMLeadingSilencePolicy.h"
#include "audio/PCMStreamingAudioPlayer.h"
#include "ManualClock.h"

#include "FakePcmOutput.h"
#include "ScriptedHttpServer.h"

#include <QTest>
#include <QtEndian>

using namespace quorril;
using namespace std::chrono_literals;
using hushwend::test::FakePcmOutput;
using hushwend::test::ScriptedHttpServer;
using Kind = AudioStreamError::Kind;

namespace {
QByteArray samples(const QList<qint16> &values)
{
    // Uninitialized is enough because the loop writes both bytes of every sample.
    QByteArray out(values.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < values.size(); ++i)
        qToLittleEndian(values[i], out.data() + 2 * i);
    return out;
}
// `silentBytes` of zeros, then loud speech up to `total` bytes.
QByteArray recording(qsizetype silentBytes, qsizetype total)
{
    QByteArray out(total, '\0');
    // Stopping at i + 1 < total keeps each two-byte write inside the buffer, so an odd total
    // leaves its last byte zero. Values run from 1000 to 7999, all far above the silence
    // threshold.
    for (qsizetype i = silentBytes; i + 1 < total; i += 2)
        qToLittleEndian<qint16>(qint16(1000 + (i % 7000)), out.data() + i);
    return out;
}

// The outcome of one awaited start(from:).
struct Start {
    bool returned = false;
    std::optional<AudioStreamError> error;
    // Exactly one of the two is set once the coroutine has finished; neither is set while start is
    // still awaiting.
    bool done() const { return returned || error; }
};
QCoro::Task<> run(PCMStreamingAudioPlayer &player, QUrl url, Start &outcome)
{
    try {
        co_await player.start(url);
        outcome.returned = true;
    } catch (const AudioStreamError &error) {
        // Only AudioStreamError is caught, so any other exception escapes the coroutine.
        outcome.error = error;
    }
}
} // namespace

class TestPCMStreamingAudioPlayer : public QObject {
    Q_OBJECT
    ScriptedHttpServer *server = nullptr;
    ManualClock *clock = nullptr;
    FakePcmOutput *output = nullptr;
    std::unique_ptr<PCMStreamingAudioPlayer> player;
    int finishedCount = 0;
    QList<AudioStreamError> failures;

    // Renders on the fake output first, then moves the clock 100 ms so that the player's
    // clock-driven work sees the rendered audio.
    void tick(double renderSeconds)
    {
        output->renderSeconds(renderSeconds);
        clock->advance(100ms);
    }

private Q_SLOTS:
    void init()
    {
        server = new ScriptedHttpServer(this);
        QVERIFY(server->listen());
        clock = new ManualClock(QDateTime::fromSecsSinceEpoch(0), this);
        auto fake = std::make_unique<FakePcmOutput>();
        output = fake.get();
        // The player takes ownership of the fake output, and `output` stays a non-owning view. The
        // 0.5 volume is checked later as output->volume.
        player = std::make_unique<PCMStreamingAudioPlayer>(0.5f, std::move(fake), clock);
        finishedCount = 0;
        failures.clear();
        player->onPlaybackFinished = [this] { ++finishedCount; };
        player->onFailure = [this](const AudioStreamError &e) { failures << e; };
    }
    void cleanup()
    {
        // The player is destroyed before the clock it was given, so it never outlives that
        // pointer.
        player.reset();
        delete clock;
        delete server;
    }

    void leadingSilence_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("silentBytes");
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("loud at once") << samples({-33}) << 0;
        // A sample counts as silent when its magnitude is at most 32: 32 and -32 give 4 silent
        // bytes, and 33 ends the run.
        QTest::newRow("32 and -32 are silence") << samples({32, -32, 33}) << 4;
        // -32768 is the one value whose magnitude does not fit in qint16, and it must still count
        // as loud.
        QTest::newRow("-32768 is loud") << samples({0, -32768}) << 2;
        QTest::newRow("first sound at byte 96,000") << recording(96000, 200000) << 96000;
        // 720000 bytes is 15 s at 48000 bytes per second, so the count stops there even though
        // 960000 bytes are silent.
        QTest::newRow("silence stops counting at 15 s") << recording(960000, 1000000) << 720000;
        // Five zero bytes hold two whole samples; the odd fifth byte is not counted.
        QTest::newRow("short and silent, odd byte dropped") << QByteArray(5, '\0') << 4;
    }
    void leadingSilence()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, silentBytes);
        QCOMPARE(PCMLeadingSilencePolicy::leadingSilentByteCount(data, 48000), silentBytes);
    }

    void startsAtThirtySecondsAndSchedulesHalfSeconds()
    {
        const QByteArray body = recording(0, 1'600'000);
        // The server sends 1,439,998 bytes and holds the rest until release, two bytes short of
        // the 30 s needed to start.
        server->setResponse("/r.pcm", {200, body, true, {}, 1'439'998});
        Start start;
        auto task = run(*player, server->url("/r.pcm"), start);
        // Duration comes from the announced length (1,600,000 / 48000 ≈ 33.3 s) before playback
        // starts.
        QTRY_COMPARE(player->duration(), 1'600'000 / 48000.0);
        QTest::qWait(50);
        QVERIFY(!start.done());
        QCOMPARE(output->startCount, 0);

        // The two released bytes reach 1,440,000, and the whole 30 s goes out as one scheduled
        // chunk.
        server->release(2);
        QTRY_VERIFY(start.returned);
        QVERIFY(player->isPlaying());
        QCOMPARE(output->volume, 0.5f);
        QCOMPARE(output->scheduledChunks.size(), 1);
        QCOMPARE(output->scheduledChunks[0].size(), 1'440'000);

        server->release(30000);
        // Of the 30000 new bytes, one half-second chunk of 24000 is scheduled and 6000 wait for
        // the next.
        QTRY_COMPARE(player->pendingByteCount(), 6000);
        QCOMPARE(output->scheduledChunks.size(), 2);
        QCOMPARE(output->scheduledChunks[1].size(), 24000);
        QVERIFY(!player->isDownloadFinished());

        // Underrun before the download ends: progress holds at the duration, no end.
        tick(40.0);
        QCOMPARE(player->progress(), player->duration());
        QCOMPARE(finishedCount, 0);

        server->releaseAll();
        QTRY_VERIFY(player->isDownloadFinished());
        QCOMPARE(player->pendingByteCount(), 0);
        // Everything received was scheduled, in order and without gaps.
        QByteArray scheduled;
        for (const auto &chunk : output->scheduledChunks)
            scheduled += chunk;
        QCOMPARE(scheduled, body);
        tick(0.05);
        // The 10 s render is longer than everything scheduled, so playback reaches its end and
        // finishes exactly once.
        tick(10);
        QCOMPARE(finishedCount, 1);
        QVERIFY(!player->isPlaying());
        QCOMPARE(player->progress(), player->duration());
        QCOMPARE(output->rendered, body.left(output->rendered.size()));
        // resume fails after the end, and a further second of clock time does not finish again.
        QVERIFY(!player->resume());
        clock->advance(1s);
        QCOMPARE(finishedCount, 1);
    }

    void shortRecordingPlaysWhenCompleteWithoutItsLeadingSilence()
    {
        const QByteArray body = recording(96000, 480001); // 10 s, 2 s silent, odd total
        // Only 1000 bytes are sent at first; the recording is under 30 s, so the test expects
        // playback to wait for the whole body.
        server->setResponse("/r.pcm", {200, body, true, {}, 1000});
        Start start;
        auto task = run(*player, server->url("/r.pcm"), start);
        QTRY_COMPARE(player->duration(), 480001 / 48000.0);
        server->release(1001); // odd pieces stay aligned
        server->releaseAll();
        QTRY_VERIFY(start.returned);
        QCOMPARE(player->leadingTrimmedByteCount(), 96000);
        QCOMPARE(player->duration(), (480001 - 96000) / 48000.0);
        // 384000 bytes starts after the 96000 trimmed bytes and drops the odd last byte of 480001.
        QCOMPARE(output->scheduledChunks, QList<QByteArray>{body.mid(96000, 384000)});

        player->pause();
        QVERIFY(player->isPaused() && !player->isPlaying());
        // A second pause changes nothing; resume still succeeds once.
        player->pause();
        QVERIFY(player->resume());
        // 90 ticks render 9 s, more than the roughly 8 s left after trimming, so playback ends
        // within the loop.
        for (int i = 0; i < 90; ++i)
            tick(0.1);
        QVERIFY(player->progress() <= player->duration());
        QCOMPARE(finishedCount, 1);
        QCOMPARE(output->rendered.size() % 2, 0);
        QVERIFY(failures.isEmpty());
    }

    void unplayableDownloadsFailTheStart_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("announce");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("error");
        QTest::newRow("error status") << 404 << true << QByteArray(100, 'x') << int(Kind::invalidResponse);
        QTest::newRow("no length") << 200 << false << QByteArray(100, 'x') << int(Kind::invalidResponse);
        // One byte drops to zero whole samples, and ten silent seconds are trimmed to nothing, so
        // both leave nothing to play.
        QTest::newRow("one byte") << 200 << true << QByteArray(1, 'x') << int(Kind::emptyResponse);
        QTest::newRow("ten silent seconds") << 200 << true << QByteArray(480000, '\0') << int(Kind::emptyResponse);
    }
    void unplayableDownloadsFailTheStart()
    {
        QFETCH(int, status);
        QFETCH(bool, announce);
        QFETCH(QByteArray, body);
        QFETCH(int, error);
        server->setResponse("/r.pcm", {status, body, announce});
        Start start;
        auto task = run(*player, server->url("/r.pcm"), start);
        QTRY_VERIFY(start.done());
        QVERIFY(start.error);
        QCOMPARE(int(start.error->kind()), error);
        // Errors before playback reach the awaiting caller and are not also passed to onFailure.
        QVERIFY(failures.isEmpty()); // thrown, not reported
        QVERIFY(!player->isPlaying());
    }

    void stopWhileBufferingCancelsTheStartAndIgnoresLateData()
    {
        server->setResponse("/r.pcm", {200, recording(0, 2'000'000), true, {}, 1000});
        Start start;
        auto task = run(*player, server->url("/r.pcm"), start);
        QTRY_VERIFY(player->duration() > 0);
        // Stop while the server still holds most of the body: start throws cancelled, and bytes
        // that arrive afterwards are dropped.
        player->stop();
        QTRY_VERIFY(start.error);
        QCOMPARE(start.error->kind(), Kind::cancelled);
        server->releaseAll();
        QTest::qWait(100);
        QCOMPARE(player->pendingByteCount(), 0);
        QCOMPARE(player->duration(), 0.0);
        QVERIFY(!player->resume());
    }

    void newStartCancelsTheEarlierOne()
    {
        server->setResponse("/a.pcm", {200, recording(0, 2'000'000), true, {}, 1000});
        Start first, second;
        auto a = run(*player, server->url("/a.pcm"), first);
        QTRY_VERIFY(player->duration() > 0);
        // /b is sent whole at once, so the second start can finish while /a is still held.
        server->setResponse("/b.pcm", {200, recording(0, 100000)});
        auto b = run(*player, server->url("/b.pcm"), second);
        QTRY_VERIFY(first.error);
        QCOMPARE(first.error->kind(), Kind::cancelled);
        QTRY_VERIFY(second.returned);
    }

    void failureAfterPlaybackBeganIsReported()
    {
        // 1,500,000 held bytes pass the 1,440,000 start point, so start returns before the
        // connection is aborted.
        server->setResponse("/r.pcm", {200, recording(0, 3'000'000), true, {}, 1'500'000});
        Start start;
        auto task = run(*player, server->url("/r.pcm"), start);
        QTRY_VERIFY(start.returned);
        server->abortConnection();
        // A failure after start has returned goes through onFailure as a transport error and
        // leaves the player neither playing nor paused.
        QTRY_COMPARE(failures.size(), 1);
        QCOMPARE(failures[0].kind(), Kind::transport);
        QVERIFY(!player->isPlaying() && !player->isPaused());
    }

    void failingOutputOrAddressFailsTheStart()
    {
        output->failStart = true;
        server->setResponse("/r.pcm", {200, recording(0, 100000)});
        Start start;
        auto task = run(*player, server->url("/r.pcm"), start);
        QTRY_VERIFY(start.done());
        QCOMPARE(start.error->kind(), Kind::outputFailed);

        Start local;
        auto other = run(*player, QUrl("file:///etc/passwd"), local);
        QTRY_VERIFY(local.done());
        QCOMPARE(local.error->kind(), Kind::unsupportedAddress);
        // The file URL is rejected without a request, so the server counts only the first start.
        QCOMPARE(server->requestCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPCMStreamingAudioPlayer)
#include "tst_pcm_streaming_audio_player.moc"
