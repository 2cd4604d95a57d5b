#include "ProgramFeatureFactory.h"

#include "pet/PetWindowController.h"
#include "service/AuthenticationManager.h"
#include "service/EmailOTPLoginViewModel.h"
#include "service/LoginWindowController.h"

#include "update/AppUpdateWindowController.h"

#include "ConversationWindowAdapter.h"
#include "FortuneFormWindowAdapter.h"
#include "MeditationWindowAdapter.h"
#include "MusicPlayerWindowAdapter.h"
#include "PetViewStandardEnvironment.h"

namespace quorril {

// The account manager and the sign-in gate.
AccountControlling *ProgramFeatureFactory::account() { return &AuthenticationManager::shared(); }

// Reminders (stores, window, scheduler, delivery queue).
std::unique_ptr<DailyAlmanacReminderScoping> ProgramFeatureFactory::makeDailyAlmanacReminderStore() { return nullptr; }
std::unique_ptr<DailyAlmanacReminderScoping> ProgramFeatureFactory::makeDailyFortuneReminderStore() { return nullptr; }
std::unique_ptr<DailyAlmanacReminderWindowControlling> ProgramFeatureFactory::makeDailyAlmanacReminderWindowController() { return nullptr; }
std::unique_ptr<DailyAlmanacReminderScheduling> ProgramFeatureFactory::makeDailyAlmanacReminderScheduler() { return nullptr; }
ReminderDeliveryClearing *ProgramFeatureFactory::reminderDeliveries() { return &m_reminderDeliveries; }

// The pet panel.
std::unique_ptr<PetWindowControlling> ProgramFeatureFactory::makePetWindowController()
{
    installStandardPetViewEnvironment();
    return std::make_unique<PetWindowController>();
}

// The conversation engine and window.
std::unique_ptr<ConversationWindowControlling> ProgramFeatureFactory::makeConversationWindowController()
{
    return std::make_unique<ConversationWindowAdapter>(AuthenticationManager::shared());
}

// Guided meditation.
std::unique_ptr<MeditationWindowControlling> ProgramFeatureFactory::makeMeditationWindowController()
{
    return std::make_unique<MeditationWindowAdapter>(AuthenticationManager::shared());
}

// Sign-in.
std::unique_ptr<LoginWindowControlling> ProgramFeatureFactory::makeLoginWindowController()
{
    return std::make_unique<LoginWindowController>(AuthenticationManager::shared());
}

// Fortune forms.
std::unique_ptr<FortuneFormWindowControlling> ProgramFeatureFactory::makeDailyFortuneWindowController(FortunePromptSubmission onSubmit)
{
    return FortuneFormWindowAdapter::makeDailyFortune(std::move(onSubmit), AuthenticationManager::shared());
}
std::unique_ptr<FortuneFormWindowControlling> ProgramFeatureFactory::makeFortuneTellingWindowController(FortunePromptSubmission onSubmit)
{
    return FortuneFormWindowAdapter::makeFortuneTelling(std::move(onSubmit), AuthenticationManager::shared());
}

// Music.
std::unique_ptr<MusicPlayerWindowControlling> ProgramFeatureFactory::makeMusicPlayerWindowController()
{
    return std::make_unique<MusicPlayerWindowAdapter>();
}

// The update confirmation panel.
namespace {
class AppUpdateWindowAdapter final : public AppUpdateWindowControlling {
public:
    explicit AppUpdateWindowAdapter(AppUpdateManager &manager) : m_controller(manager) {}
    void showConfirmation() override { m_controller.showConfirmation(); }
    bool isPanelVisible() const override { return m_controller.isPanelVisible(); }

private:
    AppUpdateWindowController m_controller;
};
} // namespace

std::unique_ptr<AppUpdateWindowControlling> ProgramFeatureFactory::makeAppUpdateWindowController(AppUpdateManager &manager)
{
    return std::make_unique<AppUpdateWindowAdapter>(manager);
}

} // namespace quorril
