#pragma once

#include <QString>

namespace quorril {

// The transient message under the character: a symbol and one or two lines.
struct PetToast {
    QString systemImage;
    QString message;
    bool operator==(const PetToast &other) const = default;
};

} // namespace quorril
