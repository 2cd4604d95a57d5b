// Shows the pet panel with the program's own set-up (software renderer,
// system clock, real screens and pointer) and idles until killed, so that
// measure.sh can sample its CPU time and resident memory.
#include "pet/PetWindowController.h"
#include "ui/ProgramDrawing.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Quorril_PetPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_ConversationUiPlugin)

int main(int argc, char **argv)
{
    quorril::useProgramDrawing();
    QGuiApplication app(argc, argv);
    quorril::PetWindowController controller;
    controller.selectDeviceIMEI(QStringLiteral("idle-measurement"));
    controller.show();
    return app.exec();
}
