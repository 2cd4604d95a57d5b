#pragma once

#include "AppUpdateError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The blocking steps of preparing a release package; the installer runs them
// on its worker thread.
namespace quorril::AppUpdatePackage {

struct Limits {
    qint64 maxUnpackedBytes = qint64(2) << 30;
    int maxEntries = 100'000;
};

// Unpacks the zip at `archive` into the existing folder `destination`. Only
// folders and regular files are written, each below `destination`: an entry
// with an absolute path, a ".." component, a link or a device file fails the
// whole archive, as do a path longer or a name longer than the file system
// allows, damaged data and sizes beyond `limits`. An archive whose entry
// count or declared sizes pass `limits` or the free space is refused before
// anything is written. Nothing keeps set-id bits or write access for others.
std::optional<AppUpdateError> unpack(const QString &archive, const QString &destination, const Limits &limits = {});

// The folders below `root` that hold a manifest (not descending into one that
// does); hidden entries and "__MACOSX" are skipped.
QStringList applicationFolders(const QString &root);

struct Expectation {
    QString identifier;
    QString expectedVersion;
    QString runningVersion;
    QByteArray publicKey;
};

// Checks an unpacked install folder: its manifest (at most
// AppUpdateManifest::maximumBytes) names `identifier` and a version equal to
// `expectedVersion` and newer than `runningVersion` (invalidApplication), is
// signed by `publicKey`, and lists exactly the regular files the folder holds
// with their hashes (invalidSignature). Then gives every file the
// permissions the manifest lists.
std::optional<AppUpdateError> verifyApplication(const QString &folder, const Expectation &expectation);

} // namespace quorril::AppUpdatePackage
