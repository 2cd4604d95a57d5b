// One running program per user: the first launch takes the lock and listens,
// a later one hands over and the first is asked to come forward; a lock left
// by a process that has gone does not keep the next launch out.
#include "app/SingleInstance.h"

#include "TestSupport.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <future>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using quorril::SingleInstance;

class TestSingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void laterLaunchHandsOverToTheRunningOne()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/runtime";
        SingleInstance running(folder);
        QVERIFY(running.acquire());
        running.listen();
        QCOMPARE(hushwend::test::posixMode(folder), 0700);
        QSignalSpy activations(&running, &SingleInstance::activationRequested);

        SingleInstance later(folder);
        QVERIFY(!later.acquire());
        // The hand-over waits for the answer, which the running side's event loop gives.
        auto handedOver =
            std::async(std::launch::async, [&later] { return later.handOverToRunning(std::chrono::seconds(5)); });
        QTRY_VERIFY(handedOver.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QVERIFY(handedOver.get());
        QCOMPARE(activations.count(), 1);
    }

    // The program asks the running one before it connects to the display, which
    // would take a later launch half a second: here there is none to connect to.
    void laterProgramLaunchNeedsNoDisplay()
    {
#ifndef HUSHWEND_PROGRAM
        QSKIP("the program is not built");
#else
        QTemporaryDir runtime;
        SingleInstance running(runtime.path() + "/hushwend");
        QVERIFY(running.acquire());
        running.listen();
        QSignalSpy activations(&running, &SingleInstance::activationRequested);

        QProcess later;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        later.setProcessEnvironment(environment);
        later.setProcessChannelMode(QProcess::ForwardedChannels);
        QSignalSpy finished(&later, &QProcess::finished);
        later.start(HUSHWEND_PROGRAM, {});
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.exitCode(), 0);
        QCOMPARE(activations.count(), 1);
#endif
    }

    // An update's installer holds the hand-over lock while it swaps the install
    // folder: a launch then, though nothing holds the instance lock, is not the
    // running program; it waits and brings forward the version started next.
    void launchDuringAnUpdatesHandOverBringsTheNextOneForward()
    {
        QTemporaryDir dir;
        const int handOver = ::open(QFile::encodeName(dir.path() + "/instance.handover").constData(),
                                    O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(handOver >= 0);
        QCOMPARE(::flock(handOver, LOCK_EX), 0);

        SingleInstance during(dir.path(), "1.0.0");
        QVERIFY(!during.acquire());
        QVERIFY(!during.holdsLock());
        auto handedOver =
            std::async(std::launch::async, [&during] { return during.handOverToRunning(std::chrono::seconds(5)); });

        // The installer ends and starts the new version.
        ::close(handOver);
        SingleInstance next(dir.path(), "2.0.0");
        QVERIFY(next.acquire());
        next.listen();
        QSignalSpy activations(&next, &SingleInstance::activationRequested);
        QTRY_VERIFY(handedOver.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QVERIFY(handedOver.get());
        QVERIFY(!during.holdsLock());
        QCOMPARE(activations.count(), 1);
    }

    // A running copy comes forward for a launch of its own version or an older
    // one, and ends for a newer one, which then runs.
    void olderRunningCopyMakesWayForANewerLaunch_data()
    {
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("launched");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("newer launched") << "1.0.0" << "2.0.0" << true;
        QTest::newRow("same version") << "2.0.0" << "2.0.0" << false;
        QTest::newRow("older launched") << "2.0.0" << "1.0.0" << false;
        QTest::newRow("launch without a version") << "1.0.0" << "" << false;
    }

    void olderRunningCopyMakesWayForANewerLaunch()
    {
        QFETCH(QString, running);
        QFETCH(QString, launched);
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        auto first = std::make_unique<SingleInstance>(dir.path(), running);
        QVERIFY(first->acquire());
        first->listen();
        QSignalSpy activations(first.get(), &SingleInstance::activationRequested);
        int replacements = 0;
        // Ending lets go of the lock.
        connect(first.get(), &SingleInstance::replacementRequested, this, [&first, &replacements] {
            ++replacements;
            first.release()->deleteLater();
        });

        SingleInstance later(dir.path(), launched);
        QVERIFY(!later.acquire());
        auto handedOver =
            std::async(std::launch::async, [&later] { return later.handOverToRunning(std::chrono::seconds(5)); });
        QTRY_VERIFY(handedOver.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QVERIFY(handedOver.get());
        QCOMPARE(later.holdsLock(), replaced);
        QCOMPARE(replacements, replaced ? 1 : 0);
        if (!replaced)
            QCOMPARE(activations.count(), 1);
    }

    void strangersAreNotObeyed()
    {
        QTemporaryDir dir;
        SingleInstance running(dir.path());
        QVERIFY(running.acquire());
        running.listen();
        QSignalSpy activations(&running, &SingleInstance::activationRequested);
        QLocalSocket socket;
        socket.connectToServer(running.socketPath());
        QVERIFY(socket.waitForConnected(2000));
        socket.write("quit\n");
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(activations.count(), 0);
    }

    void nobodyAnsweringIsAFailure()
    {
        QTemporaryDir dir;
        SingleInstance running(dir.path());
        QVERIFY(running.acquire());
        running.listen();
        SingleInstance later(dir.path());
        QVERIFY(!later.acquire());
        // The running side never gets to its event loop here.
        QVERIFY(!later.handOverToRunning(std::chrono::milliseconds(300)));
    }

    void lockOfAGoneProcessIsTakenOver()
    {
        QTemporaryDir dir;
        // A lock file naming a process that no longer exists, and its socket file.
        QProcess gone;
        gone.start("true", {});
        QVERIFY(gone.waitForFinished());
        const qint64 deadPid = gone.processId();
        QFile lock(dir.path() + "/instance.lock");
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(deadPid > 0 ? deadPid : 999999) + "\n" + QCoreApplication::applicationName().toUtf8()
                   + "\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
        QFile socketFile(dir.path() + "/instance.socket");
        QVERIFY(socketFile.open(QIODevice::WriteOnly));
        socketFile.close();

        SingleInstance next(dir.path());
        QVERIFY(next.acquire());
        next.listen();
        QLocalSocket socket;
        socket.connectToServer(next.socketPath());
        QVERIFY(socket.waitForConnected(2000));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
