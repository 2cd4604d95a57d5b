#include "UpdateBench.h"

#include "update/AppUpdateManifest.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>

namespace hushwend::bench {

namespace {

bool writeRandomFile(const QString &path, qint64 bytes, QFileDevice::Permissions permissions)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 left = bytes; left > 0;) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        const qint64 piece = std::min<qint64>(left, block.size());
        if (file.write(block.constData(), piece) != piece)
            return false;
        left -= piece;
    }
    return file.setPermissions(permissions);
}

} // namespace

bool makeInstallLikeFolder(const QString &folder, int megabytes)
{
    const auto plain = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto executable = plain | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    const qint64 total = qint64(megabytes) << 20;
    // About 70 % in one library, 20 % in eight plug-ins, the rest in 300 small files.
    bool ok = writeRandomFile(folder + "/lib/libhushwend-core.so", total * 7 / 10, plain);
    for (int i = 0; ok && i < 8; ++i)
        ok = writeRandomFile(folder + QStringLiteral("/lib/hushwend/plugin-%1.so").arg(i), total * 2 / 10 / 8, plain);
    for (int i = 0; ok && i < 300; ++i)
        ok = writeRandomFile(folder + QStringLiteral("/share/hushwend/%1/item-%2.png").arg(i % 12).arg(i),
                             total / 10 / 300, plain);
    QFile program(folder + "/bin/hushwend");
    return ok && QDir().mkpath(folder + "/bin") && program.open(QIODevice::WriteOnly)
        && program.write("#!/bin/sh\n[ \"${1-}\" = --version ] && echo Hushwend\nexit 0\n") > 0
        && program.setPermissions(executable);
}

SideBySide measureUpdateVerification(const QString &folder, int runs)
{
    QStringList files;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        files << QDir(folder).relativeFilePath(it.next());
    const auto ours = [&folder] {
        QElapsedTimer timer;
        timer.start();
        const bool done = quorril::AppUpdateManifest::describe(folder, QString(), QString()).has_value();
        return done ? timer.nsecsElapsed() / 1e6 : -1.0;
    };
    const auto sha256sum = [&folder, &files] {
        QProcess process;
        process.setWorkingDirectory(folder);
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral("sha256sum"), files);
        const bool done = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
        return done ? timer.nsecsElapsed() / 1e6 : -1.0;
    };
    SideBySide figures;
    if (ours() < 0 || sha256sum() < 0)
        return figures;
    for (int run = 0; run < runs; ++run) {
        figures.program << ours();
        figures.baseline << sha256sum();
    }
    return figures;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0
           : values.size() % 2 ? values[values.size() / 2]
                               : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
}

QString summary(QList<double> values, const QString &unit)
{
    if (values.isEmpty())
        return QStringLiteral("-");
    std::sort(values.begin(), values.end());
    return QStringLiteral("%1 / %2 / %3 %4")
        .arg(values.first(), 0, 'f', 1)
        .arg(median(values), 0, 'f', 1)
        .arg(values.last(), 0, 'f', 1)
        .arg(unit);
}

} // namespace hushwend::bench
