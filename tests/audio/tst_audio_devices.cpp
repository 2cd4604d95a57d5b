/*
 * Integration tests that play PCM through ServerPcmOutput into a real sound server and record the
 * result. A capture of the sink's monitor runs for the whole test case and is read as 16-bit
 * little-endian samples at 24 kHz. Each test first drains what the monitor has buffered so far,
 * plays, then reads back only its own audio and measures how long or how loud it sounded. The last
 * test records the same monitor with VoiceInputRecorder and checks the MP3 it produces, decoding
 * it with mpg123 when that command is installed. Without a reachable sound server the whole case
 * is skipped.
 */
#include "audio/VoiceInputRecorder.h"
#include "platform/audio/ServerPcmOutput.h"

#include "Mp3Probe.h"
#include "SoundServer.h"
#include "TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>

using namespace quorril;

namespace {
// Builds n samples of a sine wave at amplitude 12000 as little-endian 16-bit values. For example,
// 2 s at 24000 Hz gives 48000 samples in 96000 bytes.
QByteArray tone(double seconds, int rate, double frequency)
{
    const qsizetype n = qsizetype(seconds * rate);
    QByteArray pcm(n * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        qToLittleEndian<qint16>(qint16(12000 * std::sin(2 * M_PI * frequency * double(i) / rate)),
                                pcm.data() + 2 * i);
    return pcm;
}

// Samples between the first and the last sample louder than `threshold`.
qsizetype soundingSpan(const QByteArray &pcm, int threshold = 2000)
{
    // A trailing odd byte is ignored.
    const qsizetype n = pcm.size() / 2;
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < n; ++i) {
        if (std::abs(int(qFromLittleEndian<qint16>(pcm.constData() + 2 * i))) > threshold) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // Returns 0 when no sample passes the threshold. Otherwise the count is inclusive: loud
    // samples at 10 and 19 give 10. Quiet zero crossings between them still count, so a gap or a
    // repeat inside the sound lengthens the span.
    return first < 0 ? 0 : last - first + 1;
}
} // namespace

// runtime supplies XDG_RUNTIME_DIR when the environment lacks one; as a member it lives as long as
// the tests. monitor is started once in initTestCase and shared by every test.
class TestAudioDevices : public QObject {
    Q_OBJECT
    QTemporaryDir runtime;
    // Reads the sink's monitor for the whole run.
    QProcess monitor;

private Q_SLOTS:
    void initTestCase()
    {
        if (!hushwend::test::soundServerReachable())
            QSKIP("no sound server is reachable (scripts/test starts a private PulseAudio)");
        // Sets the private directory only if none is set, so an existing session's runtime
        // directory is kept.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
            qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QVERIFY(hushwend::test::startMonitorCapture(monitor));
    }
    void cleanupTestCase()
    {
        // Stops the capture and waits up to 5 s for it to exit.
        monitor.terminate();
        monitor.waitForFinished(5000);
    }

    void speechPlayedThroughTheOutputReachesTheSinkWithItsLength()
    {
        // Throws away what the monitor captured earlier, so the span counts only this test's
        // playback.
        monitor.readAllStandardOutput();
        ServerPcmOutput output(24000);
        QVERIFY2(output.start(), qPrintable(output.errorString()));
        const QByteArray speech = tone(2.0, 24000, 440);
        // Schedules the first half now and the second half 400 ms into playback. A gap between
        // them would add silence inside the span; a repeat would add extra samples. Either would
        // push the span past the tolerance.
        output.schedule(speech.left(speech.size() / 2));
        output.play();
        QTest::qWait(400);
        output.schedule(speech.mid(speech.size() / 2)); // appended while playing: no gap
        // Waits until the output has played the full 48000 samples plus 2400 (0.1 s). The further
        // 500 ms gives the tail time to reach the monitor before stop.
        QTRY_VERIFY_WITH_TIMEOUT(output.sampleTime().value_or(0) >= 48000 + 2400, 6000);
        QTest::qWait(500);
        output.stop();
        const QByteArray captured = monitor.readAllStandardOutput();

        const qsizetype span = soundingSpan(captured);
        // 1200 samples is 50 ms at 24 kHz.
        QVERIFY2(std::abs(span - 48000) < 1200, qPrintable(QStringLiteral("heard %1 samples").arg(span)));
    }

