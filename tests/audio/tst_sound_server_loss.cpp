// Playback and recording against a sound server of the test's own that goes
// away while audio plays and comes back later: nothing aborts, not even at
// exit, and the output plays and the input records again once the server is
// back.
#include "ManualClock.h"
#include "MeditationDoubles.h"
#include "ScriptedTextChatClient.h"
#include "audio/ConversationAudioPlayer.h"
#include "audio/VoiceInputRecorder.h"
#include "conversation/MeditationActivityState.h"
#include "foundation/NotificationCenter.h"
#include "meditation/MeditationStore.h"
#include "platform/audio/ServerPcmOutput.h"

#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace quorril;

namespace {
QTemporaryDir *home = nullptr;

QProcessEnvironment serverEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home->path());
    environment.insert("PULSE_RUNTIME_PATH", home->filePath("pulse"));
    return environment;
}

bool runServerCommand(const QStringList &arguments)
{
    QProcess pulseaudio;
    pulseaudio.setProcessEnvironment(serverEnvironment());
    pulseaudio.start("pulseaudio", arguments);
    return pulseaudio.waitForFinished(10000) && pulseaudio.exitCode() == 0;
}

bool startServer()
{
    return runServerCommand({"-D", "--exit-idle-time=-1", "--disallow-exit", "-n",
                             "--load=module-native-protocol-unix", "--load=module-null-sink sink_name=loss_null",
                             "--load=module-remap-source source_name=loss_mic master=loss_null.monitor"});
}

bool stopServer()
{
    runServerCommand({"--kill"});
    // Gone for good, not still shutting down: a stream opened in between
    // would wait for a server that never answers.
    QTest::qWaitFor([] { return !runServerCommand({"--check"}); }, 5000);
    QTest::qWait(200);
    return !runServerCommand({"--check"});
}

// Moves `clock` on in the player's ticks until `done`, giving the sound server
// real time to play between them.
bool advanceUntil(quorril::ManualClock &clock, const std::function<bool()> &done)
{
    return QTest::qWaitFor([&] {
        clock.advance(std::chrono::milliseconds(100));
        return done();
    }, 15000);
}

// Records until half a second and more has arrived from the server, moving
// `clock` on for the recorder's meter; true when that ends in a recording
// ready to send.
bool recordsOnTheServer(quorril::VoiceInputRecorder &recorder, quorril::ManualClock &clock)
{
    recorder.start();
    if (recorder.state() != quorril::VoiceInputRecorderState::recording)
        return false;
    if (!advanceUntil(clock, [&] { return recorder.duration() > quorril::VoiceInputRecorder::shortestRecording; }))
        return false;
    recorder.stop();
    return recorder.state() == quorril::VoiceInputRecorderState::ready && recorder.canSend();
}
} // namespace

