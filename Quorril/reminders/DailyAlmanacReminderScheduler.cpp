/*
 * Drives the reminders of an almanac store and an optional fortune store through fetching and
 * delivery. A single-shot timer runs runPass, which looks at each reminder's occurrences on
 * yesterday, today and tomorrow. An occurrence within 600 s of now gets its content fetched by a
 * background runFetch. Once a payload for that occurrence is stored, scheduleDelivery either
 * delivers at once or starts waitAndDeliver to sleep until the occurrence, and deliverIfNeeded
 * re-reads the store and marks the occurrence delivered before handing it on. Running tasks are
 * tracked by reminder id with their cancellation tokens, which stop() and the destructor cancel.
 */
#include "DailyAlmanacReminderScheduler.h"

#include "DailyAlmanacReminderDeliveryCenter.h"
#include "DailyAlmanacReminderStore.h"
#include "DailyAlmanacReminderText.h"
#include "RemindersLog.h"
#include "ReminderOverlap.h"
#include "common/NotificationNames.h"
#include "l10n/L10n.h"
#include "characters/PetCharacterPlugin.h"
#include "conversation/TextChatSocketEvent.h"
#include "foundation/NotificationCenter.h"
#include "foundation/BackgroundTask.h"
#include "foundation/Clock.h"

#include <algorithm>
#include <cstdlib>

