#include "AppUpdatePackage.h"

#include "AppUpdateManifest.h"
#include "AppVersion.h"
#include "platform/ondemand/LibArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <memory>

namespace quorril::AppUpdatePackage {

namespace {

using Kind = AppUpdateError::Kind;

// The entry's path relative to the destination, or empty when it would leave it.
QString safeRelativePath(const char *rawName)
{
    if (!rawName)
        return {};
    const QString name = QString::fromUtf8(rawName);
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)))
        return {};
    QStringList parts;
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return {};
        if (part != QLatin1String("."))
            parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

// Whether the file system can name `relative` below `destination` with one path:
// a longer or deeper entry could be written only by walking down to it, and
// nothing could remove or copy it by name afterwards.
bool fitsTheSystem(const QByteArray &destination, const QString &relative)
{
    static const long pathMax = [] {
        const long value = ::pathconf("/", _PC_PATH_MAX);
        return value > 0 ? value : long(PATH_MAX);
    }();
    const long nameMax = ::pathconf(destination.constData(), _PC_NAME_MAX);
    const QByteArray encoded = QFile::encodeName(relative);
    if (destination.size() + 1 + encoded.size() >= pathMax)
        return false;
    for (const QByteArray &part : encoded.split('/'))
        if (part.size() > (nameMax > 0 ? nameMax : long(NAME_MAX)))
            return false;
    return true;
}

using Reader = std::unique_ptr<archive, decltype(LibArchive::archive_read_free)>;

Reader openZip(const LibArchive &libarchive, const QString &archivePath)
{
    Reader reader(libarchive.archive_read_new(), libarchive.archive_read_free);
    if (!reader)
        return reader;
    libarchive.archive_read_support_format_zip(reader.get());
    if (libarchive.archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), 1 << 16)
        != ARCHIVE_OK)
        reader.reset();
    return reader;
}

// Reads only the headers: how many entries the archive holds and the sizes it
// declares must fit the limits and the free space of `destination`, so that a
// package too large is refused before a single file is written instead of
// after most of it filled the disk. The sizes actually written are capped
// again while unpacking.
bool declaredContentFits(const LibArchive &libarchive, const QString &archivePath, const QString &destination,
                         const Limits &limits)
{
    const Reader reader = openZip(libarchive, archivePath);
    struct statvfs space {};
    if (!reader || ::statvfs(QFile::encodeName(destination).constData(), &space) != 0)
        return false;
    const qint64 blockSize = space.f_frsize > 0 ? qint64(space.f_frsize) : qint64(space.f_bsize);
    if (blockSize <= 0)
        return false;
    qint64 declaredBytes = 0;
    quint64 blocks = 0;
    int entries = 0;
    for (;;) {
        archive_entry *entry = nullptr;
        const int status = libarchive.archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            return true;
        if (status != ARCHIVE_OK || ++entries > limits.maxEntries)
            return false;
        if (!libarchive.archive_entry_size_is_set(entry))
            continue;
        const qint64 size = libarchive.archive_entry_size(entry);
        if (size < 0 || size > limits.maxUnpackedBytes - declaredBytes)
            return false;
        declaredBytes += size;
        blocks += quint64(size / blockSize + (size % blockSize != 0));
        if (blocks > quint64(space.f_bavail))
            return false;
    }
}

} // namespace

