#include "AppUpdateManifest.h"

#include "foundation/JsonCoding.h"
#include "platform/ondemand/LibCrypto.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

#include <memory>

namespace quorril {

std::optional<AppUpdateManifest> AppUpdateManifest::fromJson(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    Json::Reader reader(document.object());
    AppUpdateManifest manifest;
    manifest.identifier = reader.requireString(QStringLiteral("identifier"));
    manifest.version = reader.requireString(QStringLiteral("version"));
    const std::optional<QJsonObject> files = reader.object(QStringLiteral("files"));
    if (reader.failed() || !files)
        return std::nullopt;
    for (auto it = files->begin(); it != files->end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        manifest.files.insert(it.key(), it.value().toString().toLatin1().toLower());
    }
    return manifest;
}

QByteArray AppUpdateManifest::toJson() const
{
    QJsonObject fileHashes;
    for (auto it = files.begin(); it != files.end(); ++it)
        fileHashes.insert(it.key(), QString::fromLatin1(it.value()));
    const QJsonObject object{{QStringLiteral("identifier"), identifier},
                             {QStringLiteral("version"), version},
                             {QStringLiteral("files"), fileHashes}};
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

namespace {

// Collects the regular files below `folder` into `files`; false on anything else.
bool collectFiles(const QString &root, const QString &relative, QMap<QString, QByteArray> &files)
{
    const QString folder = relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                     QDir::Name);
    for (const QString &name : names) {
        const QString path = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
        struct stat info {};
        if (::lstat(QFile::encodeName(root + QLatin1Char('/') + path).constData(), &info) != 0)
            return false;
        if (S_ISDIR(info.st_mode)) {
            if (!collectFiles(root, path, files))
                return false;
        } else if (S_ISREG(info.st_mode)) {
            const std::optional<QByteArray> hash = sha256OfFile(root + QLatin1Char('/') + path);
            if (!hash)
                return false;
            files.insert(path, *hash);
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<AppUpdateManifest> AppUpdateManifest::describe(const QString &folder, const QString &identifier,
                                                             const QString &version)
{
    AppUpdateManifest manifest{identifier, version, {}};
    if (!collectFiles(folder, {}, manifest.files))
        return std::nullopt;
    manifest.files.remove(QLatin1String(fileName));
    manifest.files.remove(QLatin1String(signatureFileName));
    return manifest;
}

std::optional<QString> AppUpdateManifest::versionIn(const QString &folder)
{
    QFile file(folder + QLatin1Char('/') + QLatin1String(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<AppUpdateManifest> manifest = fromJson(file.read(1 << 24));
    if (!manifest || manifest->version.isEmpty())
        return std::nullopt;
    return manifest->version;
}

std::optional<QByteArray> sha256OfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result().toHex();
}

namespace AppUpdateSignature {

bool verify(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey)
{
    const LibCrypto *crypto = LibCrypto::functions();
    if (!crypto || publicKey.size() != 32 || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(LibCrypto::EVP_PKEY_free)> key(
        crypto->EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                            reinterpret_cast<const unsigned char *>(publicKey.constData()),
                                            publicKey.size()),
        crypto->EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(LibCrypto::EVP_MD_CTX_free)> context(crypto->EVP_MD_CTX_new(),
                                                                              crypto->EVP_MD_CTX_free);
    if (!key || !context || crypto->EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return crypto->EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                                    signature.size(), reinterpret_cast<const unsigned char *>(message.constData()),
                                    message.size())
        == 1;
}

} // namespace AppUpdateSignature

} // namespace quorril
