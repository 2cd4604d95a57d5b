/*
 * Turns a saved pet place into compact JSON and back. fromJson rejects any document that does not
 * describe a complete, usable place rather than filling in defaults.
 */
#include "StoredPetPosition.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace quorril {

QByteArray StoredPetPosition::toJson() const
{
    QJsonObject object{{QStringLiteral("screenIdentifier"), screenIdentifier},
                       {QStringLiteral("relativeX"), relativeX},
                       {QStringLiteral("relativeY"), relativeY}};
    // An undocked place writes no dockedEdge key, which fromJson reads back as undocked.
    if (dockedEdge)
        object.insert(QStringLiteral("dockedEdge"), toString(*dockedEdge));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<StoredPetPosition> StoredPetPosition::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Malformed text and a top-level array both give none.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue screen = object.value(QLatin1String("screenIdentifier"));
    const QJsonValue x = object.value(QLatin1String("relativeX"));
    const QJsonValue y = object.value(QLatin1String("relativeY"));
    // QJsonValue keeps every JSON number as a double, so integers pass isDouble.
    if (!screen.isString() || !x.isDouble() || !y.isDouble())
        return std::nullopt;
    StoredPetPosition position{screen.toString(), x.toDouble(), y.toDouble(), std::nullopt};
    if (!std::isfinite(position.relativeX) || !std::isfinite(position.relativeY))
        return std::nullopt;
    if (object.contains(QLatin1String("dockedEdge"))) {
        const QJsonValue edge = object.value(QLatin1String("dockedEdge"));
        // A dockedEdge key that is present but not a known edge name rejects the whole place,
        // unlike a missing key.
        position.dockedEdge = edge.isString() ? petScreenEdgeFromString(edge.toString()) : std::nullopt;
        if (!position.dockedEdge)
            return std::nullopt;
    }
    return position;
}

} // namespace quorril
