/*
 * Appends a delivery unless the same reminder is queued for nearly the same occurrence. Example:
 * occurrences 300 ms apart keep only the first; 1000 ms apart both stay.
 */
#include "DailyAlmanacReminderDeliveryQueue.h"

#include <cstdlib>

namespace quorril {

void DailyAlmanacReminderDeliveryQueue::enqueue(const DailyAlmanacReminderDelivery &delivery)
{
    for (const auto &queued : deliveries) {
        if (queued.reminderID != delivery.reminderID)
            continue;
        const qint64 apartMs = std::llabs(queued.occurrenceDate.msecsTo(delivery.occurrenceDate));
        if (apartMs < 1000)
            return;
    }
    deliveries.append(delivery);
}

} // namespace quorril
