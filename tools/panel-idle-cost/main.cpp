// Shows one feature panel as the program does (software renderer, system
// clock, signed out, nothing playing) and idles until killed, so that
// measure.sh can sample its CPU time and memory. The first argument names the
// panel: "meditation" or "music". With --bare it shows an empty window of the
// panel's size instead: the baseline the panel is compared with.
#include "audio/ConversationAudioPlayer.h"
#include "conversation/TextChatWebSocketClient.h"
#include "meditation/MeditationStore.h"
#include "meditation/MeditationWindowController.h"
#include "music/MusicPlayerWindowController.h"
#include "service/AuthenticationManager.h"
#include "ui/ProgramDrawing.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QQuickView>

#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(Quorril_MeditationPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_MusicPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_AppKitPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Quorril_UiPlugin)

using namespace quorril;

namespace {

// The meditation panel with the store it needs; signed out, it never asks for anything.
struct MeditationPanel {
    MeditationStore store{std::make_shared<TextChatWebSocketClient>(), nullptr,
                          std::make_shared<ConversationAudioPlayer>(), &AuthenticationManager::shared()};
    MeditationWindowController controller{store, AuthenticationManager::shared()};
};

} // namespace

int main(int argc, char **argv)
{
    quorril::useProgramDrawing();
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString panel = arguments.value(1);
    const bool meditation = panel == QLatin1String("meditation");
    if (!meditation && panel != QLatin1String("music")) {
        std::fprintf(stderr, "usage: panel-idle-cost meditation|music [--bare]\n");
        return 2;
    }

    if (arguments.contains(QStringLiteral("--bare"))) {
        QQuickView bare;
        bare.setColor(Qt::white);
        bare.resize(meditation ? QSize(880, 600)
                               : QSize(MusicPlayerWindowController::panelWidth,
                                       MusicPlayerWindowController::panelHeight));
        bare.show();
        return app.exec();
    }
    if (meditation) {
        MeditationPanel shown;
        shown.controller.show(PetCharacter::corwinThale);
        return app.exec();
    }
    MusicPlayerWindowController controller;
    controller.show(PetCharacter::corwinThale);
    return app.exec();
}
