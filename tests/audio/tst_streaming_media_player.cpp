/*
 * Tests a streaming media player that reads from an in-memory download resource fed by a scripted
 * local HTTP server, with a fake PCM output in place of the sound device. Each test starts the
 * download, builds the player with a factory that hands out the fake output, and then moves
 * playback time forward by rendering seconds of audio on that fake. The cases cover playing while
 * the body is still arriving, a body with no usable MP3 frames, and a connection that is aborted
 * during the download.
 */
#include "audio/MP3Encoder.h"
#include "audio/MemoryStreamingAudioResource.h"
#include "platform/audio/StreamingMediaPlayer.h"

#include "FakePcmOutput.h"
#include "ScriptedHttpServer.h"

#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <cmath>

using namespace quorril;
using hushwend::test::FakePcmOutput;
using hushwend::test::ScriptedHttpServer;

namespace {
// Builds mono 16-bit little-endian samples of a 440 Hz sine at amplitude 9000. For example, 4.0 s
// at 16000 Hz gives 64000 samples, which is 128000 bytes.
QByteArray tone(double seconds, int rate)
{
    // The cast truncates, so any fractional last sample is dropped.
    const qsizetype n = qsizetype(seconds * rate);
    QByteArray pcm(n * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        qToLittleEndian<qint16>(qint16(9000 * std::sin(2 * M_PI * 440 * double(i) / rate)), pcm.data() + 2 * i);
    return pcm;
}
} // namespace

class TestStreamingMediaPlayer : public QObject {
    Q_OBJECT
    ScriptedHttpServer *server = nullptr;
    // A QPointer becomes null when the player destroys its output. It also stays null when the
    // factory was never called, which the failure test checks.
    QPointer<FakePcmOutput> output;

    StreamingMediaPlayer::OutputFactory factory()
    {
        // The player calls this with the sample rate it found in the stream. A raw observer is
        // kept before ownership moves out in the unique_ptr.
        return [this](int rate) {
            auto fake = std::make_unique<FakePcmOutput>(rate);
            output = fake.get();
            return fake;
        };
    }

private Q_SLOTS:
    void init()
    {
        server = new ScriptedHttpServer(this);
        QVERIFY(server->listen());
    }
    void cleanup() { delete server; }

    void playsAnMp3WhileItDownloads()
    {
        const QByteArray mp3 = *MP3Encoder::encodeMonoPCM(tone(4.0, 16000), 16000, 96);
        // The last field is a third of the body size. The rest of the body is sent only after
        // releaseAll below, so readiness and the first duration estimate must come from a partial
        // download.
        server->setResponse("/music.mp3", {200, mp3, true, {}, mp3.size() / 3});
        MemoryStreamingAudioResource resource(server->url("/music.mp3"), MemoryStreamingAudioFormat::mp3());
        resource.start();
        StreamingMediaPlayer player(resource, factory());
        QSignalSpy finished(&player, &StreamingMediaPlayer::playbackFinished);
        // QTRY keeps the event loop running until enough data has arrived to learn the format.
        QTRY_COMPARE(player.status(), StreamingMediaPlayer::Status::readyToPlay);
        QCOMPARE(output->sampleRate(), 16000);
        QVERIFY(std::abs(player.duration() - 4.0) < 0.3); // estimated from the announced length

        player.play();
        QVERIFY(player.isPlaying());
        QVERIFY(output->isRunning() && output->isPlaying());
        output->renderSeconds(0.5);
        // The exact comparison holds because playback time is taken from the frames the output has
        // rendered.
        QCOMPARE(player.currentTime(), 0.5);
        player.pause();
        QVERIFY(!player.isPlaying());
        output->renderSeconds(0.5); // nothing plays while paused
        QCOMPARE(player.currentTime(), 0.5);
        player.play();

        server->releaseAll();
        // At most 200 rounds of 0.25 s is 50 s of rendering, far more than 4 s, so the limit is
        // reached only if playback stalls.
        for (int i = 0; i < 200 && finished.isEmpty(); ++i) {
            output->renderSeconds(0.25);
            QTest::qWait(20);
        }
        QCOMPARE(finished.size(), 1);
        QVERIFY(!player.isPlaying());
        // The encoder's delay and frame padding add well under 0.2 s.
        QVERIFY2(std::abs(player.duration() - 4.0) < 0.2, qPrintable(QString::number(player.duration())));
        // Rendered bytes divided by 2 gives the sample count. It must equal duration times 16000,
        // so after finishing, duration is the length that was actually played.
        QCOMPARE(output->rendered.size() / 2, qsizetype(player.duration() * 16000));
        // Waits longer to prove that playbackFinished is emitted only once.
        QTest::qWait(100);
        QCOMPARE(finished.size(), 1);
    }

    void mp3WithoutFrameHeaderFails()
    {
        // 100000 'x' bytes contain no MP3 frame header.
        server->setResponse("/noise.mp3", {200, QByteArray(100000, 'x')});
        MemoryStreamingAudioResource resource(server->url("/noise.mp3"), MemoryStreamingAudioFormat::mp3());
        resource.start();
        StreamingMediaPlayer player(resource, factory());
        QSignalSpy failed(&player, &StreamingMediaPlayer::failed);
        player.play();
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(player.status(), StreamingMediaPlayer::Status::failed);
        QCOMPARE(player.error()->kind(), AudioStreamError::Kind::invalidMediaData);
        QVERIFY(!output);
    }

    void brokenDownloadFailsThePlayer()
    {
        const QByteArray mp3 = *MP3Encoder::encodeMonoPCM(tone(4.0, 16000), 16000, 96);
        // Only 5000 bytes are sent before the connection is aborted.
        server->setResponse("/music.mp3", {200, mp3, true, {}, 5000});
        MemoryStreamingAudioResource resource(server->url("/music.mp3"), MemoryStreamingAudioFormat::mp3());
        resource.start();
        StreamingMediaPlayer player(resource, factory());
        QSignalSpy failed(&player, &StreamingMediaPlayer::failed);
        QTRY_COMPARE(player.status(), StreamingMediaPlayer::Status::readyToPlay);
        server->abortConnection();
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(player.error()->kind(), AudioStreamError::Kind::transport);
        // After a transport error, either playback has stopped or the status reports the failure.
        QVERIFY(!player.isPlaying() || player.status() == StreamingMediaPlayer::Status::failed);
    }
};

QTEST_GUILESS_MAIN(TestStreamingMediaPlayer)
#include "tst_streaming_media_player.moc"
