// Wake-ups of an idle program with reminders scheduled but none due, beside a
// bare baseline in the same run: timer events delivered to the program's
// objects and the process's voluntary context switches over a window of
// seconds (default 60).
//   reminder-idle-wakeups [seconds]
#include "foundation/Clock.h"
#include "foundation/Preferences.h"
#include "reminders/DailyAlmanacReminderScheduler.h"
#include "reminders/DailyAlmanacReminderStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace quorril;

namespace {

// Counts the timer events it sees. Because it is installed on the application object, a Qt event
// filter there sees the events of every object in the program.
class TimerEventCounter final : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Timer)
            ++count;
        // Returning false lets each event go on to its receiver, so counting changes nothing the
        // program does.
        return false;
    }
};

// Reads this process's voluntary context switch count from the Linux status file, or returns -1
// when the file can't be opened or has no such line. The 24 skipped bytes are the length of the
// "voluntary_ctxt_switches:" prefix.
long voluntarySwitches()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(24).trimmed().toLong();
    }
    return -1;
}

// Never asked: nothing falls due in the window.
class IdleFetcher final : public DailyAlmanacReminderFetching {
public:
    // qFatal ends the process, so a fetch during the window fails the whole run instead of being
    // counted. The co_return only makes this function a coroutine.
    QCoro::Task<DailyAlmanacReminderFetchResult> fetch(QString, ZavuriConversationImageKind, CancellationToken) override
    {
        qFatal("a reminder fell due while measuring");
        co_return {};
    }
    QCoro::Task<> cancel() override { co_return; }
};

struct Measurement {
    int timerEvents = 0;
    long switches = 0;
};

// Runs the event loop for the given number of seconds and reports what happened in that time. The
// filter is removed before returning because counter lives on this stack frame.
Measurement idleFor(int seconds)
{
    TimerEventCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    const long before = voluntarySwitches();
    QTimer::singleShot(seconds * 1000, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    QCoreApplication::instance()->removeEventFilter(&counter);
    // The single-shot that ends the window is the tool's own.
    return {counter.count - 1, voluntarySwitches() - before};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // With no argument the window is 60 seconds. atoi turns a non-number into 0, which the max
    // lifts to 1, so "abc" measures for one second.
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    // Holds the stores' files for this run and is removed when main returns.
    QTemporaryDir folder;

    // This is measured before any store or scheduler exists, so it shows what the bare event loop
    // costs in the same process.
    const Measurement baseline = idleFor(seconds);

    // Reminders every day at this hour and the next but one, none within the next hour.
    Preferences preferences{QString()};
    DailyAlmanacReminderStore almanac(preferences,
                                      {QString::fromLatin1(DailyAlmanacReminderStore::almanacStorageKey), {},
                                       folder.path(), QStringLiteral("idle"), ReminderCalendar()},
                                      Clock::system());
    DailyAlmanacReminderStore fortune(preferences,
                                      {QString::fromLatin1(DailyAlmanacReminderStore::fortuneStorageKey), {},
                                       folder.path(), QStringLiteral("idle"), ReminderCalendar()},
                                      Clock::system());
    const QDateTime now = Clock::system().now();
    // The offsets are -3, 3 and 6 hours, and the fortune reminder sits at 2 hours. The nearest due
    // time is therefore two hours away, which the default 60-second window never reaches.
    for (int hours : {-3, 3, 6}) {
        almanac.addRepeating(now.addSecs(hours * 3600), DailyAlmanacReminder::allWeekdays(), now.addDays(-1),
                             PetReminderContentKind::dailyAlmanac, std::nullopt);
    }
    fortune.addRepeating(now.addSecs(2 * 3600), DailyAlmanacReminder::allWeekdays(), now.addDays(-1),
                         PetReminderContentKind::dailyFortune, ReminderFortuneProfile());
    DailyAlmanacReminderScheduler::Environment environment;
    // Gives a fixed prompt text for any profile and language.
    environment.fortunePrompt = [](const ReminderFortuneProfile &, AppLanguage) {
        return std::optional(QStringLiteral("fortune"));
    };
    DailyAlmanacReminderScheduler scheduler(almanac, &fortune, std::make_shared<IdleFetcher>(), environment,
                                            Clock::system());
    // Started before the window opens, so the scheduler's own timers fall inside the second
    // measurement.
    scheduler.start();
    const Measurement reminders = idleFor(seconds);

    // The reminder count is cast to long long to match %lld, whatever size type the lists use.
    std::printf("over %d s: baseline %d timer events, %ld wake-ups; with %lld reminders scheduled %d timer events, "
                "%ld wake-ups\n",
                seconds, baseline.timerEvents, baseline.switches,
                static_cast<long long>(almanac.reminders().size() + fortune.reminders().size()), reminders.timerEvents,
                reminders.switches);
    return 0;
}
