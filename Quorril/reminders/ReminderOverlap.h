#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QUuid>

namespace quorril {

class DailyAlmanacReminderStore;

// Of the reminders of one store whose occurrences lie less than 1200 s apart
// only one acts: the one made first, then the one whose identifier text sorts
// first, then the one listed first. Settled at once for every occurrence on
// three calendar days (the day before `day` to the day after), so that a pass
// over a long list does not set every reminder against every other.
class ReminderOverlap {
public:
    static constexpr qint64 kOverlapSeconds = 1200;

    ReminderOverlap(const DailyAlmanacReminderStore &store, const QDate &day);

    // Whether the reminder's occurrence, one of those days', is the one that acts.
    bool wins(const QUuid &id, const QDateTime &occurrence) const;

private:
    QHash<QUuid, QList<qint64>> m_winners;
};

} // namespace quorril
