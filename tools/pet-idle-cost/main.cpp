// Shows the pet panel with the program's own set-up (software renderer,
// system clock, real screens and pointer) and idles until killed, so that
// measure.sh can sample its CPU time and resident memory.
#include "pet/PetWindowController.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QSGRendererInterface>

Q_IMPORT_QML_PLUGIN(Quorril_PetPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_ConversationUiPlugin)

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    quorril::PetWindowController controller;
    controller.selectDeviceIMEI(QStringLiteral("idle-measurement"));
    controller.show();
    return app.exec();
}
