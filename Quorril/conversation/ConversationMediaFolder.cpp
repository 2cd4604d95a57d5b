#include "ConversationMediaFolder.h"

#include "ConversationLog.h"
#include "ConversationMediaText.h"
#include "foundation/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace quorril::ConversationMediaFolder {

namespace {

QString indexPath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("index.json"));
}

} // namespace

QString forDevice(const QString &root, const QString &deviceIMEI)
{
    const QString path = QDir(root).filePath(ConversationMediaText::safeComponent(deviceIMEI));
    if (PrivateFiles::makePrivateDirectory(path))
        return path;
    qCWarning(lcConversation).noquote() << "cannot create the media folder" << root;
    return QString();
}

std::optional<IndexJson> readIndex(const QString &folder)
{
    QFile file(indexPath(folder));
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcConversation).noquote() << "media index unreadable:" << file.fileName() << file.errorString();
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    const QJsonValue entries = document.object().value(QStringLiteral("entries"));
    const QJsonValue pending = document.object().value(QStringLiteral("pending"));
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
