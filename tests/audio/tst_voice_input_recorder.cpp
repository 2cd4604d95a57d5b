/*
 * Tests a voice input recorder that captures PCM from a fake input into a private temporary file
 * and encodes the result to MP3. A manual clock drives its periodic checks. init builds a fresh
 * recorder that owns the fake input and uses the shared clock. cleanup destroys the recorder
 * before the clock, then requires that no temporary recording files remain. A separate data-driven
 * test exercises WavFileRecorder directly: how it joins odd-sized buffers into whole 16-bit
 * samples and where it cuts at a time limit.
 */
#include "audio/VoiceInputRecorder.h"
#include "audio/WavFileRecorder.h"
#include "audio/WavPCMExtractor.h"
#include "ManualClock.h"
#include "foundation/PrivateFiles.h"

#include "FakePcmInput.h"
#include "Mp3Probe.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace quorril;
using namespace std::chrono_literals;
using hushwend::test::FakePcmInput;

class TestVoiceInputRecorder : public QObject {
    Q_OBJECT

    QTemporaryDir runtime;
    ManualClock *clock = nullptr;
    FakePcmInput *input = nullptr;
    std::unique_ptr<VoiceInputRecorder> recorder;

    // Lists recording files with the recorder's name prefix in the private temporary directory.
    // After cleanup this list must be empty.
    QStringList leftoverRecordings() const
    {
        return QDir(PrivateFiles::temporaryDirectory()).entryList({"vantelle-voice-input-*"}, QDir::Files);
    }

private Q_SLOTS:
    // Points XDG_RUNTIME_DIR at the test's own temporary directory before any recorder is created.
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8()); }
    void init()
    {
        // The clock starts at the epoch and only moves when a test calls advance.
        clock = new ManualClock(QDateTime::fromSecsSinceEpoch(0), this);
        auto fake = std::make_unique<FakePcmInput>();
        input = fake.get();
        // The recorder takes ownership of the fake input, so only a raw pointer is kept for
        // feeding and inspection.
        recorder = std::make_unique<VoiceInputRecorder>(std::move(fake), clock);
    }
    void cleanup()
    {
        // The recorder was given the clock, so the recorder is destroyed first, then the clock.
        recorder.reset();
        delete clock;
        QVERIFY(leftoverRecordings().isEmpty());
    }

    void recordingBecomesAnMp3OfTheRightLength()
    {
        QVERIFY(!recorder->canSend());
        recorder->stop(); // idle: nothing happens
        QCOMPARE(recorder->state(), VoiceInputRecorderState::idle);
        recorder->start();
        QCOMPARE(recorder->state(), VoiceInputRecorderState::recording);
        const QString path = recorder->recordingPath();
        QVERIFY(path.startsWith(PrivateFiles::temporaryDirectory()));
        // The recording file is readable and writable by its owner only.
        QCOMPARE(hushwend::test::posixMode(path), 0600);
        recorder->start(); // ignored while recording
        QCOMPARE(recorder->recordingPath(), path);

        input->powerDb = -160; // silence still shows a small level
        input->feedSeconds(0.75);
        // Duration and level are checked only after a 50 ms clock tick, because the recorder
        // samples them on its timer.
        clock->advance(50ms);
        QCOMPARE(recorder->duration(), 0.75);
        // Even at -160 dB the level shows a floor of 0.04 rather than zero.
        QCOMPARE(recorder->level(), 0.04);
        input->powerDb = -6;
        input->feedSeconds(0.75, 12000);
        clock->advance(50ms);
        // 0.75 s plus 0.75 s gives 1.5 s.
        QCOMPARE(recorder->duration(), 1.5);
        QCOMPARE(recorder->level(), 1.0);

        recorder->stop();
        QCOMPARE(recorder->state(), VoiceInputRecorderState::ready);
        QVERIFY(recorder->canSend());
        QCOMPARE(recorder->level(), 0.0);
        // A mode of -1 means the temporary file no longer exists after stop.
        QCOMPARE(hushwend::test::posixMode(path), -1);
        // Stopping leaves no timers running on the clock.
        QCOMPARE(clock->activeTimerCount(), 0);

        if (!hushwend::test::haveMpg123())
            QSKIP("the mpg123 command is not installed");
        const QByteArray pcm = hushwend::test::decodeWithMpg123(*recorder->encodedMP3(), 16000);
        // The encoder adds its delay and pads the last frame: well under 0.2 s.
        QVERIFY2(std::abs(pcm.size() / 2 - 24000) < 3200, qPrintable(QString::number(pcm.size() / 2)));

        recorder->cancel();
        QCOMPARE(recorder->state(), VoiceInputRecorderState::idle);
        QVERIFY(!recorder->encodedMP3());
    }

    void recordingStopsByItselfAtSixtySeconds()
    {
        recorder->start();
        // The extra second is already fed, but the 60 s cap is applied only on the next clock
        // tick.
        input->feedSeconds(61);
        QCOMPARE(recorder->state(), VoiceInputRecorderState::recording);
        clock->advance(50ms);
        QCOMPARE(recorder->state(), VoiceInputRecorderState::ready);
        // Duration is cut to exactly 60 s, not the 61 s that was fed.
        QCOMPARE(recorder->duration(), 60.0);
        QVERIFY(!input->isCapturing());
        if (!hushwend::test::haveMpg123())
            QSKIP("the mpg123 command is not installed");
        const QByteArray pcm = hushwend::test::decodeWithMpg123(*recorder->encodedMP3(), 16000);
        // 960000 samples is 60 s at 16 kHz.
        QVERIFY(std::abs(pcm.size() / 2 - 960000) < 3200);
    }

    void shortRecordingFailsAndLeavesNoFile()
    {
        recorder->start();
        // 0.4 s of audio is rejected as too short when stopped.
        input->feedSeconds(0.4);
        clock->advance(50ms);
        recorder->stop();
        QCOMPARE(recorder->state(), VoiceInputRecorderState::failed);
        QCOMPARE(recorder->error(), VoiceInputRecorderError::recordingTooShort);
        QVERIFY(!recorder->canSend());
    }

    void missingOrFailingInputDevice()
    {
        input->failStart = true;
        recorder->start();
        // A device that fails to start sends the recorder straight to failed, without leaving a
        // file behind.
        QCOMPARE(recorder->state(), VoiceInputRecorderState::failed);
        QCOMPARE(recorder->error(), VoiceInputRecorderError::recordingFailed);
        QVERIFY(leftoverRecordings().isEmpty());

        input->failStart = false;
        recorder->start();
        input->feedSeconds(1);
        input->breakDevice();
        // Breaking the device moves the recorder to failed at once, with no clock tick needed.
        QCOMPARE(recorder->state(), VoiceInputRecorderState::failed);
        QCOMPARE(recorder->error(), VoiceInputRecorderError::recordingFailed);
        // Runs pending deferred deletions first, so the later tick happens after any object
        // released by deleteLater is gone. The failed state must survive that tick.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        clock->advance(50ms);
        QCOMPARE(recorder->state(), VoiceInputRecorderState::failed);
    }

    void wavFileKeepsWholeSamplesInOrderUpToTheLimit_data()
    {
        QTest::addColumn<QList<int>>("bufferSizes");
        QTest::addColumn<double>("maxSeconds");
        QTest::addColumn<int>("keptBytes");
        QTest::newRow("even buffers") << QList<int>{4, 6} << 1.0 << 10;
        // 3+1+5+2 is 11 bytes. The split samples join up into 10 bytes, and the last odd byte is
        // dropped.
        QTest::newRow("odd buffers join up, a last odd byte is dropped") << QList<int>{3, 1, 5, 2} << 1.0 << 10;
        // Five single bytes make two whole samples, so 4 bytes are kept.
        QTest::newRow("single bytes") << QList<int>{1, 1, 1, 1, 1} << 1.0 << 4;
        // 0.001 s at 16 kHz is 16 samples.
        QTest::newRow("cut inside the buffer that reaches the limit") << QList<int>{3, 40} << 0.001 << 32;
    }
    void wavFileKeepsWholeSamplesInOrderUpToTheLimit()
    {
        QFETCH(QList<int>, bufferSizes);
        QFETCH(double, maxSeconds);
        QFETCH(int, keptBytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("recording.wav");
        FakePcmInput source;
        WavFileRecorder wav(source);
        QVERIFY(wav.record(path, maxSeconds));
        QByteArray fed;
        for (const int size : bufferSizes) {
            QByteArray buffer(size, Qt::Uninitialized);
            for (char &byte : buffer)
                byte = char(fed.size() + (&byte - buffer.data()) + 1);
            fed += buffer;
            source.feed(buffer);
        }
        wav.stop();
        QVERIFY(!source.isCapturing());
        // 32000 bytes per second is 16000 Hz times 2 bytes per sample.
        QCOMPARE(wav.currentTime(), keptBytes / 32000.0);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto pcm = WavPCMExtractor::pcmData(file.readAll());
        QVERIFY(pcm);
        // The WAV file must hold exactly the first keptBytes bytes that were fed, in order.
        QCOMPARE(*pcm, fed.left(keptBytes));
    }

    void cancelDiscardsTheRecording()
    {
        recorder->start();
        input->feedSeconds(2);
        recorder->cancel();
        QCOMPARE(recorder->state(), VoiceInputRecorderState::idle);
        QCOMPARE(recorder->duration(), 0.0);
        QVERIFY(!input->isCapturing());
        QCOMPARE(clock->activeTimerCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestVoiceInputRecorder)
#include "tst_voice_input_recorder.moc"
