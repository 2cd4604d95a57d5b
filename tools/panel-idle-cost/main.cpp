// Shows the meditation panel as the program does (software renderer, system
// clock, signed out, nothing playing) and idles until killed, so that
// measure.sh can sample its CPU time. With --baseline it shows a bare window
// of the same size instead, for the comparison.
#include "meditation/MeditationActivityState.h"
#include "meditation/MeditationStore.h"
#include "meditation/MeditationWindowController.h"
#include "audio/ConversationAudioPlayer.h"
#include "conversation/TextChatWebSocketClient.h"
#include "service/AuthenticationManager.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>

Q_IMPORT_QML_PLUGIN(Quorril_MeditationPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_AppKitPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);

    if (app.arguments().contains(QStringLiteral("--baseline"))) {
        QQuickView bare;
        bare.setColor(Qt::white);
        bare.resize(880, 600);
        bare.show();
        return app.exec();
    }

    using namespace quorril;
    AuthenticationManager &account = AuthenticationManager::shared();
    // Signed out, nothing is ever asked for: no identity is needed.
    MeditationStore store(std::make_shared<TextChatWebSocketClient>(), nullptr,
                          std::make_shared<ConversationAudioPlayer>(), &account);
    MeditationWindowController controller(store, account);
    controller.show(PetCharacter::corwinThale);
    return app.exec();
}
