/*
 * Builds a throwaway folder shaped like an installed program, filled with random bytes, for the
 * update benches. makeInstallLikeFolder splits a size given in MiB across one library, eight
 * plug-ins and 300 small files, each written by writeRandomFile. It then adds an executable shell
 * script at bin/hushwend, and it stops at the first write that fails.
 */
#include "UpdateBench.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>

namespace hushwend::bench {

namespace {

bool writeRandomFile(const QString &path, qint64 bytes, QFileDevice::Permissions permissions)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // NewOnly makes the open fail when the file already exists, so an existing file is never
    // overwritten and the caller gets false.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    // The file is written in 1 MiB pieces, and the block is refilled from the generator for each
    // piece. For example, a 1.5 MiB file takes one full piece and then one of 0.5 MiB. A size of 0
    // skips the loop and still sets the permissions.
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
    // With 150 MiB the library gets 105 MiB and each plug-in 3.75 MiB. Each small file gets 52428
    // bytes, because integer division drops the remainder. The small files are spread over 12
    // subfolders by i % 12.
    const qint64 total = qint64(megabytes) << 20;
    // About 70 % in one library, 20 % in eight plug-ins, the rest in 300 small files.
    bool ok = writeRandomFile(folder + "/lib/libhushwend-core.so", total * 7 / 10, plain);
    for (int i = 0; ok && i < 8; ++i)
        ok = writeRandomFile(folder + QStringLiteral("/lib/hushwend/plugin-%1.so").arg(i), total * 2 / 10 / 8, plain);
    for (int i = 0; ok && i < 300; ++i)
        ok = writeRandomFile(folder + QStringLiteral("/share/hushwend/%1/item-%2.png").arg(i % 12).arg(i),
                             total / 10 / 300, plain);
    QFile program(folder + "/bin/hushwend");
    // The script exits 0 whatever its argument is, and it prints the name only for --version.
    return ok && QDir().mkpath(folder + "/bin") && program.open(QIODevice::WriteOnly)
        && program.write("#!/bin/sh\n[ \"${1-}\" = --version ] && echo Hushwend\nexit 0\n") > 0
        && program.setPermissions(executable);
}

} // namespace hushwend::bench
