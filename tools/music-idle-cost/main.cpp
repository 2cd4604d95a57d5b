// Shows the music panel with the program's own set-up (software renderer,
// system clock, the shared account signed out) and nothing playing, and idles
// until killed, so that tools/pet-idle-cost/measure.sh can sample its CPU time
// and resident memory. With --bare it shows an empty window of the same size
// instead: the baseline the panel is compared with.
#include "music/MusicPlayerWindowController.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>

Q_IMPORT_QML_PLUGIN(Quorril_MusicPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_L10nPlugin)

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--bare"))) {
        QQuickView view;
        view.resize(quorril::MusicPlayerWindowController::panelWidth, quorril::MusicPlayerWindowController::panelHeight);
        view.show();
        return app.exec();
    }
    quorril::MusicPlayerWindowController controller;
    controller.show(quorril::PetCharacter::corwinThale);
    return app.exec();
}
