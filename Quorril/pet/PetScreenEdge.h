#pragma once

#include <QString>
#include <optional>

namespace quorril {

// The screen edge at which the pet is docked; stored as "left" / "right".
enum class PetScreenEdge { left, right };

QString toString(PetScreenEdge edge);
std::optional<PetScreenEdge> petScreenEdgeFromString(const QString &text);

} // namespace quorril
