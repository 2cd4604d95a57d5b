#include "app/ProgramFeatureFactory.h"
#include "app/AppDelegate.h"
#include "app/QuorrilApp.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "foundation/MemoryRelease.h"
#include "foundation/Preferences.h"
#include "ui/ProgramDrawing.h"
#include "update/AppUpdateHandOver.h"
#include "update/AppUpdateInstaller.h"
#include "update/AppUpdateManager.h"
#include "update/AppUpdateManifest.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <QtQml/qqmlextensionplugin.h>

#include "HushwendQmlPlugins.h"

namespace {

// The version of the install folder the program runs from, else the version
// it was built as. Read through the running executable, which needs no
// application object and whose path follows its folder when an update moves
// that aside.
QString runningVersion()
{
    const QString executable = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    const QString folder = executable.isEmpty() ? QString()
                                                : quorril::AppUpdateInstaller::installFolderAbove(
                                                      QFileInfo(executable).absolutePath());
    return (folder.isEmpty() ? std::nullopt : quorril::AppUpdateManifest::versionIn(folder))
        .value_or(QStringLiteral(HUSHWEND_VERSION));
}

} // namespace

int main(int argc, char **argv)
{
    quorril::shareOneHeap();

    // The installer's helper commands: no window, no service, just the swap.
    if (const std::optional<int> status = quorril::AppUpdateHandOver::runHelperCommand(argc, argv))
        return *status;
    if (argc == 2 && qstrcmp(argv[1], "--version") == 0) {
        std::printf("Hushwend %s\n", qPrintable(runningVersion()));
        return 0;
    }

    // A second launch brings the running program forward and ends, before
    // the application object connects to the display: that alone takes it
    // half a second.
    const QString version = runningVersion();
    quorril::SingleInstance instance(quorril::SingleInstance::defaultFolder(), version);
    if (!instance.acquire()) {
        const bool answered = instance.handOverToRunning();
        // Else an older running copy made way for this one.
        if (!instance.holdsLock())
            return answered ? 0 : 1;
    }

    quorril::useProgramDrawing();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Hushwend"));
    QApplication::setOrganizationName(QStringLiteral("Hushwend"));
    QApplication::setApplicationVersion(version);
    QApplication::setQuitOnLastWindowClosed(quorril::AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
    instance.listen();

    quorril::ProgramFeatureFactory factory;
    quorril::QuorrilApp quorrilApp(factory, quorril::AppUpdateManager::shared(), quorril::Preferences::standard());
    // Once the update installer runs, the program quits through the delegate like any other quit.
    quorril::AppUpdateManager::shared().onTerminationRequested = [&quorrilApp] { quorrilApp.requestTermination(); };
    QObject::connect(&instance, &quorril::SingleInstance::activationRequested, &quorrilApp,
                     [&quorrilApp] { quorrilApp.delegate().applicationShouldHandleReopen(); });
    // A newer version was launched: it takes over, whatever this one is waiting for.
    QObject::connect(&instance, &quorril::SingleInstance::replacementRequested, &quorrilApp,
                     [] { QCoreApplication::quit(); });
    quorril::TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &quorril::TerminationSignals::terminationRequested, &quorrilApp,
                     [&quorrilApp] {
                         // Saved even when quitting is refused: a SIGKILL may follow.
                         quorril::Preferences::standard().flush();
                         quorrilApp.requestTermination();
                     });
    quorrilApp.start();
    const int exitCode = app.exec();
    quorril::Preferences::standard().flush();
    return exitCode;
}
