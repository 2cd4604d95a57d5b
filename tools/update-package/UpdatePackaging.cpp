/*
 * Gives the update packaging tool Ed25519 keys as 32 raw bytes, signed manifests and zip archives.
 * readPrivateKey turns a PEM file into a raw key, and publicKeyOf and sign rebuild an OpenSSL key
 * object from those bytes for each call. writeSignedManifest describes a folder, signs the JSON it
 * produces, and writes the manifest and its signature into that same folder. entriesOf reads a
 * folder tree into memory as entries under a name prefix, and writeZip writes those entries out
 * through libarchive.
 */
#include "UpdatePackaging.h"

#include "update/AppUpdateManifest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>

namespace hushwend::packaging {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Returns a null Key when OpenSSL rejects the bytes, for example when privateKey is not 32 bytes
// long. Each caller checks for that.
Key privateKeyObject(const QByteArray &privateKey)
{
    return Key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                            reinterpret_cast<const unsigned char *>(privateKey.constData()),
                                            privateKey.size()),
               &EVP_PKEY_free);
}

} // namespace

// Returns an empty result when the file can't be opened, holds no private key, or yields anything
// other than 32 raw bytes.
QByteArray readPrivateKey(const QString &pemPath)
{
    std::unique_ptr<FILE, decltype(&fclose)> file(fopen(QFile::encodeName(pemPath).constData(), "r"), &fclose);
    if (!file)
        return {};
    Key key(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    QByteArray raw(32, '\0');
    size_t length = raw.size();
    if (!key || EVP_PKEY_get_raw_private_key(key.get(), reinterpret_cast<unsigned char *>(raw.data()), &length) != 1
        || length != 32)
        return {};
    return raw;
}

// Derives the 32-byte public half from the raw private key, or returns empty when the key can't be
// built.
QByteArray publicKeyOf(const QByteArray &privateKey)
{
    Key key = privateKeyObject(privateKey);
    QByteArray raw(32, '\0');
    size_t length = raw.size();
    if (!key || EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char *>(raw.data()), &length) != 1)
        return {};
    return raw;
}

// Ed25519 signs the whole message in one call with no separate digest, which is why no digest is
// passed to the init. The signature is 64 bytes, and any failure gives empty.
QByteArray sign(const QByteArray &message, const QByteArray &privateKey)
{
    Key key = privateKeyObject(privateKey);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    QByteArray signature(64, '\0');
    size_t length = signature.size();
    if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1
        || EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                          reinterpret_cast<const unsigned char *>(message.constData()), message.size())
            != 1)
        return {};
    return signature;
}

bool writeSignedManifest(const QString &folder, const QString &identifier, const QString &version,
                         const QByteArray &privateKey, QString *error)
{
    // Fills in error only when the caller passed one, and always returns false so each check can
    // return it directly.
    const auto failed = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const std::optional<quorril::AppUpdateManifest> manifest =
        quorril::AppUpdateManifest::describe(folder, identifier, version);
    if (!manifest)
        return failed(QStringLiteral("%1 holds something other than folders and regular files").arg(folder));
    const QByteArray data = manifest->toJson();
    const QByteArray signature = sign(data, privateKey);
    if (signature.isEmpty())
        return failed(QStringLiteral("the manifest could not be signed"));
    QFile manifestFile(folder + QLatin1Char('/') + QLatin1String(quorril::AppUpdateManifest::fileName));
    QFile signatureFile(folder + QLatin1Char('/') + QLatin1String(quorril::AppUpdateManifest::signatureFileName));
    // Truncate keeps an older, longer file from leaving bytes after the new content. A short write
    // counts as a failure.
    if (!manifestFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || manifestFile.write(data) != data.size()
        || !signatureFile.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || signatureFile.write(signature) != signature.size())
        return failed(QStringLiteral("cannot write the manifest into %1").arg(folder));
    return true;
}

QList<ZipEntry> entriesOf(const QString &folder, const QString &prefix)
{
    QList<ZipEntry> entries;
    // The first entry is the prefix folder itself, so the archive always has a top folder even
    // when the source folder is empty.
    entries.append({prefix, {}, ZipEntry::Type::folder, 0755});
    // Without the FollowSymlinks flag the iterator does not descend into linked folders, and those
    // links are stored as links below.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString name = prefix + QLatin1Char('/') + QDir(folder).relativeFilePath(path);
        // The link test comes before the folder test, so a link to a folder is stored as a link
        // that carries its target path as data.
        if (info.isSymLink()) {
            entries.append({name, QFile::encodeName(info.symLinkTarget()), ZipEntry::Type::symlink, 0777});
        } else if (info.isDir()) {
            entries.append({name, {}, ZipEntry::Type::folder, 0755});
        } else {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            // Modes are reduced to 0755 for executables and 0644 for everything else, whatever the
            // files had on disk.
            entries.append({name, file.readAll(), ZipEntry::Type::file,
                            info.isExecutable() ? 0755 : 0644});
        }
    }
    return entries;
}

bool writeZip(const QString &zipPath, const QList<ZipEntry> &entries)
{
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), &archive_write_free);
    if (!writer || archive_write_set_format_zip(writer.get()) != ARCHIVE_OK
        || archive_write_open_filename(writer.get(), QFile::encodeName(zipPath).constData()) != ARCHIVE_OK)
        return false;
    for (const ZipEntry &item : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
        const QByteArray name = item.name.toUtf8();
        archive_entry_set_pathname(entry.get(), name.constData());
        archive_entry_set_perm(entry.get(), item.permissions);
        // Only regular files get a size. Folders and links carry no data body, and a link's target
        // text comes from data.
        switch (item.type) {
        case ZipEntry::Type::file:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_size(entry.get(), item.data.size());
            break;
        case ZipEntry::Type::folder:
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            break;
        case ZipEntry::Type::symlink:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), item.data.constData());
            break;
        }
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK)
            return false;
        // Empty files get their header only. A short data write ends the whole write with false.
        if (item.type == ZipEntry::Type::file && !item.data.isEmpty()
            && archive_write_data(writer.get(), item.data.constData(), item.data.size()) != item.data.size())
            return false;
    }
    // A false result here still means the write failed, even after every entry went through.
    return archive_write_close(writer.get()) == ARCHIVE_OK;
}

} // namespace hushwend::packaging
