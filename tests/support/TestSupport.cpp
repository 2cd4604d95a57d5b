/*
 * Reads a file's permission bits and points the user config, data, cache and preferences locations
 * into a temporary directory.
 */
#include "TestSupport.h"

#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>

namespace hushwend::test {

int posixMode(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // Keeps only permission and special bits, e.g. 0600; -1 means stat failed.
    return int(info.st_mode & 07777);
}

void isolateUserFolders(QTemporaryDir &dir)
{
    const QString root = dir.path();
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (root + "/cache").toUtf8());
    qputenv("HUSHWEND_PREFERENCES_FILE", (root + "/config/Hushwend/preferences.json").toUtf8());
    // With test mode off, QStandardPaths follows the XDG variables just set.
    QStandardPaths::setTestModeEnabled(false);
}

} // namespace hushwend::test