    void pausingInTheMiddleLosesAndRepeatsNothing()
    {
        monitor.readAllStandardOutput();
        ServerPcmOutput output(24000);
        QVERIFY2(output.start(), qPrintable(output.errorString()));
        // Two seconds at one loud level: a pause that lost or repeated what the
        // server held (about 3,500 samples) would be heard.
        output.schedule(QByteArray(48000 * 2, '\x10'));
        output.play();
        // Pauses once the output reaches 24000 samples, which is one second in.
        QTRY_VERIFY_WITH_TIMEOUT(output.sampleTime().value_or(0) >= 24000, 6000);
        output.pause();
        const qint64 pausedAt = *output.sampleTime();
        QTest::qWait(300);
        // While paused the sample clock must not move, and the stream must stay open rather than
        // being stopped.
        QCOMPARE(*output.sampleTime(), pausedAt);
        QVERIFY(output.isRunning());
        output.play();
        QTRY_VERIFY_WITH_TIMEOUT(output.sampleTime().value_or(0) >= 48000 + 2400, 6000);
        QTest::qWait(500);
        output.stop();
        const QByteArray captured = monitor.readAllStandardOutput();
        qsizetype loud = 0;
        // Every byte is 0x10, so each played sample is 4112. Counting samples above 2000 therefore
        // counts played samples directly, and the expected total is 48000 plus or minus 1200.
        for (qsizetype i = 0; i + 1 < captured.size(); i += 2)
            loud += qFromLittleEndian<qint16>(captured.constData() + i) > 2000;
        QVERIFY2(std::abs(loud - 48000) < 1200, qPrintable(QStringLiteral("heard %1 samples").arg(loud)));
    }

    void theVolumeScalesWhatIsHeard()
    {
        monitor.readAllStandardOutput();
        ServerPcmOutput output(24000);
        // The volume is set before start. A quarter of 4112 is 1028, so played samples should fall
        // between 900 and 1150 and none should reach 1150.
        output.setVolume(0.25f);
        QVERIFY2(output.start(), qPrintable(output.errorString()));
        output.schedule(QByteArray(24000, '\x10')); // half a second at 4112
        output.play();
        // 12000 samples is the half second scheduled, plus a 2400-sample margin.
        QTRY_VERIFY_WITH_TIMEOUT(output.sampleTime().value_or(0) >= 12000 + 2400, 6000);
        output.stop();
        const QByteArray captured = monitor.readAllStandardOutput();
        qsizetype quarter = 0, louder = 0;
        for (qsizetype i = 0; i + 1 < captured.size(); i += 2) {
            const int sample = qFromLittleEndian<qint16>(captured.constData() + i);
            quarter += sample > 900 && sample < 1150;
            louder += sample >= 1150;
        }
        // More than 10000 of the 12000 played samples must sit at the quarter level, and none may
        // be louder.
        QVERIFY2(quarter > 10000 && louder == 0, qPrintable(QStringLiteral("%1 at a quarter, %2 louder")
                                                                .arg(quarter)
                                                                .arg(louder)));
    }

    void recordingFromTheSourceGivesAValidMp3()
    {
        // The source records the sink's monitor: play a tone while recording.
        ServerPcmOutput output(24000);
        QVERIFY(output.start());
        output.schedule(tone(3.0, 24000, 660));
        output.play();

        VoiceInputRecorder recorder;
        recorder.start();
        QCOMPARE(recorder.state(), VoiceInputRecorderState::recording);
        // A level above 0.04 shows the tone is reaching the recorder. A further 1.2 s of recording
        // follows.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.level() > 0.04, 5000);
        QTest::qWait(1200);
        recorder.stop();
        output.stop();
        QVERIFY2(recorder.state() == VoiceInputRecorderState::ready,
                 qPrintable(QStringLiteral("failed with error %1").arg(int(*recorder.error()))));
        QVERIFY(recorder.canSend());
        // The duration must lie between 1 and 7 seconds.
        QVERIFY2(recorder.duration() > 1.0 && recorder.duration() < 7,
                 qPrintable(QString::number(recorder.duration())));

        const QByteArray mp3 = *recorder.encodedMP3();
        // The file must start with 0xFF, the first byte of an MP3 frame's sync pattern.
        QCOMPARE(quint8(mp3[0]), quint8(0xFF));
        if (!hushwend::test::haveMpg123())
            QSKIP("the mpg123 command is not installed");
        const QByteArray pcm = hushwend::test::decodeWithMpg123(mp3, 16000);
        // Decoded at 16 kHz, the sample count must be within 3200 samples (0.2 s) of duration
        // times 16000.
        QVERIFY(std::abs(pcm.size() / 2 - qsizetype(recorder.duration() * 16000)) < 3200);
        // More than 16000 samples above 1000 means over a second of the tone survived encoding.
        QVERIFY(soundingSpan(pcm, 1000) > 16000);
    }
};

QTEST_MAIN(TestAudioDevices)
#include "tst_audio_devices.moc"
