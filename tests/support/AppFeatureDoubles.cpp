/*
 * Gives the recording doubles their behaviour beyond journalling. Most calls first append
 * "<feature>.<operation>[:argument]" to the shared journal, then mimic only what the delegate
 * depends on. The account double runs guarded actions at once when signed in and otherwise parks
 * one until completeSignIn. Reminder stores report whether the trimmed identity changed, and the
 * factory hands out fresh doubles while keeping raw pointers to some. The update checker replays a
 * scripted answer, and DelegateFixture builds the update manager around it before any delegate
 * exists.
 */
#include "AppFeatureDoubles.h"

namespace hushwend::test {

using namespace quorril;

// Quotes the identity so surrounding spaces show in the journal; for example " 86 " becomes "' 86
// '". An absent identity reads "none".
QString describe(const std::optional<QString> &imei)
{
    return imei ? "'" + *imei + "'" : QStringLiteral("none");
}

// Prints "x,y wxh"; for example, the pet double's frame reads "10,20 505x836".
QString describe(const std::optional<QRectF> &frame)
{
    if (!frame)
        return QStringLiteral("none");
    return QStringLiteral("%1,%2 %3x%4").arg(frame->x()).arg(frame->y()).arg(frame->width()).arg(frame->height());
}

// Observers are never removed. The QPointer context only lets assign skip those whose context has
// been destroyed.
void AccountDouble::observeScope(QObject *context, std::function<void()> onAssigned)
{
    m_observers.append({context, std::move(onAssigned)});
}

QCoro::Task<> AccountDouble::refreshCharacterInfos()
{
    m_journal << "account.refreshCharacterInfos";
    co_return;
}

// Only the latest parked action is kept: a second request while signed out replaces the first.
void AccountDouble::requireAuthentication(PetCharacter character, std::function<void()> action)
{
    m_journal << "account.requireAuthentication:" + character.rawValue();
    if (authenticated) {
        action();
        return;
    }
    pendingAction = std::move(action);
    if (m_onAuthenticationRequired)
        m_onAuthenticationRequired();
}

void AccountDouble::assign(bool isAuthenticated, std::optional<QString> currentIMEI)
{
    // State changes before observers run, so each observer reads the new values through
    // isAuthenticated and currentCharacterIMEI.
    authenticated = isAuthenticated;
    imei = std::move(currentIMEI);
    for (const auto &[context, observer] : std::as_const(m_observers)) {
        if (context)
            observer();
    }
}

void AccountDouble::completeSignIn()
{
    authenticated = true;
    // std::exchange clears the slot before the action runs, so it runs at most once. A nested
    // requireAuthentication from inside it runs directly, because authenticated is already true.
    if (auto action = std::exchange(pendingAction, nullptr))
        action();
}

bool ReminderStoreDouble::selectDeviceIMEI(const std::optional<QString> &imei)
{
    // The journal records the identity untrimmed, while the comparison uses the trimmed text, so
    // absent, empty and blank identities all share the empty scope. For example, " 86 " returns
    // true, then "86" returns false.
    m_journal << m_name + ".selectDeviceIMEI:" + describe(imei);
    const QString scope = imei.value_or(QString()).trimmed();
    if (scope == m_scope)
        return false;
    m_scope = scope;
    return true;
}

std::unique_ptr<DailyAlmanacReminderScoping> FeatureFactoryDouble::makeDailyAlmanacReminderStore()
{
    m_journal << "make.almanacStore";
    return std::make_unique<ReminderStoreDouble>(m_journal, "almanacStore");
}

std::unique_ptr<DailyAlmanacReminderScoping> FeatureFactoryDouble::makeDailyFortuneReminderStore()
{
    m_journal << "make.fortuneStore";
    return std::make_unique<ReminderStoreDouble>(m_journal, "fortuneStore");
}

std::unique_ptr<PetWindowControlling> FeatureFactoryDouble::makePetWindowController()
{
    m_journal << "make.pet";
    auto controller = std::make_unique<PetWindowDouble>(m_journal);
    // The pointer does not own the controller and is valid only as long as its new owner keeps it.
    pet = controller.get();
    return controller;
}

std::unique_ptr<ConversationWindowControlling> FeatureFactoryDouble::makeConversationWindowController()
{
    m_journal << "make.conversation";
    return std::make_unique<ConversationDouble>(m_journal);
}

std::unique_ptr<MeditationWindowControlling> FeatureFactoryDouble::makeMeditationWindowController()
{
    m_journal << "make.meditation";
    return std::make_unique<MeditationDouble>(m_journal);
}

std::unique_ptr<LoginWindowControlling> FeatureFactoryDouble::makeLoginWindowController()
{
    m_journal << "make.login";
    return std::make_unique<LoginDouble>(m_journal);
}

std::unique_ptr<FortuneFormWindowControlling> FeatureFactoryDouble::makeDailyFortuneWindowController(FortunePromptSubmission onSubmit)
{
    m_journal << "make.dailyFortune";
    // onSubmit is moved into the double's public field, so a test can call it as the form would.
    auto controller = std::make_unique<FortuneFormDouble>(m_journal, "dailyFortune", std::move(onSubmit));
    dailyFortune = controller.get();
    return controller;
}

std::unique_ptr<FortuneFormWindowControlling> FeatureFactoryDouble::makeFortuneTellingWindowController(FortunePromptSubmission onSubmit)
{
    m_journal << "make.fortuneTelling";
    auto controller = std::make_unique<FortuneFormDouble>(m_journal, "fortuneTelling", std::move(onSubmit));
    fortuneTelling = controller.get();
    return controller;
}

std::unique_ptr<MusicPlayerWindowControlling> FeatureFactoryDouble::makeMusicPlayerWindowController()
{
    m_journal << "make.music";
    return std::make_unique<MusicDouble>(m_journal);
}

// The manager argument is ignored.
std::unique_ptr<AppUpdateWindowControlling> FeatureFactoryDouble::makeAppUpdateWindowController(AppUpdateManager &)
{
    m_journal << "make.update";
    auto controller = std::make_unique<UpdateWindowDouble>(m_journal);
    updateWindow = controller.get();
    return controller;
}

std::unique_ptr<DailyAlmanacReminderWindowControlling> FeatureFactoryDouble::makeDailyAlmanacReminderWindowController()
{
    m_journal << "make.reminders";
    return std::make_unique<ReminderWindowDouble>(m_journal);
}

std::unique_ptr<DailyAlmanacReminderScheduling> FeatureFactoryDouble::makeDailyAlmanacReminderScheduler()
{
    m_journal << "make.scheduler";
    return std::make_unique<SchedulerDouble>(m_journal);
}

QCoro::Task<AppUpdateInfo> UpdateCheckerDouble::check(QString)
{
    if (wait)
        co_await wait();
    // The answer is read only after wait finishes, so a test can change it while a check is
    // pending.
    if (const auto *error = std::get_if<AppUpdateError>(&answer))
        throw *error;
    co_return AppUpdateInfo(std::get<AppUpdateInfo>(answer)); // a copy: the scripted answer serves every check
}

DelegateFixture::DelegateFixture()
    : preferences(QString())
    , activity(clock, center)
    , factory(journal)
{
    // The raw pointer is taken before ownership moves into the manager, which then keeps the
    // checker alive.
    auto ownedChecker = std::make_unique<UpdateCheckerDouble>();
    checker = ownedChecker.get();
    updates = std::make_unique<AppUpdateManager>(std::move(ownedChecker), preferences, clock);
}

AppDelegate &DelegateFixture::makeDelegate()
{
    // Replaces, and so destroys, any earlier delegate.
    delegate = std::make_unique<AppDelegate>(factory, *updates, center, activity);
    return *delegate;
}

AppDelegate &DelegateFixture::launch()
{
    makeDelegate().applicationDidFinishLaunching();
    return *delegate;
}

} // namespace hushwend::test
