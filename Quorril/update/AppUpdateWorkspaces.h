#pragma once

#include <QString>
#include <QStringList>

namespace quorril::AppUpdateWorkspaces {

constexpr auto namePrefix = "VantelleUpdate-";
constexpr auto metadataFileName = "update-metadata.json";
constexpr auto archiveFileName = "update.zip";
constexpr auto expandedFolderName = "expanded";

// Whether `root` can hold workspaces: a real folder (not a link) of this user
// that nobody else may enter. Creates it (0700) when missing.
bool usableRoot(const QString &root);

// Whether `path` is a folder or regular file (not a link) of this user that
// neither group nor others may write.
bool isOwnedAndPrivate(const QString &path, bool folder);

// A new empty workspace (0700) in `root`; empty on failure.
QString create(const QString &root);

// The workspaces in `root`, newest first. Entries of other users, entries that
// group or others may write, links and plain files are left out (and left alone).
QStringList pending(const QString &root);

// Removes a workspace of ours with everything in it; failures are ignored.
void remove(const QString &workspace);

} // namespace quorril::AppUpdateWorkspaces
