#pragma once

#include "AppUpdateWindowControlling.h"
#include "ConversationWindowControlling.h"
#include "DailyAlmanacReminderScheduling.h"
#include "DailyAlmanacReminderScoping.h"
#include "DailyAlmanacReminderWindowControlling.h"
#include "FortuneFormWindowControlling.h"
#include "MeditationWindowControlling.h"
#include "MusicPlayerWindowControlling.h"
#include "ReminderDeliveryClearing.h"
#include "pet/PetWindowControlling.h"
#include "service/AccountControlling.h"
#include "service/LoginWindowControlling.h"

#include <memory>

namespace quorril {

class AppUpdateManager;

// What the application delegate calls on each feature it owns is one
// `…Controlling` interface per feature: in this folder, or beside the class
// that implements it directly (the account, sign-in, the pet panel). A
// feature below the shell never includes this folder; where its controller
// does not implement the interface itself, a small adapter here does.
//
// Builds the features that the application delegate owns, in the order of
// start-up. A feature that does not exist (yet) is answered with nullptr and
// the delegate runs without it.
class AppFeatureFactory {
public:
    virtual ~AppFeatureFactory() = default;

    // The shared account manager; none while accounts do not exist.
    virtual AccountControlling *account() = 0;

    // Built with the delegate, before launch.
    virtual std::unique_ptr<DailyAlmanacReminderScoping> makeDailyAlmanacReminderStore() = 0;
    virtual std::unique_ptr<DailyAlmanacReminderScoping> makeDailyFortuneReminderStore() = 0;

    // Built during start-up, in this order.
    virtual std::unique_ptr<PetWindowControlling> makePetWindowController() = 0;
    // The conversation engine and its window.
    virtual std::unique_ptr<ConversationWindowControlling> makeConversationWindowController() = 0;
    // The meditation engine and its panel.
    virtual std::unique_ptr<MeditationWindowControlling> makeMeditationWindowController() = 0;
    virtual std::unique_ptr<LoginWindowControlling> makeLoginWindowController() = 0;
    virtual std::unique_ptr<FortuneFormWindowControlling> makeDailyFortuneWindowController(FortunePromptSubmission onSubmit) = 0;
    virtual std::unique_ptr<FortuneFormWindowControlling> makeFortuneTellingWindowController(FortunePromptSubmission onSubmit) = 0;
    virtual std::unique_ptr<MusicPlayerWindowControlling> makeMusicPlayerWindowController() = 0;
    virtual std::unique_ptr<AppUpdateWindowControlling> makeAppUpdateWindowController(AppUpdateManager &manager) = 0;
    // With its own fortune-profile form; uses the two reminder stores made above.
    virtual std::unique_ptr<DailyAlmanacReminderWindowControlling> makeDailyAlmanacReminderWindowController() = 0;
    virtual std::unique_ptr<DailyAlmanacReminderScheduling> makeDailyAlmanacReminderScheduler() = 0;

    // The process-wide queue of due reminders; none while reminders do not exist.
    virtual ReminderDeliveryClearing *reminderDeliveries() = 0;
};

} // namespace quorril
