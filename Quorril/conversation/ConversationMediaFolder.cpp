#include "ConversationMediaFolder.h"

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
    return PrivateFiles::makePrivateDirectory(path) ? path : QString();
}

std::optional<IndexJson> readIndex(const QString &folder)
{
    QFile file(indexPath(folder));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue entries = document.object().value(QStringLiteral("entries"));
    const QJsonValue pending = document.object().value(QStringLiteral("pending"));
    if (!entries.isObject() || !pending.isArray())
        return std::nullopt;
    return IndexJson{entries.toObject(), pending.toArray()};
}

bool writeIndex(const QString &folder, const IndexJson &index)
{
    // QJsonObject keeps its keys sorted, so every object is written in key order.
    const QJsonObject root{{QStringLiteral("entries"), index.entries}, {QStringLiteral("pending"), index.pending}};
    return PrivateFiles::writeAtomically(indexPath(folder), QJsonDocument(root).toJson(QJsonDocument::Compact));
}

} // namespace quorril::ConversationMediaFolder
