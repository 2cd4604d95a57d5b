/*
 * Reads, writes and builds the manifest that lists an install folder's files with their SHA-256
 * hashes and execute bits, and checks Ed25519 signatures over its bytes. fromJson parses what
 * readFile loads, while describe walks a folder with lstat and hashes each regular file through
 * one shared 1 MiB buffer. Both produce lower-case hex hashes, so a parsed manifest and a
 * described folder can be compared map to map. applyManifestModes then sets each listed file's
 * mode from the manifest alone.
 */
#include "AppUpdateManifest.h"

#include "foundation/JsonCoding.h"
#include "foundation/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace quorril {

std::optional<AppUpdateManifest> AppUpdateManifest::fromJson(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Anything but a well-formed JSON object is refused before any field is read.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    Json::Reader reader(document.object());
    AppUpdateManifest manifest;
    manifest.identifier = reader.requireString(QStringLiteral("identifier"));
    manifest.version = reader.requireString(QStringLiteral("version"));
    const std::optional<QJsonObject> files = reader.object(QStringLiteral("files"));
    // The reader's failure state is checked once, after both required strings and the files
    // object, so a missing identifier or version also ends here.
    if (reader.failed() || !files)
        return std::nullopt;
    for (auto it = files->begin(); it != files->end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        // Hashes are lower-cased so they compare equal to describe's output from toHex, which
        // writes lower-case hex. A non-text hash value fails the whole manifest.
        manifest.files.insert(it.key(), it.value().toString().toLatin1().toLower());
    }
    const std::optional<QJsonArray> executables = reader.array(QStringLiteral("executables"));
    if (reader.failed())
        return std::nullopt;
    // A missing executables entry becomes an empty list, so every file then gets mode 0644.
    for (const QJsonValue &path : executables.value_or(QJsonArray())) {
        // Each executable must also be a key in files. For example, ["bin/tool"] with no
        // "bin/tool" hash fails the whole parse.
        if (!path.isString() || !manifest.files.contains(path.toString()))
            return std::nullopt;
        manifest.executables.insert(path.toString());
    }
    return manifest;
}

QByteArray AppUpdateManifest::toJson() const
{
    QJsonObject fileHashes;
    for (auto it = files.begin(); it != files.end(); ++it)
        fileHashes.insert(it.key(), QString::fromLatin1(it.value()));
    // Sorting makes the output independent of the set's iteration order, so the same manifest
    // always gives the same bytes.
    QStringList executablePaths(executables.begin(), executables.end());
    executablePaths.sort();
    const QJsonObject object{{QStringLiteral("identifier"), identifier},
                             {QStringLiteral("version"), version},
                             {QStringLiteral("files"), fileHashes},
                             {QStringLiteral("executables"), QJsonArray::fromStringList(executablePaths)}};
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

namespace {

// 1 << 20 = 1,048,576 bytes per read call.
constexpr size_t hashBufferBytes = 1 << 20;

// OpenSSL's SHA-256 uses the processor's SHA instructions; reads of a
// megabyte keep the system calls out of the way.
std::optional<QByteArray> sha256OfFile(const QString &path, std::vector<unsigned char> &buffer)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
    while (ok) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        // A read interrupted by a signal is retried and is not treated as an error.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // A zero-byte read is end of file and keeps ok. A negative result marks the hash as
            // failed.
            ok = got == 0;
            break;
        }
        ok = EVP_DigestUpdate(context.get(), buffer.data(), size_t(got)) == 1;
    }
    ::close(fd);
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    // This is reached only when every read and update succeeded. The context was created, because
    // ok is false otherwise.
    if (!ok || EVP_DigestFinal_ex(context.get(), reinterpret_cast<unsigned char *>(digest.data()), &length) != 1)
        return std::nullopt;
    // For SHA-256 the length is 32 bytes, which is 64 hex characters after toHex.
    digest.truncate(int(length));
    return digest.toHex();
}

