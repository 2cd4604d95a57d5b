/*
 * Finds or creates a device's private media folder and reads and writes its index.json, which
 * holds an "entries" object and a "pending" array. Reads go through a size-capped regular-file
 * reader and treat unparsable or wrongly shaped documents as damaged. Writes replace the file
 * atomically.
 */
#include "ConversationMediaFolder.h"

#include "ConversationLog.h"
#include "ConversationMediaText.h"
#include "foundation/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

namespace quorril::ConversationMediaFolder {

namespace {

// Far above the index of a long history: each entry is a few hundred bytes.
constexpr qint64 kMaximumIndexSize = 32 * 1024 * 1024;

QString indexPath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("index.json"));
}

} // namespace

QString forDevice(const QString &root, const QString &deviceIMEI)
{
    // The device id is turned into a safe folder name before it is joined to the root.
    const QString path = QDir(root).filePath(ConversationMediaText::safeComponent(deviceIMEI));
    if (PrivateFiles::makePrivateDirectory(path))
        return path;
    // The warning names the root, not the device folder. The empty result tells callers that
    // creation failed.
    qCWarning(lcConversation).noquote() << "cannot create the media folder" << root;
    return QString();
}

std::optional<IndexJson> readIndex(const QString &folder)
{
    const QString path = indexPath(folder);
    // A missing file is quietly "no index". A dangling symlink counts as present, so it reaches
    // readRegularFile and is reported there.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return std::nullopt;
    const auto data = PrivateFiles::readRegularFile(path, kMaximumIndexSize);
    if (!data) {
        qCWarning(lcConversation).noquote() << "media index is not a small regular file:" << path;
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    const QJsonValue entries = document.object().value(QStringLiteral("entries"));
    const QJsonValue pending = document.object().value(QStringLiteral("pending"));
    // After a parse error, document.object() is empty and both values are undefined. This one test
    // therefore covers a bad syntax and a wrong shape alike.
    if (error.error != QJsonParseError::NoError || !entries.isObject() || !pending.isArray()) {
        logDamagedIndex(folder);
        return std::nullopt;
    }
    return IndexJson{entries.toObject(), pending.toArray()};
}

void logDamagedIndex(const QString &folder)
{
    qCWarning(lcConversation).noquote() << "media index damaged, starting over:" << indexPath(folder);
}

// Returns false after logging, so the caller decides how to fail.
bool writeIndex(const QString &folder, const IndexJson &index)
{
    // QJsonObject keeps its keys sorted, so every object is written in key order.
    const QJsonObject root{{QStringLiteral("entries"), index.entries}, {QStringLiteral("pending"), index.pending}};
    if (PrivateFiles::writeAtomically(indexPath(folder), QJsonDocument(root).toJson(QJsonDocument::Compact)))
        return true;
    qCWarning(lcConversation).noquote() << "cannot write the media index" << indexPath(folder);
    return false;
}

} // namespace quorril::ConversationMediaFolder
