// Kills an update's install at random moments while it puts a new version in
// place across file systems (the workspace in memory, the install folder on
// disk), then starts as the program would and checks what it finds:
//   update-interruptions [--trials 30] [--megabytes 150]
//                        [--install-root /var/tmp] [--workspace-root $XDG_RUNTIME_DIR or /dev/shm]
// Each trial installs 1.0, puts a verified 2.0 in a workspace and runs the
// "program" (this tool, in a child process), which starts the installer and
// ends. At a random moment the child and every process working on the
// trial get SIGKILL: odd trials anywhere within one uninterrupted install's
// duration, even ones after the program has ended (while the installer
// swaps). Then the next start's recovery runs. A trial passes when the install folder is whole
// (every file its manifest lists, nothing else, its program answers) and
// nothing else is left beside it.
#include "UpdateBench.h"
#include "UpdatePackaging.h"

#include "update/AppUpdateHandOver.h"
#include "update/AppUpdateInstaller.h"
#include "update/AppUpdateManifest.h"
#include "update/AppUpdateWorkspaces.h"
#include "foundation/Clock.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <openssl/evp.h>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>

using namespace quorril;

namespace {

// The same identifier goes into both signed manifests and into isWhole's re-description, so the
// two manifests compare like with like.
const QString identifier = QString::fromLatin1(AppUpdateInstaller::applicationIdentifier);

// Waits with no timeout. The result is true only for a normal exit with code 0, so a crash, a
// non-zero code or a program that never starts all give false.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A fresh Ed25519 key for each run of the tool, returned as its 32 raw bytes. The result is empty
// on failure, which main treats as a setup failure.
QByteArray newPrivateKey()
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                           &EVP_PKEY_free);
    QByteArray raw(32, '\0');
    size_t length = raw.size();
    if (!key || EVP_PKEY_get_raw_private_key(key.get(), reinterpret_cast<unsigned char *>(raw.data()), &length) != 1)
        return {};
    return raw;
}

// programPath names the script that makeInstallLikeFolder writes, which the installer and isWhole
// both run.
AppUpdateInstaller::Configuration configuration(const QString &workspaceRoot, const QByteArray &publicKey,
                                                const QString &target)
{
    AppUpdateInstaller::Configuration configuration;
    configuration.workspaceRoot = workspaceRoot;
    configuration.publicKey = publicKey;
    configuration.installFolder = target;
    configuration.programPath = QStringLiteral("bin/hushwend");
    return configuration;
}

// The child: the running program that confirms the update and quits.
int launch(const QStringList &arguments)
{
    // Reports 1.0 as the running version, which is the version each trial's target holds at the
    // start.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    // The arguments arrive in the order that main passes them to the child: replacement,
    // workspace, target, workspace root and the public key in hex.
    const PreparedAppUpdate prepared{arguments[0], arguments[1]};
    AppUpdateInstaller installer(configuration(arguments[3], QByteArray::fromHex(arguments[4].toLatin1()), arguments[2]),
                                 Clock::system());
    bool launched = false;
    // Any exception from launchInstaller is swallowed and leaves launched false, so the child's
    // exit code alone tells the parent whether the installer started.
    auto start = [&]() -> QCoro::Task<> {
        try {
            co_await installer.launchInstaller(prepared);
            launched = true;
        } catch (...) {
        }
    };
    // waitFor runs an event loop until the task finishes, so the child exits only after
    // launchInstaller has returned or thrown.
    QCoro::waitFor(start());
    return launched ? 0 : 1;
}

// The processes whose command line mentions `text` (the trial's folders).
QList<pid_t> processesMentioning(const QByteArray &text)
{
    // Scans every numeric entry in /proc and matches the raw command line, whose arguments are
    // NUL-separated, against text. It skips this tool's own pid so that it never kills itself. A
    // process that ends between the listing and the read fails to open and is skipped.
    QList<pid_t> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const pid_t pid = entry.toInt(&numeric);
        if (!numeric || pid == ::getpid())
            continue;
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().contains(text))
            found << pid;
    }
    return found;
}

// The manifest's file list must equal a fresh description of the folder on disk under the same
// version, and bin/hushwend --version must then exit 0. Any missing version, unreadable manifest
// or failed description gives false.
bool isWhole(const QString &folder)
{
    const std::optional<QString> version = AppUpdateManifest::versionIn(folder);
    QFile file(folder + QStringLiteral("/manifest.json"));
    if (!version || !file.open(QIODevice::ReadOnly))
        return false;
    const std::optional<AppUpdateManifest> manifest = AppUpdateManifest::fromJson(file.readAll());
    const std::optional<AppUpdateManifest> actual = AppUpdateManifest::describe(folder, identifier, *version);
    return manifest && actual && actual->files == manifest->files
        && run(folder + QStringLiteral("/bin/hushwend"), {QStringLiteral("--version")});
}

// Lists every entry in the target's parent folder, hidden ones included, except the target itself.
// If opt/ holds Hushwend and a leftover folder, the result is just that leftover's name, and an
// empty list means nothing was left beside the target.
QStringList besides(const QString &target)
{
    QStringList names = QFileInfo(target).dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.removeAll(QFileInfo(target).fileName());
    return names;
}

} // namespace

