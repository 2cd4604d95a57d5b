#pragma once

#include <QJsonObject>

namespace quorril {

// The profile a fortune reminder carries: the daily-fortune form's request in
// the JSON form that the fortune forms write and read. Reminders keep it as
// it came; the fortune side renders its prompt when a fetch needs one
// (DailyAlmanacReminderScheduler::Environment::fortunePrompt).
struct ReminderFortuneProfile {
    QJsonObject json;

    bool operator==(const ReminderFortuneProfile &other) const = default;
};

} // namespace quorril
