/*
 * Gathers every reminder's occurrences on three days into one time-sorted list, then slides a
 * window reaching 1200 s to each side over it, keeping in a deque the window's best-ranked
 * occurrence by the precedes order at the front. An occurrence is recorded as a winner only when
 * it heads its own window, and wins() then answers by lookup with a one-second tolerance.
 */
#include "ReminderOverlap.h"

#include "DailyAlmanacReminderStore.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <tuple>
#include <vector>

namespace quorril {

namespace {

constexpr qint64 kOverlapMs = ReminderOverlap::kOverlapSeconds * 1000;

struct Occurrence {
    qint64 at = 0;
    qint64 createdAt = 0;
    // The identifier as two numbers that sort as its upper-case text does.
    quint64 idHigh = 0;
    quint64 idLow = 0;
    qsizetype index = 0;
    QUuid id;
};

// The order in which a reminder takes an occurrence from another.
bool precedes(const Occurrence &a, const Occurrence &b)
{
    // Time comes last, so between two occurrences of one reminder the earlier ranks first.
    return std::tie(a.createdAt, a.idHigh, a.idLow, a.index, a.at)
           < std::tie(b.createdAt, b.idHigh, b.idLow, b.index, b.at);
}

} // namespace

ReminderOverlap::ReminderOverlap(const DailyAlmanacReminderStore &store, const QDate &day)
{
    std::vector<Occurrence> occurrences;
    const QList<DailyAlmanacReminder> &reminders = store.reminders();
    occurrences.reserve(size_t(reminders.size()) * 2);
    for (qsizetype index = 0; index < reminders.size(); ++index) {
        const DailyAlmanacReminder &reminder = reminders[index];
        const QByteArray id = reminder.id.toRfc4122();
        quint64 high = 0;
        quint64 low = 0;
        for (int i = 0; i < 8; ++i) {
            high = high << 8 | quint8(id[i]);
            low = low << 8 | quint8(id[i + 8]);
        }
        // The neighbouring days are read so that occurrences just across midnight still meet those
        // of `day`.
        for (const int days : {-1, 0, 1}) {
            if (const std::optional<QDateTime> at = store.occurrenceOnDay(reminder, day.addDays(days)))
                occurrences.push_back({at->toMSecsSinceEpoch(), reminder.createdAt.toMSecsSinceEpoch(), high, low,
                                       index, reminder.id});
        }
    }
    // Time order lets both window edges only move forward; the index keeps ties in a fixed order.
    std::sort(occurrences.begin(), occurrences.end(),
              [](const Occurrence &a, const Occurrence &b) { return std::tie(a.at, a.index) < std::tie(b.at, b.index); });

    // Each occurrence against those less than 1200 s from it: a window that
    // slides along the sorted occurrences, its first-ranked one in front.
    std::deque<size_t> ranked;
    size_t first = 0;
    size_t end = 0;
    for (size_t i = 0; i < occurrences.size(); ++i) {
        const qint64 at = occurrences[i].at;
        for (; end < occurrences.size() && occurrences[end].at - at < kOverlapMs; ++end) {
            // Entries the newcomer outranks can never head the window again, since it leaves the
            // window after them; so indices stay ascending and rank improves toward the front.
            while (!ranked.empty() && precedes(occurrences[end], occurrences[ranked.back()]))
                ranked.pop_back();
            ranked.push_back(end);
        }
        for (; at - occurrences[first].at >= kOverlapMs; ++first) {
            if (ranked.front() == first)
                ranked.pop_front();
        }
        const Occurrence &winner = occurrences[ranked.front()];
        // Example: A, made first, at 08:00 and B at 08:10; B's window holds A, so only A's 08:00
        // is recorded. Requiring the same second keeps another occurrence of the winning reminder
        // from counting.
        if (winner.id == occurrences[i].id && std::llabs(winner.at - at) < 1000)
            m_winners[occurrences[i].id].append(at);
    }
}

bool ReminderOverlap::wins(const QUuid &id, const QDateTime &occurrence) const
{
    const qint64 at = occurrence.toMSecsSinceEpoch();
    // An identifier never recorded yields an empty list and so false.
    const QList<qint64> winning = m_winners.value(id);
    return std::any_of(winning.cbegin(), winning.cend(), [at](qint64 w) { return std::llabs(w - at) < 1000; });
}

} // namespace quorril
