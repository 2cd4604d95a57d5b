#pragma once

namespace quorril {

// The queue of due reminders that the pet's bubble shows.
class ReminderDeliveryClearing {
public:
    virtual ~ReminderDeliveryClearing() = default;
    virtual void removeAllDeliveries() = 0;
};

} // namespace quorril
