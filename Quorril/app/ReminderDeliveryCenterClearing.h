#pragma once

#include "ReminderDeliveryClearing.h"

namespace quorril {

// Empties the process-wide queue of due reminders when the device scope changes.
class ReminderDeliveryCenterClearing final : public ReminderDeliveryClearing {
public:
    void removeAllDeliveries() override;
};

} // namespace quorril
