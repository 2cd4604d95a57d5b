#include "app/ProgramFeatureFactory.h"
#include "app/AppDelegate.h"
#include "app/QuorrilApp.h"
#include "app/TerminationSignals.h"
#include "foundation/Preferences.h"
#include "update/AppUpdateManager.h"

#include <QApplication>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include "HushwendQmlPlugins.h"

int main(int argc, char **argv)
{
    // The pet needs X11 (global pointer, input shapes, sticky windows); Wayland sessions run it through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Software rendering keeps a transparent pet small and idle; QT_QUICK_BACKEND still decides when set.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Hushwend"));
    QApplication::setOrganizationName(QStringLiteral("Hushwend"));
    QApplication::setApplicationVersion(QStringLiteral(HUSHWEND_VERSION));
    QApplication::setQuitOnLastWindowClosed(quorril::AppDelegate::applicationShouldTerminateAfterLastWindowClosed());

    quorril::ProgramFeatureFactory factory;
    quorril::QuorrilApp quorrilApp(factory, quorril::AppUpdateManager::shared(), quorril::Preferences::standard());
    quorril::TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &quorril::TerminationSignals::terminationRequested, &quorrilApp,
                     [&quorrilApp] { quorrilApp.requestTermination(); });
    quorrilApp.start();
    return app.exec();
}
