/*
 * Times the program's update manifest over a generated install folder against sha256sum hashing
 * the same files. makeInstall copies the program and the files beside it in ../lib/hushwend into a
 * temporary folder. It then pads the folder with random data files until it reaches
 * options.installMiB. Both measurements run once unmeasured, then options.runs times measured, and
 * each pair is reported with the program first.
 */
#include "BenchSession.h"
#include "Scenarios.h"
#include "update/AppUpdateManifest.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace bench {

namespace {

// An install folder of `mebibytes`: the program and its audio plugin as
// `cmake --install` lays them out, topped up with data files of mixed sizes
// as an install's resources come.
QStringList makeInstall(const QString &folder, const QString &program, int mebibytes)
{
    QList<std::pair<QString, QString>> copies{{program, QStringLiteral("bin/hushwend")}};
    // The plugin folder is found relative to the program's own folder. If it holds no files, only
    // the program is copied.
    const QDir plugins(QFileInfo(program).dir().filePath(QStringLiteral("../lib/hushwend")));
    for (const QString &name : plugins.entryList(QDir::Files))
        copies.append({plugins.filePath(name), QStringLiteral("lib/hushwend/") + name});
    QStringList files;
    qint64 total = 0;
    for (const auto &[source, relative] : std::as_const(copies)) {
        const QString target = folder + u'/' + relative;
        // Any failed copy returns an empty list, which the caller takes as failure.
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target))
            return {};
        files << target;
        total += QFileInfo(target).size();
    }
    QDir().mkpath(folder + QStringLiteral("/share"));
    QRandomGenerator random(127);
    // For example, 64 MiB is 67108864 bytes. If the copies already reach that size, no data files
    // are written.
    const qint64 wanted = qint64(mebibytes) << 20;
    for (int index = 0; total < wanted; ++index) {
        // 4 KiB to 4 MiB.
        const qint64 size = std::min<qint64>(wanted - total, qint64(4096) << (index % 11));
        // Sizes cycle through 4 KiB << (index % 11): index 0 is 4 KiB, index 10 is 4 MiB, and
        // index 11 is back to 4 KiB. The last file is cut down to what is left of `wanted`.
        QByteArray data(size, Qt::Uninitialized);
        // The fixed seed 127 gives the same content on every call.
        random.fillRange(reinterpret_cast<quint32 *>(data.data()), size / 4);
        const QString target = folder + QStringLiteral("/share/resource-%1.bin").arg(index);
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != size)
            return {};
        files << target;
        total += size;
    }
    return files;
}

double sha256sumMilliseconds(const QStringList &files)
{
    QProcess sha256sum;
    sha256sum.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    sha256sum.start(QStringLiteral("sha256sum"), files);
    // A run longer than 120 s or a nonzero exit gives -1.
    if (!sha256sum.waitForFinished(120000) || sha256sum.exitCode() != 0)
        return -1;
    return clock.nsecsElapsed() / 1e6;
}

double programMilliseconds(const QString &folder)
{
    QElapsedTimer clock;
    clock.start();
    const auto manifest = quorril::AppUpdateManifest::describe(folder, QStringLiteral("bench"), QStringLiteral("1"));
    // Gives -1 when describe() yields no manifest.
    return manifest ? clock.nsecsElapsed() / 1e6 : -1;
}

} // namespace

void runUpdateScenario(Bench &bench)
{
    // The temporary folder and every file in it are removed when this function returns.
    QTemporaryDir folder;
    const QStringList files = makeInstall(folder.path(), bench.options.program, bench.options.installMiB);
    if (files.isEmpty()) {
        note("update: the install could not be made");
        return;
    }
    const QString figure = QStringLiteral("update verification: SHA-256 of every file of a %1 MiB install (%2 files)")
                               .arg(bench.options.installMiB)
                               .arg(files.size());
    bench.report.declare(figure, QStringLiteral("ms"), QStringLiteral("sha256sum over the same files"));
    // Once each unmeasured, so that both read from the page cache.
    programMilliseconds(folder.path());
    sha256sumMilliseconds(files);
    for (int run = 1; run <= bench.options.runs; ++run) {
        note("update: run %d of %d", run, bench.options.runs);
        const double program = programMilliseconds(folder.path());
        const double baseline = sha256sumMilliseconds(files);
        // A failure in either measurement ends the scenario. Pairs from earlier runs stay
        // reported.
        if (program < 0 || baseline < 0) {
            note("update: a verification failed");
            return;
        }
        bench.report.addPair(figure, program, baseline);
    }
}

} // namespace bench
