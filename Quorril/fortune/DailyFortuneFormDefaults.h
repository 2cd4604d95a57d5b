#pragma once

#include <QDateTime>

namespace quorril {

// Where both fortune forms start without a draft, in the current time zone,
// evaluated anew at every read.
namespace DailyFortuneFormDefaults {
// The start of 1 January 1990.
QDateTime birthDate();
// 12:00; only the hour and minute of this instant mean anything.
QDateTime birthTime();
} // namespace DailyFortuneFormDefaults

} // namespace quorril
