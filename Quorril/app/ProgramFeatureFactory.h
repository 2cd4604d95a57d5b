#pragma once

#include "AppFeatureFactory.h"
#include "ReminderDeliveryCenterClearing.h"

namespace quorril {

class DailyAlmanacReminderStore;

// The program's features. Each feature's subsystem wires its controller in
// here (an adapter beside this file where the controller does not implement
// the interface itself); until then the answer is nullptr.
class ProgramFeatureFactory final : public AppFeatureFactory {
public:
    AccountControlling *account() override;
    std::unique_ptr<DailyAlmanacReminderScoping> makeDailyAlmanacReminderStore() override;
    std::unique_ptr<DailyAlmanacReminderScoping> makeDailyFortuneReminderStore() override;
    std::unique_ptr<PetWindowControlling> makePetWindowController() override;
    std::unique_ptr<ConversationWindowControlling> makeConversationWindowController() override;
    std::unique_ptr<MeditationWindowControlling> makeMeditationWindowController() override;
    std::unique_ptr<LoginWindowControlling> makeLoginWindowController() override;
    std::unique_ptr<FortuneFormWindowControlling> makeDailyFortuneWindowController(FortunePromptSubmission onSubmit) override;
    std::unique_ptr<FortuneFormWindowControlling> makeFortuneTellingWindowController(FortunePromptSubmission onSubmit) override;
    std::unique_ptr<MusicPlayerWindowControlling> makeMusicPlayerWindowController() override;
    std::unique_ptr<AppUpdateWindowControlling> makeAppUpdateWindowController(AppUpdateManager &manager) override;
    std::unique_ptr<DailyAlmanacReminderWindowControlling> makeDailyAlmanacReminderWindowController() override;
    std::unique_ptr<DailyAlmanacReminderScheduling> makeDailyAlmanacReminderScheduler() override;
    ReminderDeliveryClearing *reminderDeliveries() override;

private:
    ReminderDeliveryCenterClearing m_reminderDeliveries;
    // Owned by the delegate through the scopes made above; the window and the scheduler use them.
    DailyAlmanacReminderStore *m_almanacReminderStore = nullptr;
    DailyAlmanacReminderStore *m_fortuneReminderStore = nullptr;
};

} // namespace quorril
