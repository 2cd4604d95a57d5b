#pragma once

#include <QByteArray>
#include <QString>

namespace quorril {

// Files that belong to the user alone: folders 0700, files 0600.
namespace PrivateFiles {

// Creates `path` and missing parents with mode 0700. True when it exists afterwards.
bool makePrivateDirectory(const QString &path);

// Writes `data` to `path` through a temporary file and a rename, mode 0600,
// creating the parent folder (0700) when missing.
bool writeAtomically(const QString &path, const QByteArray &data, QString *error = nullptr);

// The per-user private temporary folder (0700), created on first use:
// $XDG_RUNTIME_DIR/hushwend when set, else <cache>/hushwend/tmp.
QString temporaryDirectory();

} // namespace PrivateFiles
} // namespace quorril