std::optional<AppUpdateError> unpack(const QString &archivePath, const QString &destination, const Limits &limits)
{
    const AppUpdateError invalid{Kind::invalidArchive};
    const LibArchive *libarchive = LibArchive::functions();
    if (!libarchive)
        return invalid;
    if (!declaredContentFits(*libarchive, archivePath, destination, limits))
        return invalid;
    const Reader reader = openZip(*libarchive, archivePath);
    std::unique_ptr<archive, decltype(LibArchive::archive_write_free)> writer(libarchive->archive_write_disk_new(),
                                                                             libarchive->archive_write_free);
    if (!reader || !writer)
        return invalid;
    // Absolute names are refused before the destination is put in front of them.
    libarchive->archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS
                                                                 | ARCHIVE_EXTRACT_SECURE_NODOTDOT
                                                                 | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME);

    const QByteArray encodedDestination = QFile::encodeName(destination);
    qint64 written = 0;
    for (;;) {
        archive_entry *entry = nullptr;
        const int status = libarchive->archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            return invalid;
        const QString relative = safeRelativePath(libarchive->archive_entry_pathname(entry));
        const mode_t type = libarchive->archive_entry_filetype(entry);
        if (relative.isEmpty() || !fitsTheSystem(encodedDestination, relative)
            || libarchive->archive_entry_hardlink(entry) || libarchive->archive_entry_symlink(entry)
            || (type != AE_IFREG && type != AE_IFDIR))
            return invalid;
        const bool executable = libarchive->archive_entry_perm(entry) & 0111;
        libarchive->archive_entry_set_perm(entry, type == AE_IFDIR || executable ? 0755 : 0644);
        libarchive->archive_entry_set_uid(entry, ::geteuid());
        libarchive->archive_entry_set_gid(entry, ::getegid());
        const QByteArray target = QFile::encodeName(destination + QLatin1Char('/') + relative);
        libarchive->archive_entry_set_pathname(entry, target.constData());
        if (libarchive->archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            return invalid;
        if (type == AE_IFREG) {
            const void *block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            int read = ARCHIVE_OK;
            while ((read = libarchive->archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
                written += qint64(size);
                if (written > limits.maxUnpackedBytes
                    || libarchive->archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                    return invalid;
            }
            if (read != ARCHIVE_EOF)
                return invalid;
        }
        if (libarchive->archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return invalid;
    }
    if (libarchive->archive_write_close(writer.get()) != ARCHIVE_OK)
        return invalid;
    return std::nullopt;
}

QStringList applicationFolders(const QString &root)
{
    QStringList found;
    if (QFileInfo(root + QLatin1Char('/') + QLatin1String(AppUpdateManifest::fileName)).exists())
        return {root};
    const QStringList names = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QString &name : names) {
        if (name == QLatin1String("__MACOSX"))
            continue;
        found += applicationFolders(root + QLatin1Char('/') + name);
    }
    return found;
}

std::optional<AppUpdateError> verifyApplication(const QString &folder, const Expectation &expectation)
{
    const AppUpdateError invalidApplication{Kind::invalidApplication};
    const AppUpdateError invalidSignature{Kind::invalidSignature};
    const QString signaturePath = folder + QLatin1Char('/') + QLatin1String(AppUpdateManifest::signatureFileName);
    // Refused by size before anything parses what nobody has vouched for yet.
    const std::optional<QByteArray> manifestData = AppUpdateManifest::readFile(folder);
    if (!manifestData)
        return invalidApplication;
    const std::optional<AppUpdateManifest> manifest = AppUpdateManifest::fromJson(*manifestData);
    // Identity first, as a package of another program is not a forgery of ours.
    if (!manifest || manifest->identifier != expectation.identifier
        || AppVersion::compare(manifest->version, expectation.expectedVersion) != 0
        || AppVersion::compare(manifest->version, expectation.runningVersion) <= 0)
        return invalidApplication;

    QFile signatureFile(signaturePath);
    if (QFileInfo(signaturePath).isSymLink() || !signatureFile.open(QIODevice::ReadOnly)
        || !AppUpdateSignature::verify(*manifestData, signatureFile.read(1024), expectation.publicKey))
        return invalidSignature;

    // The signed list must describe the folder exactly: no file missing,
    // added or changed, and nothing but folders and regular files.
    const std::optional<AppUpdateManifest> actual = AppUpdateManifest::describe(folder, manifest->identifier,
                                                                                manifest->version);
    if (!actual || actual->files != manifest->files)
        return invalidSignature;
    // Permissions are not in the zip's hands: each file gets what was signed.
    if (!applyManifestModes(folder, *manifest))
        return AppUpdateError{Kind::invalidArchive};
    return std::nullopt;
}

} // namespace quorril::AppUpdatePackage
