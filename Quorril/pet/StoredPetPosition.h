#pragma once

#include "PetScreenEdge.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace quorril {

// A saved pet place, independent of the screen's size: the screen it was on
// and the relative place within that screen's placement range (x from the
// left, y from the bottom), plus the docked edge if any. Stored as JSON.
struct StoredPetPosition {
    QString screenIdentifier;
    double relativeX = 0;
    double relativeY = 0;
    std::optional<PetScreenEdge> dockedEdge;

    QByteArray toJson() const;
    // None for anything but an object with a text screenIdentifier, numeric
    // relativeX / relativeY and, when present, dockedEdge "left" or "right".
    static std::optional<StoredPetPosition> fromJson(const QByteArray &json);

    friend bool operator==(const StoredPetPosition &, const StoredPetPosition &) = default;
};

} // namespace quorril
