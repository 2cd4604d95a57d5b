#include "LocalService.h"
#include "XdoTool.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// The real start-up path: every QML module the program imports is linked and
// loads, the pet window appears, and SIGTERM ends the program cleanly.
class TestProgramStart : public QObject {
    Q_OBJECT

    static QProcessEnvironment privateEnvironment(const QString &home, const hushwend::local::LocalService &service)
    {
        QProcessEnvironment environment = service.programEnvironment(home);
        // Messages go to the pipe we read, not to the journal.
        environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        environment.remove(QStringLiteral("QT_LOGGING_RULES"));
        return environment;
    }

    static bool petWindowIsMapped(qint64 pid)
    {
        return hushwend::test::xdotool(
            QStringLiteral("search --all --onlyvisible --pid %1 --name ^Hushwend$").arg(pid));
    }

    // Lines that the QML engine prints for a load, binding or type error.
    static QStringList qmlComplaints(const QString &output)
    {
        static const QRegularExpression complaint(QStringLiteral(
            "qml:|\\.qml|QML|ReferenceError|TypeError|SyntaxError|Cannot assign|Unable to assign|is not a type"
            "|is not installed|Binding loop|Cannot read property|failed to load"));
        QStringList lines;
        for (const QString &line : output.split(QLatin1Char('\n')))
            if (line.contains(complaint))
                lines.append(line);
        return lines;
    }

    static QStringList openedLibraries(qint64 pid)
    {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
        if (!maps.open(QIODevice::ReadOnly))
            return {};
        QStringList libraries;
        for (const QByteArray &line : maps.readAll().split('\n'))
            if (line.contains(".so"))
                libraries.append(QString::fromLocal8Bit(line.mid(line.lastIndexOf(' ') + 1)));
        libraries.removeDuplicates();
        return libraries;
    }

private Q_SLOTS:
    void startsShowsThePetAndQuitsOnSigterm()
    {
        hushwend::local::LocalService service;
        QVERIFY(service.start());
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QVERIFY(QDir().mkdir(home.filePath(QStringLiteral("runtime"))));
        QVERIFY(QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        QProcess program;
        program.setProcessEnvironment(privateEnvironment(home.path(), service));
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(HUSHWEND_PROGRAM), QStringList());
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
        const qint64 pid = program.processId();
        QString collected;
        auto output = [&program, &collected] {
            collected += QString::fromLocal8Bit(program.readAll());
            return collected;
        };

        QTRY_VERIFY_WITH_TIMEOUT(petWindowIsMapped(pid) || program.state() == QProcess::NotRunning, 30000);
        QVERIFY2(program.state() == QProcess::Running, qPrintable(output()));
        QVERIFY2(petWindowIsMapped(pid), qPrintable(output()));
        // It talks to the service it was pointed at.
        QTRY_VERIFY_WITH_TIMEOUT(!service.receivedRequests(QStringLiteral("/config/getVersion")).isEmpty(), 10000);
        // With no update to unpack and no sound, libarchive, the MP3 codecs and Qt
        // Multimedia (with PulseAudio) are not loaded. (libcrypto is linked: Qt's TLS
        // loads it at the first https request anyway.)
        const QStringList opened = openedLibraries(pid);
        QVERIFY2(!opened.isEmpty(), "the program's mappings could not be read");
        for (const char *unneeded :
             {"libarchive.so", "libmp3lame.so", "libmpg123.so", "libQt6Multimedia.so", "libpulse.so"})
            QVERIFY2(opened.filter(QLatin1String(unneeded)).isEmpty(), qPrintable(opened.join(QLatin1Char('\n'))));

        // A second launch hands over to the running program and ends without a pet of its own.
        QProcess second;
        second.setProcessEnvironment(privateEnvironment(home.path(), service));
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QStringLiteral(HUSHWEND_PROGRAM), QStringList());
        QVERIFY2(second.waitForStarted(10000), qPrintable(second.errorString()));
        const qint64 secondPid = second.processId();
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
        QVERIFY2(second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0,
                 second.readAll().constData());
        QVERIFY(!petWindowIsMapped(secondPid));
        QVERIFY2(program.state() == QProcess::Running, qPrintable(output()));

        QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
        // Polled so that the service answers while the program shuts down.
        QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, 20000);
        const QString all = output();
        QVERIFY2(program.exitStatus() == QProcess::NormalExit, qPrintable(all));
        QVERIFY2(program.exitCode() == 0, qPrintable(all));
        const QStringList complaints = qmlComplaints(all);
        QVERIFY2(complaints.isEmpty(), qPrintable(complaints.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestProgramStart)
#include "tst_program_start.moc"
