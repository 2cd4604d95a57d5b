/*
 * Runs the local service as a console program. It parses two ports and a state folder, loads the
 * kept state, starts listening, prints the REST and chat URLs on standard output, and then copies
 * every log line there until the event loop ends. It exits with 1 when the state folder or the
 * ports cannot be used.
 */
#include "LocalService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTextStream>


int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hushwend-local-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Loopback stand-in for the Hushwend REST and chat services."));
    parser.addHelpOption();
    // The default "0" goes through toUShort() as 0, which lets the system pick a free port.
    QCommandLineOption restPort(QStringLiteral("rest-port"), QStringLiteral("REST port (0: any free port)."),
                                QStringLiteral("port"), QStringLiteral("0"));
    QCommandLineOption chatPort(QStringLiteral("chat-port"), QStringLiteral("Chat port (0: any free port)."),
                                QStringLiteral("port"), QStringLiteral("0"));
    QCommandLineOption stateFolder(
        QStringLiteral("state-folder"), QStringLiteral("Where accounts and sign-ins are kept across restarts."),
        QStringLiteral("folder"),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/hushwend-local-service"));
    parser.addOptions({restPort, chatPort, stateFolder});
    parser.process(app);

    hushwend::local::LocalService service;
    // This check runs before start(), so a folder that cannot be used stops the program before any
    // port is opened.
    if (!service.setStateFolder(parser.value(stateFolder))) {
        QTextStream(stderr) << "hushwend-local-service: cannot use the state folder " << parser.value(stateFolder)
                            << " (its state.json must be the service's own, readable JSON)\n";
        return 1;
    }
    if (!service.start(parser.value(restPort).toUShort(), parser.value(chatPort).toUShort())) {
        QTextStream(stderr) << "hushwend-local-service: cannot listen on the requested ports\n";
        return 1;
    }
    QTextStream out(stdout);
    // These two lines are the only place a caller learns the ports the system picked for 0.
    out << "REST " << service.restBaseUrl().toString() << '\n';
    out << "CHAT " << service.chatUrl().toString() << '\n';
    // Flushed at once so that a process reading through a pipe sees both URLs without waiting for
    // more output.
    out.flush();
    // Connected only after the URLs are written, so they are always the first two lines; every log
    // line is flushed on its own.
    QObject::connect(&service, &hushwend::local::LocalService::logLine, [&out](const QString &line) {
        out << line << '\n';
        out.flush();
    });
    return app.exec();
}
