#include "ReminderFeatureAdapters.h"

#include "audio/SharedOpusDecoder.h"
#include "conversation/TextChatWebSocketClient.h"
#include "foundation/AppNotificationCenter.h"
#include "foundation/Clock.h"
#include "foundation/Preferences.h"
#include "kit/AppFeatureActivity.h"
#include "reminders/DailyAlmanacReminderDeliveryCenter.h"
#include "reminders/DailyAlmanacReminderWebSocketFetcher.h"
#include "service/AuthenticationManager.h"

namespace quorril {

ReminderSchedulerAdapter::ReminderSchedulerAdapter(DailyAlmanacReminderStore &almanacStore,
                                                   DailyAlmanacReminderStore &fortuneStore,
                                                   AuthenticationManager &account)
    : m_identity(account)
{
    auto makeClient = []() -> std::shared_ptr<TextChatServing> {
        return std::make_shared<TextChatWebSocketClient>(TextChatWebSocketConfiguration::production(),
                                                         SharedOpusDecoder::shared(), Clock::system());
    };
    auto fetcher = std::make_shared<DailyAlmanacReminderWebSocketFetcher>(
        makeClient, m_identity, account, ZavuriImagePollingConfiguration{}, AppReminderSocketIdleChecker::shared(),
        Clock::system());
    m_scheduler = std::make_unique<DailyAlmanacReminderScheduler>(
        almanacStore, &fortuneStore, fetcher,
        DailyAlmanacReminderScheduler::Environment{&AppNotificationCenter::defaultCenter(),
                                                   &DailyAlmanacReminderDeliveryCenter::shared(), {}, {}},
        Clock::system());
}

ReminderWindowAdapter::ReminderWindowAdapter(DailyAlmanacReminderStore &almanacStore,
                                             DailyAlmanacReminderStore &fortuneStore, AuthenticationManager &account)
    : m_controller(std::make_unique<DailyAlmanacReminderWindowController>(
          almanacStore, fortuneStore, DailyAlmanacReminderWindowController::ProfileFormFactory(),
          DailyAlmanacReminderViewModel::Environment{&Preferences::standard(), &Clock::system(),
                                                     &AppNotificationCenter::defaultCenter(),
                                                     &DailyAlmanacReminderDeliveryCenter::shared()},
          AppFeatureActivity::shared()))
{
}

} // namespace quorril