class TestSoundServerLoss : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty())
            QSKIP("pulseaudio is not installed");
        QVERIFY(startServer());
    }
    void cleanupTestCase() { stopServer(); }

    void outputSurvivesTheServerGoingAwayAndPlaysOnceItIsBack()
    {
        ServerPcmOutput output(24000);
        QVERIFY2(output.start(), qPrintable(output.errorString()));
        output.schedule(QByteArray(24000 * 2 * 5, '\x10'));
        output.play();
        QTRY_VERIFY(output.sampleTime().value_or(0) > 2400);

        // Paused at once, before the stream has heard that the server is gone
        // (as a quit right after does); then playing again finds no server.
        QVERIFY(runServerCommand({"--kill"}));
        output.pause();
        QVERIFY(stopServer());
        output.play();
        QTRY_VERIFY_WITH_TIMEOUT(!output.isRunning(), 5000);
        // What pausing, stopping and quitting do with an output.
        output.pause();
        output.play();
        output.reset();
        QVERIFY(!output.start());

        QVERIFY(startServer());
        // Opening connects again once the server is back.
        QTRY_VERIFY_WITH_TIMEOUT(output.start(), 15000);
        output.schedule(QByteArray(24000 * 2, '\x10'));
        output.play();
        QTRY_VERIFY(output.sampleTime().value_or(0) > 2400);
        QVERIFY(stopServer()); // gone again while playing, as the program quits
    }

    // A meditation playing when the server goes: the stream it had is dropped,
    // and the ticks go on opening it again, on the server once it is back
    // (restarted in place, it is away for a few ticks), or show the playback
    // failure when no server is there for two seconds.
    void meditationPlaysOnOrFailsWhenTheServerGoes_data()
    {
        QTest::addColumn<bool>("serverComesBack");
        QTest::newRow("server restarted") << true;
        QTest::newRow("server gone") << false;
    }
    void meditationPlaysOnOrFailsWhenTheServerGoes()
    {
        QFETCH(bool, serverComesBack);
        if (!runServerCommand({"--check"}))
            QVERIFY(startServer());
        ManualClock clock;
        NotificationCenter center;
        MeditationActivityState activity;
        hushwend::test::FakeMeditationAccount account;
        auto client = std::make_shared<hushwend::test::ScriptedTextChatClient>();
        auto player = std::make_shared<ConversationAudioPlayer>(nullptr, &clock);
        MeditationStore store(client, &account, player, &account, {&clock, &center, &activity});
        store.setDeviceIMEI(QStringLiteral("imei-1"));
        store.performPrimaryAction(AppLanguage::english, L10nKey::cultivationRequestCommand,
                                   L10nKey::cultivationThemeRequestCommandFormat);
        QTRY_COMPARE(client->requests.size(), 1);
        client->deliver({TextChatSocketEvent::pcm(QByteArray(45 * 48000, '\x10'))});
        QCOMPARE(store.phaseKind(), MeditationStore::PhaseKind::playable);
        QVERIFY(advanceUntil(clock, [&] { return player->progress() > 0.5; }));

        // A stream of the test's own on the same connection shows when the
        // server's going has been seen.
        ServerPcmOutput probe(24000);
        QVERIFY(probe.start());
        probe.play();
        QVERIFY(stopServer());
        QTRY_VERIFY_WITH_TIMEOUT(!probe.isRunning(), 5000);
        const double stalledAt = player->progress();
        for (int tick = 0; tick < 15; ++tick) {
            clock.advance(std::chrono::milliseconds(100));
            QVERIFY2(player->isPlaying(), qPrintable(QStringLiteral("stopped on tick %1").arg(tick + 1)));
        }
        QCOMPARE(store.phaseKind(), MeditationStore::PhaseKind::playable);
        if (serverComesBack) {
            QVERIFY(startServer());
            QVERIFY2(advanceUntil(clock, [&] { return player->progress() > stalledAt + 0.5; }),
                     qPrintable(QStringLiteral("the clock stayed at %1 s").arg(player->progress())));
            QVERIFY(player->isPlaying());
            QCOMPARE(store.phaseKind(), MeditationStore::PhaseKind::playable);
        } else {
            clock.advance(std::chrono::milliseconds(600));
            QVERIFY(!player->isPlaying());
            QTRY_COMPARE(store.phaseKind(), MeditationStore::PhaseKind::failed);
            QCOMPARE(store.phase(), MeditationStore::Phase::failed(L10nKey::meditationPlaybackFailed));
            QVERIFY(startServer());
        }
    }

    // Every recording opens its input on the server that is there then:
    // while the server is away a recording fails, and the next one, once it
    // is back, records on it at once, however long it was away.
    void recordingWorksOnceTheServerIsBack()
    {
        if (!runServerCommand({"--check"}))
            QVERIFY(startServer());
        ManualClock clock;
        VoiceInputRecorder recorder(nullptr, &clock);
        QVERIFY(recordsOnTheServer(recorder, clock));

        QVERIFY(stopServer());
        recorder.start();
        QCOMPARE(recorder.state(), VoiceInputRecorderState::failed);
        QCOMPARE(recorder.error(), VoiceInputRecorderError::recordingFailed);

        QVERIFY(startServer());
        QVERIFY(recordsOnTheServer(recorder, clock));
    }

    // Closed inside an owner's destructor, as the program quits, a stream
    // that turned the event loop would hand queued work to objects half
    // destroyed: closing must turn nothing.
    void closingAStreamDeliversNothingQueued()
    {
        if (!runServerCommand({"--check"}))
            QVERIFY(startServer());
        auto output = std::make_unique<ServerPcmOutput>(24000);
        QTRY_VERIFY_WITH_TIMEOUT(output->start(), 15000);
        output->schedule(QByteArray(24000 * 2, '\x10'));
        output->play();
        QTRY_VERIFY(output->sampleTime().value_or(0) > 2400);
        bool delivered = false;
        QObject owner;
        QMetaObject::invokeMethod(&owner, [&delivered] { delivered = true; }, Qt::QueuedConnection);
        output->pause();
        output.reset();
        QVERIFY(!delivered);
        QTRY_VERIFY(delivered);
    }

    // A spoken session near its end when the server stops, and the program
    // told to quit at moments spread over the next four seconds.
    void quitsCleanlyAfterTheServerStopsNearTheEndOfASession()
    {
        constexpr int runs = 20;
        for (int run = 0; run < runs; ++run) {
            if (!runServerCommand({"--check"}))
                QVERIFY(startServer());
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--speak-until-told")});
            QVERIFY(child.waitForStarted());
            QVERIFY2(child.waitForReadyRead(10000), "the session did not start playing");
            QCOMPARE(child.readLine().trimmed(), QByteArray("playing"));
            QTest::qWait(800 + run % 5 * 100); // the session is 1.2 s long
            QVERIFY(runServerCommand({"--kill"}));
            QTest::qWait(run * 4000 / runs);
            child.write("quit\n");
            QVERIFY(child.waitForFinished(15000));
            QVERIFY2(child.exitStatus() == QProcess::NormalExit, qPrintable(QStringLiteral("run %1 crashed").arg(run)));
            QCOMPARE(child.exitCode(), 0);
        }
    }
};

namespace {
// The child of quitsCleanlyAfterTheServerStopsNearTheEndOfASession: speaks
// 1.2 s through the speech player, says "playing", and quits when told.
int speakUntilTold(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ConversationAudioPlayer player;
    player.toggleMemory(QUuid::createUuid(),
                        GrowingPcm::copyOf(QByteArray(int(ConversationAudioPlayer::bytesPerSecond * 1.2), '\x10')), true);
    if (!player.isPlaying())
        return 2;
    std::puts("playing");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    return app.exec();
}
} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--speak-until-told") == 0)
        return speakUntilTold(argc, argv);
    // Before the first audio call: the sound server layer connects once.
    QTemporaryDir dir;
    home = &dir;
    qputenv("PULSE_RUNTIME_PATH", dir.filePath("pulse").toUtf8());
    qputenv("PULSE_SERVER", ("unix:" + dir.filePath("pulse/native")).toUtf8());
    QCoreApplication app(argc, argv);
    TestSoundServerLoss test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sound_server_loss.moc"