// Collects the regular files below `folder` into `manifest`; false on anything else.
bool collectFiles(const QString &root, const QString &relative, AppUpdateManifest &manifest,
                  std::vector<unsigned char> &buffer)
{
    // An empty relative path means the root itself. Deeper levels append the relative path.
    const QString folder = relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
    // Hidden and system entries are included, so nothing in the folder escapes the listing.
    // Sorting by name gives a fixed walk order.
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                     QDir::Name);
    for (const QString &name : names) {
        const QString path = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
        struct stat info {};
        // lstat does not follow links, so a symbolic link reaches the final else and fails the
        // walk.
        if (::lstat(QFile::encodeName(root + QLatin1Char('/') + path).constData(), &info) != 0)
            return false;
        if (S_ISDIR(info.st_mode)) {
            if (!collectFiles(root, path, manifest, buffer))
                return false;
        } else if (S_ISREG(info.st_mode)) {
            const std::optional<QByteArray> hash = sha256OfFile(root + QLatin1Char('/') + path, buffer);
            if (!hash)
                return false;
            manifest.files.insert(path, *hash);
            // Only the owner's execute bit is looked at. 0700 and 0755 both count as executable.
            if (info.st_mode & S_IXUSR)
                manifest.executables.insert(path);
        } else {
            // Sockets, devices, FIFOs and links make the whole description fail.
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<AppUpdateManifest> AppUpdateManifest::describe(const QString &folder, const QString &identifier,
                                                             const QString &version)
{
    AppUpdateManifest manifest{identifier, version, {}, {}};
    // One buffer is allocated per walk and reused for every file hashed.
    std::vector<unsigned char> buffer(hashBufferBytes);
    if (!collectFiles(folder, {}, manifest, buffer))
        return std::nullopt;
    // The manifest and its signature cannot list their own hashes, so they are dropped after the
    // walk.
    for (const char *own : {fileName, signatureFileName}) {
        manifest.files.remove(QLatin1String(own));
        manifest.executables.remove(QLatin1String(own));
    }
    return manifest;
}

std::optional<QByteArray> AppUpdateManifest::readFile(const QString &folder)
{
    return PrivateFiles::readRegularFile(folder + QLatin1Char('/') + QLatin1String(fileName), maximumBytes);
}

std::optional<AppUpdateManifest> AppUpdateManifest::readFrom(const QString &folder)
{
    const std::optional<QByteArray> data = readFile(folder);
    // Unreadable or oversized data and malformed JSON both give none.
    return data ? fromJson(*data) : std::nullopt;
}

std::optional<QString> AppUpdateManifest::versionIn(const QString &folder)
{
    const std::optional<AppUpdateManifest> manifest = readFrom(folder);
    // An empty version counts as no version.
    if (!manifest || manifest->version.isEmpty())
        return std::nullopt;
    return manifest->version;
}

std::optional<QByteArray> sha256OfFile(const QString &path)
{
    std::vector<unsigned char> buffer(hashBufferBytes);
    return sha256OfFile(path, buffer);
}

bool applyManifestModes(const QString &folder, const AppUpdateManifest &manifest)
{
    for (auto it = manifest.files.keyBegin(); it != manifest.files.keyEnd(); ++it) {
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + *it);
        // O_NOFOLLOW refuses a link in the final component. fchmod on the descriptor changes
        // exactly the file that was opened.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        // The first file that cannot be opened or changed stops the loop. Files before it keep
        // their new modes.
        if (fd < 0)
            return false;
        const bool set = ::fchmod(fd, manifest.executables.contains(*it) ? 0755 : 0644) == 0;
        ::close(fd);
        if (!set)
            return false;
    }
    return true;
}

namespace AppUpdateSignature {

bool verify(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey)
{
    // Raw Ed25519 keys are 32 bytes and signatures 64 bytes. Other sizes are refused before
    // OpenSSL sees them.
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char *>(publicKey.constData()), publicKey.size()),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 is verified in one pass over the whole message, so no digest is named.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            signature.size(), reinterpret_cast<const unsigned char *>(message.constData()),
                            message.size())
        == 1;
}

} // namespace AppUpdateSignature

} // namespace quorril
