// Signs an install folder and zips it into a release package:
//   hushwend-update-package --key signing-key.pem --version 1.2.0 <install folder> <package.zip>
#include "UpdatePackaging.h"

#include "update/AppUpdateInstaller.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Signs an install folder and zips it into a release package."));
    parser.addHelpOption();
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("Ed25519 private key (PEM)."), QStringLiteral("file"));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Version of the release."), QStringLiteral("version"));
    const QCommandLineOption identifier(QStringLiteral("identifier"), QStringLiteral("Program identifier."),
                                        QStringLiteral("id"), QString::fromLatin1(quorril::AppUpdateInstaller::applicationIdentifier));
    parser.addOptions({key, version, identifier});
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("The install folder."));
    parser.addPositionalArgument(QStringLiteral("package"), QStringLiteral("The zip to write."));
    parser.process(app);
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 2 || !parser.isSet(key) || !parser.isSet(version))
        parser.showHelp(2);

    const QByteArray privateKey = hushwend::packaging::readPrivateKey(parser.value(key));
    if (privateKey.isEmpty()) {
        std::fprintf(stderr, "cannot read an Ed25519 private key from %s\n", qPrintable(parser.value(key)));
        return 1;
    }
    QString error;
    const QString folder = arguments[0];
    if (!hushwend::packaging::writeSignedManifest(folder, parser.value(identifier), parser.value(version), privateKey,
                                                  &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString top = QFileInfo(folder).fileName();
    if (!hushwend::packaging::writeZip(arguments[1], hushwend::packaging::entriesOf(folder, top))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(arguments[1]));
        return 1;
    }
    std::printf("%s: signed with public key %s\n", qPrintable(arguments[1]),
                hushwend::packaging::publicKeyOf(privateKey).toHex().constData());
    return 0;
}
