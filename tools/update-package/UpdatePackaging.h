#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Making release packages: the signed manifest of an install folder and the zip around it.
namespace hushwend::packaging {

// The 32-byte Ed25519 private key in a PEM file; empty when unreadable.
QByteArray readPrivateKey(const QString &pemPath);
// The raw public key of a raw private key.
QByteArray publicKeyOf(const QByteArray &privateKey);
QByteArray sign(const QByteArray &message, const QByteArray &privateKey);

// Writes manifest.json (every file of `folder` with its SHA-256) and manifest.sig into `folder`.
bool writeSignedManifest(const QString &folder, const QString &identifier, const QString &version,
                         const QByteArray &privateKey, QString *error = nullptr);

struct ZipEntry {
    enum class Type { file, folder, symlink };
    QString name;
    QByteArray data;         // a file's bytes or a link's target
    Type type = Type::file;
    int permissions = 0644;
};

// Every folder and file below `folder`, named `prefix`/<relative path>.
QList<ZipEntry> entriesOf(const QString &folder, const QString &prefix);
bool writeZip(const QString &zipPath, const QList<ZipEntry> &entries);

} // namespace hushwend::packaging
