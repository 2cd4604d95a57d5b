#pragma once

#include "DailyAlmanacReminderDeliveryQueue.h"

#include <QObject>
#include <optional>

namespace quorril {

// The process-wide queue of due reminders that the pet's bubble shows, first
// in first out. Every assignment of the queue emits queueChanged, also when
// its content did not change.
class DailyAlmanacReminderDeliveryCenter : public QObject {
    Q_OBJECT
public:
    explicit DailyAlmanacReminderDeliveryCenter(QObject *parent = nullptr);

    static DailyAlmanacReminderDeliveryCenter &shared();

    const DailyAlmanacReminderDeliveryQueue &queue() const { return m_queue; }
    void setQueue(const DailyAlmanacReminderDeliveryQueue &queue);

    // Takes the queue, enqueues and assigns it back.
    void enqueue(const DailyAlmanacReminderDelivery &delivery);

    std::optional<DailyAlmanacReminderDelivery> current() const;
    bool hasCurrent() const { return !m_queue.isEmpty(); }

    // Removes the first delivery when there is one; assigns the queue in any case.
    void dismissCurrent();

Q_SIGNALS:
    void queueChanged();

private:
    DailyAlmanacReminderDeliveryQueue m_queue;
};

} // namespace quorril
