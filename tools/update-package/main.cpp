// Signs an install folder and zips it into a release package:
//   hushwend-update-package --key signing-key.pem --version 1.2.0 <install folder> <package.zip>
#include "UpdatePackaging.h"

#include "update/AppUpdateInstaller.h"
#include "update/AppUpdatePackage.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Unpacks the written zip as a client would and checks it against the key's public half.
bool verifiesAsAClientWould(const QString &zip, const QString &identifier, const QString &version,
                            const QByteArray &publicKey)
{
    // The scratch folder and everything unpacked into it are deleted when this function returns,
    // so nothing of the check is left behind.
    QTemporaryDir scratch;
    // Unpacking counts as failed when unpack returns a true value, so the check goes on only on
    // its falsy result.
    if (!scratch.isValid() || quorril::AppUpdatePackage::unpack(zip, scratch.path()))
        return false;
    // The package must hold exactly one application folder; zero or several fail the check.
    const QStringList folders = quorril::AppUpdatePackage::applicationFolders(scratch.path());
    const quorril::AppUpdatePackage::Expectation expectation{identifier, version, QStringLiteral("0"), publicKey};
    // Passing needs a falsy result from verifyApplication, the same convention as unpack above.
    return folders.size() == 1 && !quorril::AppUpdatePackage::verifyApplication(folders.first(), expectation);
}

} // namespace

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
    // showHelp ends the process with exit code 2, the same code a malformed version gets; other
    // failures exit with 1.
    if (arguments.size() != 2 || !parser.isSet(key) || !parser.isSet(version))
        parser.showHelp(2);

    // An empty result is how readPrivateKey reports an unreadable key.
    const QByteArray privateKey = hushwend::packaging::readPrivateKey(parser.value(key));
    if (privateKey.isEmpty()) {
        std::fprintf(stderr, "cannot read an Ed25519 private key from %s\n", qPrintable(parser.value(key)));
        return 1;
    }
    // "." or "../x" would name the zip's top folder "." or "..", which every client refuses.
    const QString folder = QDir::cleanPath(QFileInfo(arguments[0]).absoluteFilePath());
    const QString package = QFileInfo(arguments[1]).absoluteFilePath();
    // The last component names the zip's top folder, e.g. "/opt/app/" is cleaned to "/opt/app",
    // and its entries become "app/<relative path>"; the root folder gives an empty name and is
    // refused.
    const QString top = QFileInfo(folder).fileName();
    if (top.isEmpty() || !QFileInfo(folder).isDir()) {
        std::fprintf(stderr, "%s is not an install folder\n", qPrintable(arguments[0]));
        return 1;
    }
    const QString releaseVersion = parser.value(version);
    // Dot-separated numbers with an optional hyphen suffix: "1.2" and "1.2.0-rc1" match, "v1.2"
    // and "1..2" do not.
    static const QRegularExpression versionForm(QStringLiteral("^[0-9]+(\\.[0-9]+)*(-[0-9A-Za-z.-]+)?$"));
    if (!versionForm.match(releaseVersion).hasMatch()) {
        std::fprintf(stderr, "%s is not a version such as 1.2.0 or 1.2.0-rc1\n", qPrintable(releaseVersion));
        return 2;
    }
    QString error;
    // The manifest goes into the folder before zipping, so that entriesOf picks up manifest.json
    // and manifest.sig along with the files they cover.
    if (!hushwend::packaging::writeSignedManifest(folder, parser.value(identifier), releaseVersion, privateKey,
                                                  &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    if (!hushwend::packaging::writeZip(package, hushwend::packaging::entriesOf(folder, top))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(package));
        return 1;
    }
    // Verifying with the public half derived from the signing key checks the whole round trip:
    // manifest, signature and zip layout.
    const QByteArray publicKey = hushwend::packaging::publicKeyOf(privateKey);
    if (!verifiesAsAClientWould(package, parser.value(identifier), releaseVersion, publicKey)) {
        // The zip is deleted on failure, so a package that fails this check is not left at the
        // output path.
        QFile::remove(package);
        std::fprintf(stderr, "%s did not verify as a client would check it; removed\n", qPrintable(package));
        return 1;
    }
    std::printf("%s: signed with public key %s\n", qPrintable(package), publicKey.toHex().constData());
    return 0;
}
