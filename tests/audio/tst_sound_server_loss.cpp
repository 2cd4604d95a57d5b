// Playback against a sound server of the test's own that goes away while
// audio plays and comes back later: nothing aborts, not even at exit, and
// the output plays again once the server is back.
#include "platform/audio/QtPcmOutput.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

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
                             "--load=module-native-protocol-unix", "--load=module-null-sink sink_name=loss_null"});
}

bool stopServer()
{
    runServerCommand({"--kill"});
    // Gone for good, not still shutting down: a stream opened in between
    // would wait inside Qt for a server that never answers.
    QTest::qWaitFor([] { return !runServerCommand({"--check"}); }, 5000);
    QTest::qWait(200);
    return !runServerCommand({"--check"});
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
        QtPcmOutput output(24000);
        QVERIFY2(output.start(), qPrintable(output.errorString()));
        output.schedule(QByteArray(24000 * 2 * 5, '\x10'));
        output.play();
        QTRY_VERIFY(output.sampleTime().value_or(0) > 2400);

        // Paused at once, before Qt has heard that the server is gone (as a
        // quit right after does); then playing again finds no server.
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
        // The sound server layer connects again a few seconds after it lost the server.
        QTRY_VERIFY_WITH_TIMEOUT(output.start(), 15000);
        output.schedule(QByteArray(24000 * 2, '\x10'));
        output.play();
        QTRY_VERIFY(output.sampleTime().value_or(0) > 2400);
        QVERIFY(stopServer()); // gone again while playing, as the program quits
    }
};

int main(int argc, char **argv)
{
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