namespace quorril {

namespace {

// Appended to every prompt that prompt() builds, for fortune and almanac reminders alike.
const QString kImageCommand = QStringLiteral(" #GEN_IMG_CMD#");


// True when the occurrence lies at most kWindowSeconds before or after now: with an occurrence at
// 09:00, 08:51 (540 s before) and 09:09 are inside, but 08:49 (660 s before) is not.
bool withinWindow(const QDateTime &occurrence, const QDateTime &now)
{
    const qint64 ms = occurrence.msecsTo(now);
    return std::llabs(ms) <= DailyAlmanacReminderScheduler::kWindowSeconds * 1000;
}

// A reminder with no recorded delivery counts as undelivered for every occurrence.
bool isDelivered(const DailyAlmanacReminder &reminder, const QDateTime &occurrence)
{
    return reminder.lastDeliveredOccurrenceDate && isSameOccurrence(*reminder.lastDeliveredOccurrenceDate, occurrence);
}

// A payload counts only when it was fetched for this very occurrence; one left from an earlier day
// does not.
bool hasPayloadFor(const DailyAlmanacReminder &reminder, const QDateTime &occurrence)
{
    return reminder.payload && isSameOccurrence(reminder.payload->occurrenceDate, occurrence);
}

// Removes a task's entry unless a newer task has taken its place.
void removeTask(QHash<QUuid, CancellationToken> &tasks, const QUuid &id, const CancellationToken &token)
{
    const auto entry = tasks.constFind(id);
    if (entry != tasks.cend() && *entry == token)
        tasks.erase(entry);
}

} // namespace

DailyAlmanacReminderScheduler::DailyAlmanacReminderScheduler(DailyAlmanacReminderStore &almanacStore,
                                                             DailyAlmanacReminderStore *fortuneStore,
                                                             std::shared_ptr<DailyAlmanacReminderFetching> fetcher,
                                                             Environment environment, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_almanacStore(&almanacStore)
    , m_fortuneStore(fortuneStore)
    , m_fetcher(std::move(fetcher))
    , m_environment(std::move(environment))
    , m_clock(clock)
{
    // Missing language and character providers fall back to the app defaults, so later code calls
    // them without checking.
    if (!m_environment.language)
        m_environment.language = [] { return AppLanguage::initial(); };
    if (!m_environment.selectedCharacter)
        m_environment.selectedCharacter = [] { return PetCharacter::selected(); };
    // Single-shot: each pass plans the next one itself through planNextPass.
    m_passTimer = m_clock.createTimer(this);
    m_passTimer->setSingleShot(true);
    connect(m_passTimer, &ClockTimer::timeout, this, &DailyAlmanacReminderScheduler::runPass);
    // A new or changed reminder may open a window sooner than planned.
    for (DailyAlmanacReminderStore *store : {m_almanacStore.data(), m_fortuneStore.data()}) {
        if (store) {
            connect(store, &DailyAlmanacReminderStore::remindersChanged, this, [this] {
                // Changes are ignored while stopped or while either store still reads its list.
                // When a pass was put off for that reading, the change that ends it runs the pass
                // now; otherwise only the plan is recomputed.
                if (!m_running || isWaitingForLists())
                    return;
                if (std::exchange(m_passWaitsForLists, false))
                    runPass();
                else
                    planNextPass(m_clock.now(), false);
            });
        }
    }
}

DailyAlmanacReminderScheduler::~DailyAlmanacReminderScheduler()
{
    // Cancelled tasks resume at once and look at the maps: empty them first.
    m_running = false;
    const QHash<QUuid, CancellationToken> deliveries = std::exchange(m_deliveryTasks, {});
    const QHash<QUuid, CancellationToken> fetches = std::exchange(m_fetchTasks, {});
    for (const CancellationToken &token : deliveries)
        token.cancel();
    for (const CancellationToken &token : fetches)
        token.cancel();
}

void DailyAlmanacReminderScheduler::start()
{
    // A second start does nothing; the first runs a pass at once instead of waiting for the timer.
    if (m_running)
        return;
    m_running = true;
    runPass();
}

void DailyAlmanacReminderScheduler::stop()
{
    // Entries and retry dates are dropped before any token is cancelled, so a task that resumes
    // from its cancellation finds no entry and plans no retry.
    m_running = false;
    m_passWaitsForLists = false;
    m_passTimer->stop();
    m_nextPass = QDateTime();
    const QList<CancellationToken> fetches = m_fetchTasks.values();
    const QList<CancellationToken> deliveries = m_deliveryTasks.values();
    m_fetchTasks.clear();
    m_deliveryTasks.clear();
    m_nextRetryDates.clear();
    for (const CancellationToken &token : deliveries)
        token.cancel();
    // The fetcher frees the chat socket first; then the fetch tasks end.
    auto cancelFetches = [](std::shared_ptr<DailyAlmanacReminderFetching> fetcher,
                            QList<CancellationToken> tokens) -> QCoro::Task<> {
        co_await fetcher->cancel();
        for (const CancellationToken &token : tokens)
            token.cancel();
    };
    // The fetcher and the tokens are coroutine parameters, copied into the coroutine frame rather
    // than captured, so they outlive the lambda object, which is gone when stop() returns.
    runInBackground(cancelFetches(m_fetcher, fetches), lcReminders, "Stopping the reminder fetches");
}

bool DailyAlmanacReminderScheduler::isWaitingForLists() const
{
    return (m_almanacStore && m_almanacStore->isLoading()) || (m_fortuneStore && m_fortuneStore->isLoading());
}

void DailyAlmanacReminderScheduler::runPass()
{
    // A pass put off while a store reads its list sets m_passWaitsForLists, and the store's
    // remindersChanged handler runs it once the reading ends.
    if (!m_running)
        return;
    if (isWaitingForLists()) {
        m_passWaitsForLists = true;
        return;
    }
    const QDateTime now = m_clock.now();
    bool busy = false;
    if (m_almanacStore)
        busy |= process(*m_almanacStore, now);
    if (m_fortuneStore)
        busy |= process(*m_fortuneStore, now);
    // Cleared so that planNextPass does not keep the plan that just fired as an earlier plan that
    // stands.
    m_nextPass = QDateTime();
    planNextPass(now, busy);
}

void DailyAlmanacReminderScheduler::planNextPass(const QDateTime &now, bool busy)
{
    if (!m_running)
        return;
    if (isWaitingForLists()) {
        m_passWaitsForLists = true;
        return;
    }
    // The longest wait: 15 s while some occurrence in its window still needs fetching, otherwise
    // 60 s.
    QDateTime wake = now.addMSecs(busy ? kBusyPassInterval.count() : kLongestWait.count());
    // Wake when the next window opens; waiting deliveries wake themselves.
    const QDateTime horizon = now.addSecs(kWindowSeconds).addMSecs(1);
    for (const DailyAlmanacReminderStore *store : {m_almanacStore.data(), m_fortuneStore.data()}) {
        if (!store)
            continue;
        for (const DailyAlmanacReminder &reminder : store->reminders()) {
            // A reminder that cannot be fetched, such as a fortune reminder without a profile,
            // does not pull the wake time forward.
            if (!canFetch(reminder))
                continue;
            if (const std::optional<QDateTime> next = store->nextOccurrence(reminder, horizon)) {
                const QDateTime opens = next->addSecs(-kWindowSeconds);
                if (opens < wake)
                    wake = opens;
            }
        }
    }
    // An earlier plan stands.
    if (m_nextPass.isValid() && m_nextPass <= wake && m_passTimer->isActive())
        return;
    m_nextPass = wake;
    // A wake time already past gives a delay of zero.
    m_passTimer->start(std::chrono::milliseconds(std::max<qint64>(0, now.msecsTo(wake))));
}

QList<QDateTime> DailyAlmanacReminderScheduler::candidates(const DailyAlmanacReminderStore &store,
                                                           const DailyAlmanacReminder &reminder,
                                                           const QDateTime &around) const
{
    // Calendar days of the store's zone: adding 24 hours to an instant misses
    // a day next to a daylight-saving change.
    const QDate day = store.calendar().day(around);
    QList<QDateTime> result;
    // Three days because the ±600 s window reaches across midnight: at 23:55, an occurrence at
    // 00:03 the next day is already in its window.
    for (const int days : {-1, 0, 1}) {
        if (const std::optional<QDateTime> occurrence = store.occurrenceOnDay(reminder, day.addDays(days)))
            result.append(*occurrence);
    }
    return result;
}

bool DailyAlmanacReminderScheduler::process(DailyAlmanacReminderStore &store, const QDateTime &now)
{
    bool busy = false;
    // Delivering and fetching change the list; walk the one of this moment.
    const QList<DailyAlmanacReminder> reminders = store.reminders();
    // Overlap is settled for the calendar day of now; only the reminder that wins an occurrence
    // acts on it.
    const ReminderOverlap overlap(store, store.calendar().day(now));
    for (const DailyAlmanacReminder &reminder : reminders) {
        for (const QDateTime &occurrence : candidates(store, reminder, now)) {
            if (!withinWindow(occurrence, now) || !overlap.wins(reminder.id, occurrence))
                continue;
            // A stored payload goes straight to scheduling, even when it is already delivered,
            // because deliverIfNeeded checks that. It does not make the pass busy, since a waiting
            // delivery wakes itself.
            if (hasPayloadFor(reminder, occurrence)) {
                scheduleDelivery(store, reminder.id, occurrence);
                continue;
            }
            if (!canFetch(reminder) || isDelivered(reminder, occurrence))
                continue;
            // Busy is set even while a fetch runs or a retry date is still ahead, so passes keep
            // their 15 s pace until content arrives or the window closes.
            busy = true;
            // At most one fetch runs per reminder id, whatever occurrence it is for.
            if (m_fetchTasks.contains(reminder.id))
                continue;
            // A reminder that has never failed has no valid retry date and is fetched at once.
            const QDateTime retry = m_nextRetryDates.value(reminder.id);
            if (!retry.isValid() || now >= retry)
                beginFetch(store, reminder, occurrence);
        }
    }
    return busy;
}

bool DailyAlmanacReminderScheduler::canFetch(const DailyAlmanacReminder &reminder) const
{
    // Almanac reminders can always be fetched; a fortune reminder needs both its profile and a
    // fortunePrompt provider.
    return reminder.contentKind != PetReminderContentKind::dailyFortune
        || (reminder.fortuneRequest.has_value() && m_environment.fortunePrompt);
}

std::optional<QString> DailyAlmanacReminderScheduler::prompt(const DailyAlmanacReminder &reminder,
                                                             AppLanguage language) const
{
    if (reminder.contentKind == PetReminderContentKind::dailyFortune) {
        if (!reminder.fortuneRequest || !m_environment.fortunePrompt)
            return std::nullopt;
        // The provider may still decline the profile, and then no prompt is sent.
        const std::optional<QString> prompt = m_environment.fortunePrompt(*reminder.fortuneRequest, language);
        if (!prompt)
            return std::nullopt;
        return *prompt + kImageCommand;
    }
    // The text comes from the selected character's prompt key in the given language, so a change
    // of character or language alters the next fetch's prompt.
    const PetCharacter character = m_environment.selectedCharacter();
    return L10n::text(character.plugin().dailyAlmanacReminderPromptKey(), language) + kImageCommand;
}

void DailyAlmanacReminderScheduler::beginFetch(DailyAlmanacReminderStore &store, const DailyAlmanacReminder &reminder,
                                               const QDateTime &occurrence)
{
    const AppLanguage language = m_environment.language();
    const std::optional<QString> text = prompt(reminder, language);
    // No task and no retry date are recorded here, so the next pass tries again.
    if (!text)
        return;
    const ZavuriConversationImageKind imageKind = reminder.contentKind == PetReminderContentKind::dailyFortune
        ? ZavuriConversationImageKind::dailyPersonalFortune
        : ZavuriConversationImageKind::dailyAlmanac;
    // The token is registered before the task starts, so the entry exists whenever the task
    // reaches removeTask.
    const CancellationToken token;
    m_fetchTasks.insert(reminder.id, token);
    runInBackground(runFetch(&store, reminder.id, occurrence, *text, imageKind, language, token), lcReminders,
                    "A reminder fetch");
}

QCoro::Task<> DailyAlmanacReminderScheduler::runFetch(QPointer<DailyAlmanacReminderStore> store, QUuid id,
                                                      QDateTime occurrence, QString prompt,
                                                      ZavuriConversationImageKind imageKind, AppLanguage language,
                                                      CancellationToken token)
{
    // The scheduler may be destroyed while the fetch is suspended; self detects that. The fetcher
    // is held by its own shared pointer so it stays alive until fetch returns.
    QPointer<DailyAlmanacReminderScheduler> self(this);
    const std::shared_ptr<DailyAlmanacReminderFetching> fetcher = m_fetcher;
    std::optional<DailyAlmanacReminderFetchResult> result;
    try {
        result = co_await fetcher->fetch(prompt, imageKind, occurrence, token);
    } catch (const TextChatSocketException &error) {
        qCDebug(lcReminders) << "reminder content fetch failed:" << debugName(error.error());
    } catch (const TextChatCancelled &) {
    } catch (const std::exception &error) {
        qCWarning(lcReminders) << "reminder content fetch failed:" << error.what();
    }
    // A cancelled fetch was stopped and its entry taken: it plans no retry.
    if (!self || token.isCancelled())
        co_return;
    if (!result) {
        // After a failure, process begins no new fetch for this id until kRetrySeconds (60 s) have
        // passed.
        m_nextRetryDates.insert(id, m_clock.now().addSecs(kRetrySeconds));
    } else if (!token.isCancelled() && store && store->reminder(id)) {
        store->savePayload(result->text, language, result->imageInfo, result->imageData, id, occurrence);
        m_nextRetryDates.remove(id);
        scheduleDelivery(*store, id, occurrence);
    }
    // Only this task's own entry: stop() and a new start may have replaced it.
    removeTask(m_fetchTasks, id, token);
    // A failure keeps passes at the 15 s pace, so the fetch is tried again soon after its retry
    // date.
    if (!result)
        planNextPass(m_clock.now(), true);
}

void DailyAlmanacReminderScheduler::scheduleDelivery(DailyAlmanacReminderStore &store, const QUuid &id,
                                                     const QDateTime &occurrence)
{
    const QDateTime now = m_clock.now();
    // More than kWindowSeconds after its occurrence, a payload is no longer delivered at all.
    if (now > occurrence.addSecs(kWindowSeconds))
        return;
    // At or past the occurrence, any waiting task for this id is taken out of the map before it is
    // cancelled, so its own removeTask finds nothing, and delivery happens right away.
    if (now >= occurrence) {
        if (m_deliveryTasks.contains(id))
            m_deliveryTasks.take(id).cancel();
        deliverIfNeeded(store, id, occurrence);
        return;
    }
    // Only one waiting delivery per id; a later call for the same id leaves the existing one
    // waiting.
    if (m_deliveryTasks.contains(id))
        return;
    const CancellationToken token;
    m_deliveryTasks.insert(id, token);
    runInBackground(waitAndDeliver(&store, id, occurrence, token), lcReminders, "A reminder delivery");
}

QCoro::Task<> DailyAlmanacReminderScheduler::waitAndDeliver(QPointer<DailyAlmanacReminderStore> store, QUuid id,
                                                            QDateTime occurrence, CancellationToken token)
{
    QPointer<DailyAlmanacReminderScheduler> self(this);
    Clock &clock = m_clock;
    // Re-armed from the clock in steps of at most a minute, so a changed wall
    // clock (a machine that slept) is noticed soon after it wakes.
    bool elapsed = true;
    // elapsed starts true, so an occurrence already reached on the first check is delivered
    // without sleeping.
    for (;;) {
        const qint64 remaining = clock.now().msecsTo(occurrence);
        if (remaining <= 0)
            break;
        // Example: 150 s to go means sleeps of 60, 60 and 30 s, with the clock re-read each time;
        // a false result ends the wait without delivering.
        elapsed = co_await clock.sleep(std::min(std::chrono::milliseconds(remaining), kLongestWait), token);
        if (!self || !elapsed)
            break;
    }
    if (!self)
        co_return;
    if (elapsed && store)
        deliverIfNeeded(*store, id, occurrence);
    removeTask(m_deliveryTasks, id, token);
}

void DailyAlmanacReminderScheduler::deliverIfNeeded(DailyAlmanacReminderStore &store, const QUuid &id,
                                                    const QDateTime &occurrence)
{
    // Read fresh from the store, so edits made since the payload was fetched are seen.
    const std::optional<DailyAlmanacReminder> reminder = store.reminder(id);
    if (!reminder)
        return;
    // The occurrence must still be one of the reminder's own.
    const QList<QDateTime> own = candidates(store, *reminder, occurrence);
    // The candidates are taken around the occurrence itself; if the reminder's time was changed,
    // the old occurrence no longer matches and nothing is delivered.
    if (std::none_of(own.cbegin(), own.cend(), [&](const QDateTime &o) { return isSameOccurrence(o, occurrence); }))
        return;
    // These checks are repeated because state may have changed while a delivery task slept.
    if (isDelivered(*reminder, occurrence) || !hasPayloadFor(*reminder, occurrence)
        || !ReminderOverlap(store, store.calendar().day(occurrence)).wins(id, occurrence))
        return;
    // Marked before handing out, so a second call for the same occurrence stops at isDelivered.
    store.markDelivered(id, occurrence);
    // reminder is a copy taken before markDelivered, so its payload is still the one checked
    // above.
    const DailyAlmanacReminderPayload &payload = *reminder->payload;
    // The preface is stripped again here as well as on save; a missing image URL becomes an empty
    // QUrl.
    const DailyAlmanacReminderDelivery delivery{id, occurrence,
                                                DailyAlmanacReminderText::removingThinkingPreface(payload.text),
                                                store.imageURL(payload).value_or(QUrl()), reminder->contentKind};
    // Both receivers are optional; with neither set, the occurrence is still marked delivered.
    if (m_environment.deliveryCenter)
        m_environment.deliveryCenter->enqueue(delivery);
    if (m_environment.notificationCenter)
        m_environment.notificationCenter->post(QString::fromLatin1(NotificationNames::quorrilDailyAlmanacReminderDue),
                                               QVariant::fromValue(delivery));
}

} // namespace quorril
