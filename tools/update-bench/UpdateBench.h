#pragma once

#include <QList>
#include <QString>

// Measurements of the self-updater beside a baseline, for the measuring tools.
namespace hushwend::bench {

// Fills the new folder `folder` with about `megabytes` MiB shaped like an
// install (one large library, a few plug-ins, many small files) and a
// program at bin/hushwend that answers --version; false on any failure.
bool makeInstallLikeFolder(const QString &folder, int megabytes);

struct SideBySide {
    QList<double> program;  // milliseconds per run
    QList<double> baseline; // milliseconds per run
};

// Hashes every file below `folder` as an update's verification does
// (AppUpdateManifest::describe) and with `sha256sum` on the same files,
// alternately, `runs` times each, after one unmeasured pass of each so that
// both read from the page cache. Both lists are empty when sha256sum fails.
SideBySide measureUpdateVerification(const QString &folder, int runs);

// "min / median / max unit" of `values`.
QString summary(QList<double> values, const QString &unit);
double median(QList<double> values);

} // namespace hushwend::bench
