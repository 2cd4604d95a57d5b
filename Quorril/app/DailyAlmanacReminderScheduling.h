/*
 * Interface to start and stop the daily reminder scheduler.
 */
#pragma once

namespace quorril {

class DailyAlmanacReminderScheduling {
public:
    virtual ~DailyAlmanacReminderScheduling() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

} // namespace quorril
