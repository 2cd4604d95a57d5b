#pragma once

#include "l10n/AppLanguage.h"

#include <QString>

#include <optional>

namespace quorril {

// The approximate length shown beside a theme: "~45 sec" below a minute,
// whole minutes (halves rounded up) from there on; nothing without a length.
class MeditationThemeDurationFormatter {
public:
    MeditationThemeDurationFormatter() = delete;
    static std::optional<QString> label(std::optional<qint64> seconds, AppLanguage language);
};

} // namespace quorril
