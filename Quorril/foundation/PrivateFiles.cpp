#include "PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace quorril::PrivateFiles {

bool makePrivateDirectory(const QString &path)
{
    constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // Every folder made here is private from its creation on, parents included.
    QStringList missing;
    for (QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath()); !QFileInfo::exists(folder);
         folder = QFileInfo(folder).path())
        missing.prepend(folder);
    for (const QString &folder : std::as_const(missing))
        if (!QDir().mkdir(folder, ownerOnly) && !QFileInfo(folder).isDir())
            return false;
    return QFile::setPermissions(path, ownerOnly);
}

bool writeAtomically(const QString &path, const QByteArray &data, QString *error)
{
    const QString parent = QFileInfo(path).absolutePath();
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
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(data) != data.size() || !file.commit()) {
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
    makePrivateDirectory(path);
    return path;
}

} // namespace quorril::PrivateFiles
