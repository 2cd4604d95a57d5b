/*
 * Keeps the user's files private: folders are created owner-only from the first mkdir on, reads
 * refuse links, non-regular files and anything over a size limit, and writes go through QSaveFile
 * so a reader sees either the old file or the new one, never a partial one. writeAtomically and
 * temporaryDirectory both rely on makePrivateDirectory for any folder they need.
 */
#include "PrivateFiles.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorril::PrivateFiles {

bool makePrivateDirectory(const QString &path)
{
    constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // Every folder made here is private from its creation on, parents included.
    QStringList missing;
    // Walks up from the cleaned absolute path to the first folder that exists, prepending each
    // missing one so they are made shallowest first: for /a/b/c with only /a present, missing is
    // [/a/b, /a/b/c].
    for (QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath()); !QFileInfo::exists(folder);
         folder = QFileInfo(folder).path())
        missing.prepend(folder);
    // A failed mkdir is still accepted when a folder stands there anyway, e.g. one made meanwhile
    // by another process.
    for (const QString &folder : std::as_const(missing))
        if (!QDir().mkdir(folder, ownerOnly) && !QFileInfo(folder).isDir())
            return false;
    // A link in its place would have the permissions (and later the sweeps)
    // of whatever it points to changed.
    if (QFileInfo(path).isSymLink())
        return false;
    // Also narrows a folder that already existed to 0700; this call's result is the function's
    // result.
    return QFile::setPermissions(path, ownerOnly);
}

std::optional<QByteArray> readRegularFile(const QString &path, qint64 maximumSize)
{
    // Opened without following a link, checked on the open descriptor, and
    // read no further than the limit: a device or a pipe never grows the read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // Because of O_NOFOLLOW, a link at `path` makes the open fail, so the result is none.
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > maximumSize) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    // With AutoCloseHandle the QFile owns the descriptor from here on, so the later returns need
    // not close it.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    // One byte past the limit shows a file that grew after fstat: with maximumSize 100, a 101-byte
    // read is refused.
    QByteArray data = file.read(maximumSize + 1);
    if (data.size() > maximumSize)
        return std::nullopt;
    return data;
}

bool writeAtomically(const QString &path, const QByteArray &data, QString *error)
{
    return writeAtomically(path, QList<QByteArray>{data}, error);
}

bool writeAtomically(const QString &path, const QList<QByteArray> &pieces, QString *error)
{
    const QString parent = QFileInfo(path).absolutePath();
    // A parent that already exists is used as it is, with its permissions unchanged.
    if (!QDir(parent).exists() && !makePrivateDirectory(parent)) {
        if (error)
            *error = QStringLiteral("cannot create folder %1").arg(parent);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Set on the temporary file before any data goes in, so the rename at commit keeps mode 0600.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // all_of stops at the first short write, and later pieces are not written.
    const bool written = std::all_of(pieces.cbegin(), pieces.cend(),
                                     [&file](const QByteArray &piece) { return file.write(piece) == piece.size(); });
    if (!written) {
        if (error)
            *error = file.errorString();
        // Discards the temporary file, leaving any earlier file at `path` untouched.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString temporaryDirectory()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString path = base.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/hushwend/tmp"
        : base + "/hushwend";
    // The folder's creation result is ignored: the path is returned even when it could not be
    // made.
    makePrivateDirectory(path);
    return path;
}

} // namespace quorril::PrivateFiles
