#pragma once

#include <QString>

// File-tree work of the installer that must hold up against trees too deep
// for a path, a full disk and being stopped at any moment.
namespace quorril::AppUpdateFiles {

// Removes `path` and everything below it without following links, walking
// from folder to folder by descriptor, so that a tree deeper than a path may
// be long goes too. True when nothing is left.
bool removeTree(const QString &path);

// Copies the folders and regular files below `from` into the existing folder
// `to` (folders 0755, files 0644 or 0755 after their executable bit), never
// through a link, and writes everything to disk before returning. False on
// anything else than folders and regular files, and on any read or write
// failure (a full disk, a file size limit); what was copied stays for the
// caller to remove.
bool copyTree(const QString &from, const QString &to);

// Writes a folder's entries to disk, so that a rename in it survives a crash.
bool syncFolder(const QString &path);

// An advisory lock on a folder (flock), held until destruction or the end of
// the process, however it ends.
class FolderLock {
public:
    // Waits for the lock when `wait`; otherwise takes it only when free.
    FolderLock(const QString &folder, bool wait);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace quorril::AppUpdateFiles
