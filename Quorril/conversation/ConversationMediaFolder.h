#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// A device's folder of the voice and image stores and its "index.json":
// records filed under their chat item ("entries") and records still waiting
// for one ("pending"). Each store decodes its own records.
namespace quorril::ConversationMediaFolder {

struct IndexJson {
    QJsonObject entries;
    QJsonArray pending;
};

// The device's folder below `root`, private to the user and created when
// missing; empty when it cannot be made.
QString forDevice(const QString &root, const QString &deviceIMEI);

// None when the folder has no index, or one of another shape.
std::optional<IndexJson> readIndex(const QString &folder);
// Replaces the index in one step; false when it could not be written.
bool writeIndex(const QString &folder, const IndexJson &index);

void logDamagedIndex(const QString &folder);

// The index as the store decodes it; empty when there is none, or when it is
// damaged (the store then starts over, which is logged).
template <typename Index, typename Decode>
Index loadIndex(const QString &folder, Decode decode)
{
    const std::optional<IndexJson> json = readIndex(folder);
    if (!json)
        return Index{};
    if (std::optional<Index> index = decode(*json))
        return std::move(*index);
    logDamagedIndex(folder);
    return Index{};
}

} // namespace quorril::ConversationMediaFolder
