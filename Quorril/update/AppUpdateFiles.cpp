/*
 * Provides POSIX file operations for installing updates: removing a folder tree without following
 * symlinks, copying a tree of regular files and folders with fsync, syncing a folder, and holding
 * an exclusive flock on a folder. The Descriptor and Folder wrappers own the descriptors, so every
 * early return closes them. removeTree walks down by descriptors and checks each parent's identity
 * on the way back up, so a folder moved during the removal stops it.
 */
#include "AppUpdateFiles.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace quorril::AppUpdateFiles {

namespace {

// Owns one descriptor; reset closes the held one first, and -1 means none is held.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// With O_NOFOLLOW, opening a symlink in place of a folder fails, and O_DIRECTORY makes a
// non-folder fail too.
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct CloseFolder {
    void operator()(DIR *dir) const { ::closedir(dir); }
};
using Folder = std::unique_ptr<DIR, CloseFolder>;

// The first entry of the folder open at `fd` other than "." and "..", read from its start.
bool firstEntry(int fd, QByteArray &name, bool &isFolder, bool &empty)
{
    // fdopendir takes ownership of its descriptor, so a duplicate is handed over and `fd` stays
    // open for the caller; the duplicate shares the read offset, hence the rewind.
    const int copy = ::dup(fd);
    if (copy < 0)
        return false;
    Folder dir(::fdopendir(copy));
    if (!dir) {
        ::close(copy);
        return false;
    }
    ::rewinddir(dir.get());
    // readdir returns null both at the end and on error, so errno is reset beforehand to tell the
    // two apart.
    errno = 0;
    while (const dirent *entry = ::readdir(dir.get())) {
        if (qstrcmp(entry->d_name, ".") == 0 || qstrcmp(entry->d_name, "..") == 0)
            continue;
        struct stat info {};
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        name = entry->d_name;
        isFolder = S_ISDIR(info.st_mode);
        empty = false;
        return true;
    }
    empty = true;
    return errno == 0;
}

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        // An interrupted write is retried, and a partial write advances and loops; writing zero
        // bytes counts as failure.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

bool copyFile(const QByteArray &from, const QByteArray &to, mode_t mode, std::vector<char> &buffer)
{
    const Descriptor source(::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (source.get() < 0)
        return false;
    // O_EXCL refuses an existing target, so a copy never writes through a file already there.
    const Descriptor sink(::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (sink.get() < 0)
        return false;
    for (;;) {
        const ssize_t got = ::read(source.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (!writeAll(sink.get(), buffer.data(), got))
            return false;
    }
    // fchmod re-applies the mode because the umask narrows the creation mode, and fsync makes the
    // content durable before success is reported.
    return ::fchmod(sink.get(), mode) == 0 && ::fsync(sink.get()) == 0;
}

bool copyFolder(const QString &from, const QString &to, std::vector<char> &buffer)
{
    const QByteArray source = QFile::encodeName(from);
    Folder dir(::opendir(source.constData()));
    if (!dir)
        return false;
    errno = 0;
    while (const dirent *entry = ::readdir(dir.get())) {
        if (qstrcmp(entry->d_name, ".") == 0 || qstrcmp(entry->d_name, "..") == 0)
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        const QString sourcePath = from + QLatin1Char('/') + name;
        const QString targetPath = to + QLatin1Char('/') + name;
        const QByteArray target = QFile::encodeName(targetPath);
        struct stat info {};
        if (::lstat(QFile::encodeName(sourcePath).constData(), &info) != 0)
            return false;
        // Folders are created owner-only and opened to 0755 after their contents are copied.
        // Anything but a folder or a regular file, such as a symlink, fails the copy. A file
        // becomes 0755 if its owner could execute it, and 0644 otherwise.
        if (S_ISDIR(info.st_mode)) {
            if (::mkdir(target.constData(), 0700) != 0 || !copyFolder(sourcePath, targetPath, buffer)
                || ::chmod(target.constData(), 0755) != 0)
                return false;
        } else if (!S_ISREG(info.st_mode)
                   || !copyFile(QFile::encodeName(sourcePath), target, (info.st_mode & S_IXUSR) ? 0755 : 0644,
                                buffer)) {
            return false;
        }
        // errno is reset after each entry because the copying calls may leave it set.
        errno = 0;
    }
    return errno == 0 && syncFolder(to);
}

} // namespace

bool removeTree(const QString &path)
{
    const QByteArray top = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(top.constData(), &info) != 0)
        return errno == ENOENT;
    // A file or symlink at the top is simply unlinked.
    if (!S_ISDIR(info.st_mode))
        return ::unlink(top.constData()) == 0;

    // The folders walked down into: each one's name in its parent and that parent's identity,
    // checked on the way back up so that a folder moved meanwhile is not mistaken for it.
    struct Level {
        QByteArray name;
        dev_t parentDevice;
        ino_t parentInode;
    };
    QList<Level> levels;
    Descriptor current(::open(top.constData(), folderFlags));
    if (current.get() < 0)
        return false;
    // Each pass handles the first remaining entry of the current folder: it descends into a
    // subfolder, unlinks anything else, or, once the folder is empty, climbs back and removes it
    // by name. For top/a/f: enter a, unlink f, climb and remove a, then stop at the empty top.
    for (;;) {
        QByteArray name;
        bool isFolder = false;
        bool empty = false;
        if (!firstEntry(current.get(), name, isFolder, empty))
            return false;
        if (!empty && isFolder) {
            struct stat here {};
            const int child = ::openat(current.get(), name.constData(), folderFlags);
            if (child < 0 || ::fstat(current.get(), &here) != 0) {
                if (child >= 0)
                    ::close(child);
                return false;
            }
            // The current folder's identity is recorded as the parent of the child being entered.
            levels.append({name, here.st_dev, here.st_ino});
            current.reset(child);
            continue;
        }
        if (!empty) {
            if (::unlinkat(current.get(), name.constData(), 0) != 0)
                return false;
            continue;
        }
        if (levels.isEmpty())
            break;
        const Level level = levels.takeLast();
        Descriptor parent(::openat(current.get(), "..", folderFlags));
        struct stat parentInfo {};
        if (parent.get() < 0 || ::fstat(parent.get(), &parentInfo) != 0 || parentInfo.st_dev != level.parentDevice
            || parentInfo.st_ino != level.parentInode)
            return false;
        // The checked parent becomes current through a duplicate, and `parent` closes its own copy
        // at the end of the pass.
        current.reset(::dup(parent.get()));
        if (current.get() < 0 || ::unlinkat(current.get(), level.name.constData(), AT_REMOVEDIR) != 0)
            return false;
    }
    current.reset();
    return ::rmdir(top.constData()) == 0;
}

bool copyTree(const QString &from, const QString &to)
{
    // One 1 MiB buffer is shared by every file of the copy.
    std::vector<char> buffer(1 << 20);
    return copyFolder(from, to, buffer);
}

bool syncFolder(const QString &path)
{
    const Descriptor folder(::open(QFile::encodeName(path).constData(), folderFlags));
    return folder.get() >= 0 && ::fsync(folder.get()) == 0;
}

FolderLock::FolderLock(const QString &folder, bool wait)
{
    m_fd = ::open(QFile::encodeName(folder).constData(), folderFlags);
    if (m_fd < 0)
        return;
    int result = 0;
    do {
        // With `wait` false, LOCK_NB makes an already held lock fail at once instead of blocking;
        // an EINTR retries the call.
        result = ::flock(m_fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (result != 0 && errno == EINTR);
    // m_fd stays -1 when the folder cannot be opened or locked.
    if (result != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace quorril::AppUpdateFiles
