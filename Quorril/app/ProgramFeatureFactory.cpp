/*
 * Builds each feature's controller for the delegate, wrapping it in an adapter where needed and
 * handing it the shared account manager. The two reminder stores are made first and handed to the
 * caller inside scopes, while the factory keeps raw pointers to them. The reminder window and
 * scheduler are built from those pointers, so their makers return nullptr until both store makers
 * have run. The factory also owns the delivery-queue clearer and hands out a pointer to it.
 */
#include "ProgramFeatureFactory.h"

#include "pet/PetWindowController.h"
#include "service/AuthenticationManager.h"
#include "service/EmailOTPLoginViewModel.h"
#include "service/LoginWindowController.h"

#include "update/AppUpdateWindowController.h"

#include "foundation/Clock.h"
#include "foundation/Preferences.h"

#include "ConversationWindowAdapter.h"
#include "FortuneFormWindowAdapter.h"
#include "MeditationWindowAdapter.h"
#include "MusicPlayerWindowAdapter.h"
#include "ReminderFeatureAdapters.h"
#include "PetViewStandardEnvironment.h"

namespace quorril {

// The account manager and the sign-in gate.
AccountControlling *ProgramFeatureFactory::account() { return &AuthenticationManager::shared(); }

// Reminders (stores, window, scheduler, delivery queue).
namespace {
// Both reminder stores share this setup and differ only in storage key and image folder. The
// remaining options are left empty or at their defaults.
std::unique_ptr<ReminderStoreScope> makeReminderStore(const char *storageKey, const char *imageFolderName)
{
    return std::make_unique<ReminderStoreScope>(std::make_unique<DailyAlmanacReminderStore>(
        Preferences::standard(),
        DailyAlmanacReminderStore::Options{QString::fromLatin1(storageKey), QString::fromLatin1(imageFolderName), {},
                                           std::nullopt, ReminderCalendar()},
        Clock::system()));
}
} // namespace

std::unique_ptr<DailyAlmanacReminderScoping> ProgramFeatureFactory::makeDailyAlmanacReminderStore()
{
    auto scope = makeReminderStore(DailyAlmanacReminderStore::almanacStorageKey,
                                   DailyAlmanacReminderStore::almanacImageFolderName);
    // The returned scope goes to the caller, who then owns the store. This pointer is valid only
    // while that scope lives.
    m_almanacReminderStore = &scope->store();
    return scope;
}

std::unique_ptr<DailyAlmanacReminderScoping> ProgramFeatureFactory::makeDailyFortuneReminderStore()
{
    auto scope = makeReminderStore(DailyAlmanacReminderStore::fortuneStorageKey,
                                   DailyAlmanacReminderStore::fortuneImageFolderName);
    m_fortuneReminderStore = &scope->store();
    return scope;
}

std::unique_ptr<DailyAlmanacReminderWindowControlling> ProgramFeatureFactory::makeDailyAlmanacReminderWindowController()
{
    // Both store makers must have run earlier; otherwise no window is made.
    if (!m_almanacReminderStore || !m_fortuneReminderStore)
        return nullptr;
    return std::make_unique<ReminderWindowAdapter>(*m_almanacReminderStore, *m_fortuneReminderStore,
                                                   AuthenticationManager::shared());
}

std::unique_ptr<DailyAlmanacReminderScheduling> ProgramFeatureFactory::makeDailyAlmanacReminderScheduler()
{
    // Same precondition as the window: both stores must already exist.
    if (!m_almanacReminderStore || !m_fortuneReminderStore)
        return nullptr;
    return std::make_unique<ReminderSchedulerAdapter>(*m_almanacReminderStore, *m_fortuneReminderStore,
                                                      AuthenticationManager::shared());
}

// Points into the factory, so it stays valid only as long as the factory does.
ReminderDeliveryClearing *ProgramFeatureFactory::reminderDeliveries() { return &m_reminderDeliveries; }

// The pet panel.
std::unique_ptr<PetWindowControlling> ProgramFeatureFactory::makePetWindowController()
{
    // Installs the standard environment before the pet window is built.
    installStandardPetViewEnvironment();
    return std::make_unique<PetWindowController>();
}

// The conversation engine and window.
std::unique_ptr<ConversationWindowControlling> ProgramFeatureFactory::makeConversationWindowController()
{
    // The engine, gate and window are all built at once, in the adapter's constructor.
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
    // onSubmit is moved into the form's submit callback.
    return FortuneFormWindowAdapter::makeDailyFortune(std::move(onSubmit), AuthenticationManager::shared());
}
std::unique_ptr<FortuneFormWindowControlling> ProgramFeatureFactory::makeFortuneTellingWindowController(FortunePromptSubmission onSubmit)
{
    return FortuneFormWindowAdapter::makeFortuneTelling(std::move(onSubmit), AuthenticationManager::shared());
}

// Music.
std::unique_ptr<MusicPlayerWindowControlling> ProgramFeatureFactory::makeMusicPlayerWindowController()
{
    // Takes no account; the adapter default-constructs its controller.
    return std::make_unique<MusicPlayerWindowAdapter>();
}

// The update confirmation panel.
namespace {
// Forwards to the update window controller, which it holds by value.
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
