#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quorril {

// Files that belong to the user alone: folders 0700, files 0600.
namespace PrivateFiles {

// Creates `path` and missing parents with mode 0700. True when it exists afterwards
// as a folder of its own; a link in its place is refused.
bool makePrivateDirectory(const QString &path);

// The contents of `path` when it is a regular file (not a link, device or
// pipe) of at most `maximumSize` bytes; none otherwise.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 maximumSize);

// Writes `data` to `path` through a temporary file and a rename, mode 0600,
// creating the parent folder (0700) when missing.
bool writeAtomically(const QString &path, const QByteArray &data, QString *error = nullptr);
// The same with the file's text given in pieces, written one after another.
bool writeAtomically(const QString &path, const QList<QByteArray> &pieces, QString *error = nullptr);

// The per-user private temporary folder (0700), created on first use:
// $XDG_RUNTIME_DIR/hushwend when set, else <cache>/hushwend/tmp.
QString temporaryDirectory();

} // namespace PrivateFiles
} // namespace quorril
