/*
 * Three adapters let the application delegate reach the daily-almanac reminder feature through its
 * abstract interfaces. ReminderStoreScope owns one reminder store and forwards device switches to
 * it. The scheduler and window adapters each own their object in a unique_ptr and forward
 * start/stop and show/close to it. Both take the almanac and fortune stores by reference, so the
 * stores must outlive them.
 */
#pragma once

#include "AccountChatIdentity.h"
#include "DailyAlmanacReminderScheduling.h"
#include "DailyAlmanacReminderScoping.h"
#include "DailyAlmanacReminderWindowControlling.h"
#include "reminders/DailyAlmanacReminderScheduler.h"
#include "reminders/DailyAlmanacReminderStore.h"
#include "reminders/DailyAlmanacReminderWindowController.h"

#include <memory>

namespace quorril {

// Forward-declared because the constructors below only take it by reference.
class AuthenticationManager;

// The delegate's view of one reminder store: it owns the store and switches its device.
class ReminderStoreScope final : public DailyAlmanacReminderScoping {
public:
    explicit ReminderStoreScope(std::unique_ptr<DailyAlmanacReminderStore> store)
        : m_store(std::move(store))
    {
    }
    // Returns the store's own answer unchanged, which tells the delegate whether the scope
    // changed.
    bool selectDeviceIMEI(const std::optional<QString> &imei) override { return m_store->selectDeviceIMEI(imei); }
    // The reference is valid only while this scope, which owns the store, is alive.
    DailyAlmanacReminderStore &store() { return *m_store; }

private:
    std::unique_ptr<DailyAlmanacReminderStore> m_store;
};

// The scheduler with its socket fetcher on a chat client of its own.
class ReminderSchedulerAdapter final : public DailyAlmanacReminderScheduling {
public:
    ReminderSchedulerAdapter(DailyAlmanacReminderStore &almanacStore, DailyAlmanacReminderStore &fortuneStore,
                             AuthenticationManager &account);
    void start() override { m_scheduler->start(); }
    void stop() override { m_scheduler->stop(); }

private:
    // Declared before m_scheduler, so it is constructed first and destroyed after the scheduler.
    AccountChatIdentity m_identity;
    std::unique_ptr<DailyAlmanacReminderScheduler> m_scheduler;
};

// Forwards show and close to a window controller that it owns.
class ReminderWindowAdapter final : public DailyAlmanacReminderWindowControlling {
public:
    ReminderWindowAdapter(DailyAlmanacReminderStore &almanacStore, DailyAlmanacReminderStore &fortuneStore,
                          AuthenticationManager &account);
    void show(PetCharacter character) override { m_controller->show(character); }
    void close() override { m_controller->close(); }

private:
    std::unique_ptr<DailyAlmanacReminderWindowController> m_controller;
};

} // namespace quorril
