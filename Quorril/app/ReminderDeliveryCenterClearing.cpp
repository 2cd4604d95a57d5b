/*
 * Clears the shared reminder delivery queue by replacing it with an empty one.
 */
#include "ReminderDeliveryCenterClearing.h"

#include "reminders/DailyAlmanacReminderDeliveryCenter.h"

namespace quorril {

void ReminderDeliveryCenterClearing::removeAllDeliveries()
{
    DailyAlmanacReminderDeliveryCenter::shared().setQueue({});
}

} // namespace quorril
