#pragma once

#include "DailyAlmanacReminder.h"
#include "DailyAlmanacReminderFetching.h"
#include "DailyAlmanacReminderStore.h"
#include "ReminderCalendar.h"
#include "l10n/AppLanguage.h"
#include "characters/PetCharacter.h"
#include "foundation/CancellationToken.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace quorril {

class NotificationCenter;
class Clock;
class ClockTimer;
class DailyAlmanacReminderDeliveryCenter;

// Turns the saved reminders of both stores into content and bubble
// deliveries: from 600 s before an occurrence its content is fetched, stored
// as the reminder's payload, and at the occurrence it is marked delivered,
// queued for the pet's bubble and announced. Of the reminders of one store
// that fall within 1200 s of each other only the oldest acts.
//
// Passes run every 15 s while an occurrence is in its window and needs work;
// otherwise the next pass is planned for when the next window opens, at most
// a minute ahead so that a changed wall clock (a resumed machine) is noticed.
class DailyAlmanacReminderScheduler : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kWindowSeconds = 600;
    static constexpr qint64 kRetrySeconds = 60;
    static constexpr std::chrono::milliseconds kBusyPassInterval{15'000};
    static constexpr std::chrono::milliseconds kLongestWait{60'000};

    struct Environment {
        NotificationCenter *notificationCenter = nullptr;
        DailyAlmanacReminderDeliveryCenter *deliveryCenter = nullptr;
        std::function<AppLanguage()> language;
        std::function<PetCharacter()> selectedCharacter;
        // A fortune profile's prompt in a language; none when it cannot be read.
        std::function<std::optional<QString>(const ReminderFortuneProfile &, AppLanguage)> fortunePrompt;
    };

    DailyAlmanacReminderScheduler(DailyAlmanacReminderStore &almanacStore, DailyAlmanacReminderStore *fortuneStore,
                                  std::shared_ptr<DailyAlmanacReminderFetching> fetcher, Environment environment,
                                  Clock &clock, QObject *parent = nullptr);
    ~DailyAlmanacReminderScheduler() override;

    void start();
    void stop();
    bool isRunning() const { return m_running; }

    // Observed by tests and the idle measurement.
    int runningFetchCount() const { return int(m_fetchTasks.size()); }
    int waitingDeliveryCount() const { return int(m_deliveryTasks.size()); }
    QDateTime nextPassDate() const { return m_nextPass; }

    // The prompt sent for a reminder; none for a fortune reminder without profile.
    std::optional<QString> prompt(const DailyAlmanacReminder &reminder, AppLanguage language) const;

private:
    bool canFetch(const DailyAlmanacReminder &reminder) const;

    void runPass();
    // A store still reading its list: the pass waits for it rather than for the reading.
    bool isWaitingForLists() const;
    void planNextPass(const QDateTime &now, bool busy);
    // Whether an occurrence of the store still needs work now.
    bool process(DailyAlmanacReminderStore &store, const QDateTime &now);
    QList<QDateTime> candidates(const DailyAlmanacReminderStore &store, const DailyAlmanacReminder &reminder,
                                const QDateTime &around) const;
    void beginFetch(DailyAlmanacReminderStore &store, const DailyAlmanacReminder &reminder, const QDateTime &occurrence);
    QCoro::Task<> runFetch(QPointer<DailyAlmanacReminderStore> store, QUuid id, QDateTime occurrence, QString prompt,
                           ZavuriConversationImageKind imageKind, AppLanguage language, CancellationToken token);
    void scheduleDelivery(DailyAlmanacReminderStore &store, const QUuid &id, const QDateTime &occurrence);
    QCoro::Task<> waitAndDeliver(QPointer<DailyAlmanacReminderStore> store, QUuid id, QDateTime occurrence, CancellationToken token);
    void deliverIfNeeded(DailyAlmanacReminderStore &store, const QUuid &id, const QDateTime &occurrence);

    QPointer<DailyAlmanacReminderStore> m_almanacStore;
    QPointer<DailyAlmanacReminderStore> m_fortuneStore;
    std::shared_ptr<DailyAlmanacReminderFetching> m_fetcher;
    Environment m_environment;
    Clock &m_clock;
    ClockTimer *m_passTimer = nullptr;
    QDateTime m_nextPass;
    bool m_running = false;
    bool m_passWaitsForLists = false;
    // The token of each running task; a task removes only its own entry.
    QHash<QUuid, CancellationToken> m_fetchTasks;
    QHash<QUuid, CancellationToken> m_deliveryTasks;
    QHash<QUuid, QDateTime> m_nextRetryDates;
};

} // namespace quorril
