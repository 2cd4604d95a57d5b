#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

namespace quorril {

// manifest.json of an install folder: the program's identifier, its version
// and the SHA-256 of every file in the folder (paths relative to it, "/"
// separated), apart from the manifest and its signature (manifest.sig: the
// raw Ed25519 signature of manifest.json's exact bytes).
struct AppUpdateManifest {
    static constexpr auto fileName = "manifest.json";
    static constexpr auto signatureFileName = "manifest.sig";

    QString identifier;
    QString version;
    QMap<QString, QByteArray> files; // relative path -> lower-case hex SHA-256

    static std::optional<AppUpdateManifest> fromJson(const QByteArray &data);
    QByteArray toJson() const;

    // Describes every regular file below `folder`; none when the folder holds
    // anything else than folders and regular files (a link, a device) or a
    // file cannot be read.
    static std::optional<AppUpdateManifest> describe(const QString &folder, const QString &identifier,
                                                     const QString &version);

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

} // namespace quorril
