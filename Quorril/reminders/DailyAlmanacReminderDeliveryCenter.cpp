/*
 * Holds the shared delivery queue and signals each change: every mutation copies the queue, edits
 * the copy and assigns it through setQueue, so all changes pass one point that emits.
 */
#include "DailyAlmanacReminderDeliveryCenter.h"

namespace quorril {

DailyAlmanacReminderDeliveryCenter::DailyAlmanacReminderDeliveryCenter(QObject *parent)
    : QObject(parent)
{
}

DailyAlmanacReminderDeliveryCenter &DailyAlmanacReminderDeliveryCenter::shared()
{
    // Heap-allocated on first call; the static holds only a pointer, so no destructor runs for it
    // at exit.
    static auto *center = new DailyAlmanacReminderDeliveryCenter;
    return *center;
}

void DailyAlmanacReminderDeliveryCenter::setQueue(const DailyAlmanacReminderDeliveryQueue &queue)
{
    m_queue = queue;
    Q_EMIT queueChanged();
}

void DailyAlmanacReminderDeliveryCenter::enqueue(const DailyAlmanacReminderDelivery &delivery)
{
    auto queue = m_queue;
    queue.enqueue(delivery);
    setQueue(queue);
}

std::optional<DailyAlmanacReminderDelivery> DailyAlmanacReminderDeliveryCenter::current() const
{
    if (m_queue.isEmpty())
        return std::nullopt;
    return m_queue.deliveries.first();
}

void DailyAlmanacReminderDeliveryCenter::dismissCurrent()
{
    auto queue = m_queue;
    if (!queue.deliveries.isEmpty())
        queue.deliveries.removeFirst();
    setQueue(queue);
}

} // namespace quorril
