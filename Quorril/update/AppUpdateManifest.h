#pragma once

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>

namespace quorril {

// manifest.json of an install folder: the program's identifier, its version,
// the SHA-256 of every file in the folder (paths relative to it, "/"
// separated) apart from the manifest and its signature (manifest.sig: the
// raw Ed25519 signature of manifest.json's exact bytes), and which of those
// files are executable.
struct AppUpdateManifest {
    static constexpr auto fileName = "manifest.json";
    static constexpr auto signatureFileName = "manifest.sig";
    // A manifest lists a few hundred files; a larger one is not read at all.
    static constexpr qint64 maximumBytes = 16 << 20;

    QString identifier;
    QString version;
    QMap<QString, QByteArray> files; // relative path -> lower-case hex SHA-256
    // The files installed with execute permission; every other one is not.
    QSet<QString> executables;

    // None for anything but an object with a text identifier and version, a
    // files object of texts, and (when present) an executables list naming
    // listed files. Manifests written before the list existed read as having
    // no executables.
    static std::optional<AppUpdateManifest> fromJson(const QByteArray &data);
    QByteArray toJson() const;

    // Describes every regular file below `folder`; none when the folder holds
    // anything else than folders and regular files (a link, a device) or a
    // file cannot be read.
    static std::optional<AppUpdateManifest> describe(const QString &folder, const QString &identifier,
                                                     const QString &version);

    // The bytes of `folder`'s manifest when it is a regular file of at most maximumBytes.
    static std::optional<QByteArray> readFile(const QString &folder);
    // `folder`'s manifest, none without a readable one.
    static std::optional<AppUpdateManifest> readFrom(const QString &folder);
    // The version in `folder`'s manifest, none without a readable one.
    static std::optional<QString> versionIn(const QString &folder);
};

namespace AppUpdateSignature {

// Whether `signature` is a valid Ed25519 signature of `message` under the raw
// 32-byte `publicKey`.
bool verify(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey);

// The public key compiled into the program (a build setting).
QByteArray pinnedPublicKey();

} // namespace AppUpdateSignature

// The lower-case hex SHA-256 of a file; none when it cannot be read.
std::optional<QByteArray> sha256OfFile(const QString &path);

// Gives each file listed in `manifest` exactly the permissions it lists
// (0755 for executables, 0644 for the others). False when one cannot be set.
bool applyManifestModes(const QString &folder, const AppUpdateManifest &manifest);

} // namespace quorril
