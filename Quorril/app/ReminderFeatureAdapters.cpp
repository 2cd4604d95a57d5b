/*
 * Builds the reminder scheduler and the reminder window around the almanac and fortune stores. A
 * fortune reminder keeps the details from a daily-fortune form as JSON. The window collects those
 * details through a form of its own, and the scheduler turns them back into a prompt in the
 * delivery language through fortunePrompt.
 */
#include "ReminderFeatureAdapters.h"

#include "audio/SharedOpusDecoder.h"
#include "conversation/TextChatWebSocketClient.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Clock.h"
#include "foundation/Preferences.h"
#include "fortune/DailyFortuneRequest.h"
#include "fortune/DailyFortuneWindowController.h"
#include "common/AppFeatureActivity.h"
#include "reminders/DailyAlmanacReminderDeliveryCenter.h"
#include "reminders/DailyAlmanacReminderWebSocketFetcher.h"
#include "service/AuthenticationManager.h"

namespace quorril {

namespace {

// The profile form of a fortune reminder: a daily-fortune window of its own
// whose submit button saves the details instead of asking the pet.
class ReminderFortuneProfileWindow final : public ReminderFortuneProfileForm {
public:
    // Built with the save-profile key. The submitted request is stored as JSON, and the chosen
    // language is dropped, because fortunePrompt takes the language again when it renders.
    ReminderFortuneProfileWindow(AuthenticationManager &account,
                                 DailyAlmanacReminderWindowController::ProfileSubmission onSubmit)
        : m_window(L10nKey::fortuneReminderSaveProfile, account,
                   [onSubmit = std::move(onSubmit)](const DailyFortuneRequest &request, AppLanguage) {
                       onSubmit(ReminderFortuneProfile{request.toJson()});
                   })
    {
    }
    void show(PetCharacter character) override { m_window.show(character); }
    void close() override { m_window.close(); }

private:
    DailyFortuneWindowController m_window;
};

std::optional<QString> fortunePrompt(const ReminderFortuneProfile &profile, AppLanguage language)
{
    // JSON that does not parse as a request yields no prompt.
    const std::optional<DailyFortuneRequest> request = DailyFortuneRequest::fromJson(profile.json);
    if (!request)
        return std::nullopt;
    return request->prompt(language);
}

} // namespace

ReminderSchedulerAdapter::ReminderSchedulerAdapter(DailyAlmanacReminderStore &almanacStore,
                                                   DailyAlmanacReminderStore &fortuneStore,
                                                   AuthenticationManager &account)
    : m_identity(account)
{
    // The fetcher gets a factory that builds a new production chat client on each call, rather
    // than one shared client.
    auto makeClient = []() -> std::shared_ptr<TextChatServing> {
        return std::make_shared<TextChatWebSocketClient>(TextChatWebSocketConfiguration::production(),
                                                         SharedOpusDecoder::shared(), Clock::system());
    };
    // Polling uses the default image-polling configuration and the shared idle checker.
    auto fetcher = std::make_shared<DailyAlmanacReminderWebSocketFetcher>(
        makeClient, m_identity, account, ZavuriImagePollingConfiguration{}, AppReminderSocketIdleChecker::shared(),
        Clock::system());
    // The fortune store is passed by pointer, and fortunePrompt renders its reminders. The two
    // empty environment entries are left unset.
    m_scheduler = std::make_unique<DailyAlmanacReminderScheduler>(
        almanacStore, &fortuneStore, fetcher,
        DailyAlmanacReminderScheduler::Environment{&NotificationCenter::defaultCenter(),
                                                   &DailyAlmanacReminderDeliveryCenter::shared(), {}, {},
                                                   fortunePrompt},
        Clock::system());
}

// The controller gets a factory for profile forms. Each call builds a new form that holds the
// account by reference, so the account must outlive the controller.
ReminderWindowAdapter::ReminderWindowAdapter(DailyAlmanacReminderStore &almanacStore,
                                             DailyAlmanacReminderStore &fortuneStore, AuthenticationManager &account)
    : m_controller(std::make_unique<DailyAlmanacReminderWindowController>(
          almanacStore, fortuneStore,
          [&account](DailyAlmanacReminderWindowController::ProfileSubmission onSubmit) {
              return std::make_unique<ReminderFortuneProfileWindow>(account, std::move(onSubmit));
          },
          DailyAlmanacReminderViewModel::Environment{&Preferences::standard(), &Clock::system(),
                                                     &NotificationCenter::defaultCenter(),
                                                     &DailyAlmanacReminderDeliveryCenter::shared()},
          AppFeatureActivity::shared()))
{
}

} // namespace quorril
