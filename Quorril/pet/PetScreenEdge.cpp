/*
 * Converts a docked edge to and from its stored text: anything other than "left" is written as
 * "right", and unknown text reads back as nullopt.
 */
#include "PetScreenEdge.h"

namespace quorril {

QString toString(PetScreenEdge edge)
{
    return edge == PetScreenEdge::left ? QStringLiteral("left") : QStringLiteral("right");
}

std::optional<PetScreenEdge> petScreenEdgeFromString(const QString &text)
{
    if (text == QLatin1String("left"))
        return PetScreenEdge::left;
    if (text == QLatin1String("right"))
        return PetScreenEdge::right;
    return std::nullopt;
}

} // namespace quorril