int main(int argc, char **argv)
{
    // The installer's helper is the running program: this tool, in the child.
    if (const std::optional<int> status = AppUpdateHandOver::runHelperCommand(argc, argv))
        return *status;
    // The helper check above comes before the application object and the option parsing, so a
    // helper invocation never reaches this code.
    QCoreApplication application(argc, argv);
    const QStringList all = application.arguments();
    // Seven arguments are the program, --launch and the five values that the trial loop passes to
    // the child.
    if (all.size() == 7 && all[1] == QLatin1String("--launch"))
        return launch(all.mid(2));

    QCommandLineParser parser;
    const QCommandLineOption trialsOption(QStringLiteral("trials"), QStringLiteral("Interrupted installs."),
                                          QStringLiteral("n"), QStringLiteral("30"));
    const QCommandLineOption sizeOption(QStringLiteral("megabytes"), QStringLiteral("Size of the install."),
                                        QStringLiteral("n"), QStringLiteral("150"));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QCommandLineOption workspaceOption(QStringLiteral("workspace-root"), QStringLiteral("Holds the workspaces."),
                                             QStringLiteral("folder"),
                                             runtime.isEmpty() ? QStringLiteral("/dev/shm") : runtime);
    const QCommandLineOption installOption(QStringLiteral("install-root"), QStringLiteral("Holds the installs."),
                                           QStringLiteral("folder"), QStringLiteral("/var/tmp"));
    parser.addOptions({trialsOption, sizeOption, workspaceOption, installOption});
    parser.addHelpOption();
    parser.process(application);
    // A value that is not a number becomes 0. Then only the base trial runs, the summary reads 0
    // of 0, and the tool exits 0.
    const int trials = parser.value(trialsOption).toInt();

    // QTemporaryDir fills in the XXXXXX part. Both folders are removed when main returns, on the
    // failure paths too.
    QTemporaryDir installs(parser.value(installOption) + QStringLiteral("/update-interruptions-XXXXXX"));
    QTemporaryDir workspaces(parser.value(workspaceOption) + QStringLiteral("/update-interruptions-XXXXXX"));
    const QString workspaceRoot = workspaces.filePath(QStringLiteral("updates"));
    // The two st_dev values only decide whether the header line says one file system or two.
    struct stat installDevice {}, workspaceDevice {};
    const QByteArray privateKey = newPrivateKey();
    const QByteArray publicKey = hushwend::packaging::publicKeyOf(privateKey);
    // Both templates are built and signed once, and each trial copies them with cp -a, which keeps
    // the executable bits.
    const QString oldTemplate = installs.filePath(QStringLiteral("templates/1.0/Hushwend"));
    const QString newTemplate = installs.filePath(QStringLiteral("templates/2.0/Hushwend"));
    if (!installs.isValid() || !workspaces.isValid() || privateKey.isEmpty()
        || !hushwend::bench::makeInstallLikeFolder(oldTemplate, parser.value(sizeOption).toInt())
        || !hushwend::packaging::writeSignedManifest(oldTemplate, identifier, QStringLiteral("1.0"), privateKey)
        || !hushwend::bench::makeInstallLikeFolder(newTemplate, parser.value(sizeOption).toInt())
        || !hushwend::packaging::writeSignedManifest(newTemplate, identifier, QStringLiteral("2.0"), privateKey)
        || ::stat(QFile::encodeName(installs.path()).constData(), &installDevice) != 0
        || ::stat(QFile::encodeName(workspaces.path()).constData(), &workspaceDevice) != 0) {
        std::fprintf(stderr, "update-interruptions: cannot set up in %s and %s\n", qPrintable(installs.path()),
                     qPrintable(workspaces.path()));
        return 1;
    }
    std::printf("installs in %s, workspaces in %s (%s file systems), %s MiB\n", qPrintable(installs.path()),
                qPrintable(workspaces.path()), installDevice.st_dev == workspaceDevice.st_dev ? "one" : "two different",
                qPrintable(parser.value(sizeOption)));
    // The in-process installer used for recovery below sees 1.0 as the running version, as the
    // child does.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));

    // Both are set by trial 0 and bound the kill moments of every later trial.
    qint64 uninterrupted = 0;
    qint64 programEnded = 0;
    int whole = 0;
    int clean = 0;
    std::printf("%-6s %-9s %-9s %-7s %-22s %s\n", "trial", "kill (ms)", "version", "whole", "left beside, killed",
                "left after the next start");
    // The loop runs trials + 1 times, because trial 0 is the uninterrupted baseline and is left
    // out of the whole and clean counts.
    for (int trial = 0; trial <= trials; ++trial) {
        const QString trialFolder = installs.filePath(QStringLiteral("trial-%1").arg(trial));
        const QString target = trialFolder + QStringLiteral("/opt/Hushwend");
        // Each trial gets a new workspace, and an empty path counts as a setup failure.
        const QString workspace = AppUpdateWorkspaces::create(workspaceRoot);
        const QString replacement = workspace + QStringLiteral("/expanded/Hushwend");
        // Only the target's parent is created, so cp -a makes the target itself as a copy of the
        // 1.0 template. The replacement goes to workspace/expanded/Hushwend.
        if (workspace.isEmpty() || !QDir().mkpath(QFileInfo(target).path()) || !QDir().mkpath(workspace + "/expanded")
            || !run(QStringLiteral("cp"), {QStringLiteral("-a"), oldTemplate, target})
            || !run(QStringLiteral("cp"), {QStringLiteral("-a"), newTemplate, replacement})) {
            std::fprintf(stderr, "update-interruptions: cannot set up trial %d\n", trial);
            return 1;
        }
        QProcess child;
        // The child is this same binary, which takes the --launch branch in main.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--launch"), replacement, workspace, target, workspaceRoot,
                     QString::fromLatin1(publicKey.toHex())});
        QElapsedTimer timer;
        timer.start();
        // Any process whose command line holds this trial's folder is treated as part of the
        // trial, both when waiting for it and when killing it.
        const QByteArray mark = QFile::encodeName(trialFolder);
        // Trial 0 runs to its end and sets the window the others are killed in.
        qint64 killAt = -1;
        // Trial 0 waits for the child, takes that time as programEnded, then polls every 5 ms
        // until no process mentions the folder. The total is the length of one uninterrupted
        // install.
        if (trial == 0) {
            child.waitForFinished(-1);
            programEnded = timer.elapsed();
            while (!processesMentioning(mark).isEmpty())
                QThread::msleep(5);
            uninterrupted = timer.elapsed();
        } else {
            // bounded(n) yields 0 to n - 1, so the + 1 lets the kill land on uninterrupted itself.
            // With programEnded 40 and uninterrupted 900, an odd trial kills somewhere in 0 to 900
            // ms and an even trial in 40 to 900 ms.
            const qint64 from = trial % 2 ? 0 : programEnded;
            killAt = from + QRandomGenerator::global()->bounded(uninterrupted - from + 1);
            // Reaped as soon as it ends, as a desktop session would: the installer waits for its end.
            child.waitForFinished(int(std::max<qint64>(1, killAt - timer.elapsed())));
            // If the child ended early, waitForFinished returned early and this sleep covers the
            // rest of the time until killAt.
            QThread::msleep(std::max<qint64>(0, killAt - timer.elapsed()));
            if (child.state() != QProcess::NotRunning)
                ::kill(pid_t(child.processId()), SIGKILL);
            // Five scans in a row, so that a process started after one scan is caught by a later
            // one.
            for (int pass = 0; pass < 5; ++pass)
                for (const pid_t pid : processesMentioning(mark))
                    ::kill(pid, SIGKILL);
            // Reaps the child whether it ended on its own or was killed.
            child.waitForFinished(-1);
        }
        // Taken before recovery, so it records what the interruption itself left beside the
        // target.
        const QStringList leftKilled = besides(target);
        const QString version = AppUpdateManifest::versionIn(target).value_or(QStringLiteral("none"));

        // The next start, from whatever the install folder holds now.
        {
            AppUpdateInstaller installer(configuration(workspaceRoot, publicKey, target), Clock::system());
            auto recover = [&]() -> QCoro::Task<> { co_await installer.recoverPendingUpdate(std::nullopt); };
            QCoro::waitFor(recover());
        }
        const bool isWholeNow = isWhole(target);
        const QStringList leftAfter = besides(target);
        if (trial > 0) {
            whole += isWholeNow;
            clean += leftAfter.isEmpty();
        }
        std::printf("%-6s %-9s %-9s %-7s %-22s %s\n",
                    qPrintable(trial == 0 ? QStringLiteral("base") : QString::number(trial)),
                    qPrintable(trial == 0 ? QString::number(uninterrupted) : QString::number(killAt)),
                    qPrintable(version), isWholeNow ? "yes" : "NO", qPrintable(leftKilled.join(u' ').left(22)),
                    qPrintable(leftAfter.isEmpty() ? QStringLiteral("-") : leftAfter.join(u' ')));
        // Flushes each row as soon as it is written, so progress shows while stdout goes to a pipe
        // or file.
        std::fflush(stdout);
        // Removes the trial folder and every workspace, so the next trial starts with an empty
        // workspace root.
        run(QStringLiteral("rm"), {QStringLiteral("-rf"), trialFolder});
        for (const QString &name : QDir(workspaceRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            run(QStringLiteral("rm"), {QStringLiteral("-rf"), workspaceRoot + QLatin1Char('/') + name});
    }
    std::printf("%d of %d interrupted installs left a whole install that starts; %d of %d left nothing beside it "
                "after the next start (one uninterrupted install: %lld ms, the program ended after %lld ms)\n",
                whole, trials, clean, trials, uninterrupted, programEnded);
    // Exits 0 only when every interrupted trial ended whole and with nothing beside it.
    return whole == trials && clean == trials ? 0 : 1;
}
