#include "UpdatePackageFixture.h"

#include "LocalService.h"
#include "TestSupport.h"
#include "UpdateRoutes.h"

#include <QDirIterator>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

using namespace hushwend::test;
using hushwend::local::LocalService;

namespace {

// The program built for tests: it trusts the tests' key.
const QString programPath = QStringLiteral(HUSHWEND_TEST_PROGRAM);

QString scratchTemplate()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/update-end-to-end-XXXXXX");
}

// An install folder holding the program at `version`, signed with the tests' key.
bool installProgram(const QString &folder, const QString &version)
{
    QDir().mkpath(folder + "/bin");
    return QFile::copy(programPath, folder + "/bin/hushwend")
        && hushwend::packaging::writeSignedManifest(folder, QString::fromLatin1(quorril::AppUpdateInstaller::applicationIdentifier),
                                                    version, testPrivateKey());
}

// The processes whose executable passes `matches` (the relaunched program is not our child).
QList<qint64> processesWhere(const std::function<bool(const QString &executable)> &matches)
{
    QList<qint64> found;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric && matches(QFileInfo("/proc/" + entry + "/exe").symLinkTarget()))
            found.append(pid);
    }
    return found;
}

QList<qint64> processesRunning(const QString &executable)
{
    return processesWhere([&executable](const QString &running) { return running == executable; });
}

// The old program, started so that nothing reaps it before the test does: the
// installer waits while it is a zombie, which holds the update's hand-over open
// after the program has ended.
struct UnreapedProgram {
    pid_t pid = 0;
    bool start(const QString &program, const QProcessEnvironment &environment)
    {
        const QByteArray path = QFile::encodeName(program);
        QList<QByteArray> variables;
        for (const QString &variable : environment.toStringList())
            variables.append(variable.toLocal8Bit());
        std::vector<char *> envp;
        for (QByteArray &variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        char *argv[] = {const_cast<char *>(path.constData()), nullptr};
        return ::posix_spawn(&pid, path.constData(), nullptr, nullptr, argv, envp.data()) == 0;
    }
    bool hasEnded() const
    {
        QFile stat(QString("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray text = stat.readAll();
        return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
    }
    // The exit status, -1 when it did not exit normally.
    int reap()
    {
        int status = 0;
        const pid_t reaped = ::waitpid(pid, &status, 0);
        pid = 0;
        return reaped > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~UnreapedProgram()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            reap();
        }
    }
};

// Whether `pid` waits for a file lock.
bool waitsForALock(qint64 pid)
{
    const QList<QByteArray> lines = readFile("/proc/locks").split('\n');
    return std::any_of(lines.begin(), lines.end(), [pid](const QByteArray &line) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        return fields.value(1) == "->" && fields.value(5) == QByteArray::number(pid);
    });
}

} // namespace

class TestAppUpdateEndToEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_service.start()); }

    void mandatoryUpdateIsInstalledAndTheNewVersionStarts()
    {
        // Five copies of the program live here at once (two installs, the package, the download and the
        // staged copy), over a gigabyte with a sanitizer build: beside the build, not in a small /tmp.
        QTemporaryDir root(scratchTemplate());
        const QString target = root.filePath("opt/Hushwend");
        QVERIFY(installProgram(target, "1.0.0"));
        QTemporaryDir packageFolder(scratchTemplate());
        QVERIFY(installProgram(packageFolder.filePath("Hushwend"), "2.0.0"));
        const QString zip = packageFolder.filePath("Hushwend-2.0.0.zip");
        QVERIFY(hushwend::packaging::writeZip(zip, hushwend::packaging::entriesOf(packageFolder.filePath("Hushwend"), "Hushwend")));
        hushwend::local::offerUpdate(m_service, "2.0.0", readFile(zip), true);

        QProcess version;
        version.start(target + "/bin/hushwend", {"--version"});
        QVERIFY(version.waitForFinished(10000));
        QCOMPARE(version.readAllStandardOutput().trimmed(), QByteArray("Hushwend 1.0.0"));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *folder : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString path = root.filePath(QString::fromLatin1(folder).toLower());
            QDir().mkpath(path);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            environment.insert(QString::fromLatin1(folder), path);
        }
        environment.insert("HUSHWEND_API_BASE_URL", m_service.restBaseUrl().toString());
        environment.insert("HUSHWEND_CHAT_URL", m_service.chatUrl().toString());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        UnreapedProgram old;
        QVERIFY(old.start(target + "/bin/hushwend", environment));

        // Checked, downloaded and verified at launch, then the panel waits for confirmation.
        QTRY_VERIFY_WITH_TIMEOUT(!versionChecksFrom("1.0.0").isEmpty(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_service.receivedRequests("/update/hushwend.zip").size(), 1, 20000);
        QString panel;
        QTRY_VERIFY_WITH_TIMEOUT(!(panel = visibleWindowOf(old.pid)).isEmpty(), 20000);
        QVERIFY(!old.hasEnded());

        // Return confirms, as the panel's button is its default action.
        QProcess key;
        key.start("xdotool", {"windowfocus", "--sync", panel, "key", "Return"});
        QVERIFY(key.waitForFinished(5000));
        QTRY_VERIFY_WITH_TIMEOUT(old.hasEnded(), 20000);

        // A launch while the installer waits to swap: it must not run on as the old version.
        const qsizetype oldChecks = versionChecksFrom("1.0.0").size();
        QProcess later;
        later.setProcessEnvironment(environment);
        later.setProcessChannelMode(QProcess::ForwardedChannels);
        later.start(target + "/bin/hushwend");
        QVERIFY(later.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(waitsForALock(later.processId()) || later.state() == QProcess::NotRunning
                                     || versionChecksFrom("1.0.0").size() > oldChecks,
                                 20000);
        QCOMPARE(old.reap(), 0);

        // It brings the new version forward and ends.
        QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, 40000);
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.exitCode(), 0);

        // The new version starts from the same place and says so to the service.
        QTRY_VERIFY_WITH_TIMEOUT(!versionChecksFrom("2.0.0").isEmpty(), 20000);
        version.start(target + "/bin/hushwend", {"--version"});
        QVERIFY(version.waitForFinished(10000));
        QCOMPARE(version.readAllStandardOutput().trimmed(), QByteArray("Hushwend 2.0.0"));
        QTRY_COMPARE(QDir(root.filePath("opt")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList({"Hushwend"}));

        const QList<qint64> relaunched = processesRunning(target + "/bin/hushwend");
        QCOMPARE(relaunched.size(), 1);
        // Nothing runs on from the old folder, and no copy asked as the old version again.
        const QString opt = root.filePath("opt") + "/";
        QCOMPARE(processesWhere([&opt](const QString &running) { return running.startsWith(opt); }), relaunched);
        QCOMPARE(versionChecksFrom("1.0.0").size(), oldChecks);
        ::kill(pid_t(relaunched.first()), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(processesRunning(target + "/bin/hushwend").isEmpty(), 10000);
    }

private:
    QList<hushwend::local::RestRequest> versionChecksFrom(const QString &version) const
    {
        QList<hushwend::local::RestRequest> found;
        for (const auto &request : m_service.receivedRequests("/config/getVersion"))
            if (request.header("appVersion") == version.toUtf8())
                found.append(request);
        return found;
    }

    static QString visibleWindowOf(qint64 pid)
    {
        QProcess search;
        search.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)});
        search.waitForFinished(5000);
        return QString::fromLatin1(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).value(0);
    }

    LocalService m_service;
};

QTEST_GUILESS_MAIN(TestAppUpdateEndToEnd)
#include "tst_appupdateendtoend.moc"
