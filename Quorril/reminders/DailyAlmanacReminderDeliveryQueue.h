#pragma once

#include "DailyAlmanacReminderDelivery.h"

#include <QList>

namespace quorril {

// Due reminders waiting for the bubble, oldest first.
struct DailyAlmanacReminderDeliveryQueue {
    QList<DailyAlmanacReminderDelivery> deliveries;

    // Appends unless a delivery of the same reminder for an occurrence less
    // than one second away is queued already (every delivery reaches the
    // queue twice: from its producer and through the due notification).
    void enqueue(const DailyAlmanacReminderDelivery &delivery);

    bool isEmpty() const { return deliveries.isEmpty(); }
    bool operator==(const DailyAlmanacReminderDeliveryQueue &other) const = default;
};

} // namespace quorril
