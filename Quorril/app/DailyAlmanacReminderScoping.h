#pragma once

#include <QString>
#include <optional>

namespace quorril {

// One reminder list scoped to a device identity.
class DailyAlmanacReminderScoping {
public:
    virtual ~DailyAlmanacReminderScoping() = default;
    // Whether the scope changed (identities compare trimmed).
    virtual bool selectDeviceIMEI(const std::optional<QString> &imei) = 0;
};

} // namespace quorril
