#include "MusicStoreFixture.h"

#include "SoundServer.h"

#include <QElapsedTimer>
#include <QtEndian>

using namespace quorril;
using hushwend::test::MusicStoreFixture;

namespace {
// Seconds of samples louder than `threshold` in 24 kHz mono PCM.
double loudSeconds(const QByteArray &pcm, int threshold = 1500)
{
    qsizetype loud = 0;
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        loud += std::abs(int(qFromLittleEndian<qint16>(pcm.constData() + i))) > threshold;
    return double(loud) / 24000;
}
} // namespace

// Streamed music and recitations reach the sound server's null sink; what it
// plays is read back from the sink's monitor.
class TestMusicAudioDevice : public QObject {
    Q_OBJECT
    QProcess monitor;

    QByteArray capture(int ms)
    {
        monitor.readAllStandardOutput();
        QTest::qWait(ms);
        return monitor.readAllStandardOutput();
    }

    // Listens until `seconds` of loud sound have been heard or `deadlineMs`
    // has passed, and returns how much was heard: a slow machine (or a
    // sanitizer build) gets more time, a fast one is done at once.
    double listenFor(double seconds, int deadlineMs)
    {
        monitor.readAllStandardOutput();
        QByteArray heard;
        QElapsedTimer elapsed;
        elapsed.start();
        while (loudSeconds(heard) <= seconds && elapsed.elapsed() < deadlineMs) {
            QTest::qWait(100);
            heard += monitor.readAllStandardOutput();
        }
        return loudSeconds(heard);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!hushwend::test::soundServerReachable())
            QSKIP("no sound server is reachable (scripts/test starts a private PulseAudio)");
        QVERIFY(hushwend::test::startMonitorCapture(monitor));
    }
    void cleanupTestCase()
    {
        monitor.terminate();
        monitor.waitForFinished(5000);
    }

    void healingMusicAndRecitationAreHeard()
    {
        MusicStoreFixture f(false);
        f.options.clock = &Clock::system(); // real sound takes real time
        f.options.restorableTypes = {MusicPlaybackType::healing, MusicPlaybackType::sutraRecitation};
        f.media().setTrackSeconds(31);
        f.media().setRecitationSeconds(31);
        f.media().setPaceFactor(200);
        MusicPlayerStore &store = f.makeStore();
        QVERIFY(loudSeconds(capture(400)) < 0.05); // silence before play

        store.togglePlayback(f.character);
        QTRY_COMPARE_WITH_TIMEOUT(store.phase(), MusicPlayerStore::Phase::playing, 10000);
        const double music = listenFor(0.8, 6000);
        QVERIFY2(music > 0.8, qPrintable(QString::number(music)));
        store.stop();
        QTest::qWait(300);
        QVERIFY(loudSeconds(capture(500)) < 0.05);

        f.defaults.setString(QStringLiteral("quorril.musicPlayer.selectedType.imei.860000000000104"), "sutraRecitation");
        store.selectDeviceIMEI(QStringLiteral("860000000000104"));
        QCOMPARE(store.selectedType(), MusicPlaybackType::sutraRecitation);
        store.togglePlayback(f.character);
        QTRY_COMPARE_WITH_TIMEOUT(store.phase(), MusicPlayerStore::Phase::playing, 10000);
        const double recitation = listenFor(0.8, 6000);
        QVERIFY2(recitation > 0.8, qPrintable(QString::number(recitation)));
        store.stop();
    }
};

QTEST_MAIN(TestMusicAudioDevice)
#include "tst_music_audio_device.moc"
