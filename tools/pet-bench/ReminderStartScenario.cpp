#include "AccountRoutes.h"
#include "BenchSession.h"
#include "Scenarios.h"
#include "conversation/TextChatSocketEvent.h"
#include "foundation/Clock.h"
#include "foundation/Preferences.h"
#include "reminders/DailyAlmanacReminderScheduler.h"
#include "reminders/DailyAlmanacReminderStore.h"

#include <QCoro/QCoroSignal>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace bench {

namespace {

using namespace quorril;

const QString kDevice = QStringLiteral("8615");
// A user's usual list, the baseline of both figures.
constexpr int kUsualCount = 20;

// Fetches that wait until the scheduler goes: the first pass only starts them.
class WaitingFetcher final : public DailyAlmanacReminderFetching {
public:
    QCoro::Task<DailyAlmanacReminderFetchResult> fetch(QString, ZavuriConversationImageKind, QDateTime,
                                                       CancellationToken token) override
    {
        if (!token.isCancelled())
            co_await qCoro(token.state(), &detail::CancellationState::cancelledSignal);
        throw TextChatCancelled();
    }
    QCoro::Task<> cancel() override { co_return; }
};

// Reminders as a hand-edited or long-used list holds them: weekly ones on
// some days at any minute, once ones in the coming weeks (unless only weekly
// ones are asked for), some with content.
QByteArray storedList(int count, const QDateTime &now, quint32 seed, bool weeklyOnly = false)
{
    QRandomGenerator random(seed);
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        DailyAlmanacReminder reminder;
        reminder.id = QUuid::createUuidV5(QUuid(), QString::number(seed) + u'-' + QString::number(i));
        reminder.createdAt = now.addSecs(-qint64(random.bounded(86400 * 365)));
        reminder.minuteOfDay = int(random.bounded(1440));
        if (!weeklyOnly && random.bounded(4) == 0) {
            reminder.scheduleKind = DailyAlmanacReminderScheduleKind::once;
            reminder.scheduledDate = now.addSecs(qint64(random.bounded(86400 * 21)) / 60 * 60);
        } else {
            for (int day = 1; day <= 7; ++day) {
                if (random.bounded(2))
                    reminder.repeatWeekdays.insert(day);
            }
        }
        if (random.bounded(3) == 0) {
            reminder.payload = DailyAlmanacReminderPayload{now.addDays(-1), QStringLiteral("Yesterday's almanac."),
                                                           AppLanguage::english, std::nullopt, std::nullopt, now};
        }
        list.append(reminder.toJson());
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

struct Sample {
    double readMs = 0;
    double passMs = 0;
};

// What the program does with the stored lists as it starts signed in: both
// stores read the device's list, then the scheduler makes its first pass.
Sample startWith(int count, const QString &folder)
{
    const QDateTime now = Clock::system().now();
    Preferences preferences{QString()};
    const auto key = [](const char *base) { return QString::fromLatin1(base) + QStringLiteral(".imei.") + kDevice; };
    preferences.setData(key(DailyAlmanacReminderStore::almanacStorageKey), storedList(count - count / 4, now, 1));
    preferences.setData(key(DailyAlmanacReminderStore::fortuneStorageKey), storedList(count / 4, now, 2));
    const auto options = [&folder](const char *base) {
        return DailyAlmanacReminderStore::Options{QString::fromLatin1(base), {}, folder, std::nullopt, ReminderCalendar()};
    };
    DailyAlmanacReminderStore almanac(preferences, options(DailyAlmanacReminderStore::almanacStorageKey), Clock::system());
    DailyAlmanacReminderStore fortune(preferences, options(DailyAlmanacReminderStore::fortuneStorageKey), Clock::system());
    DailyAlmanacReminderScheduler::Environment environment;
    environment.fortunePrompt = [](const ReminderFortuneProfile &, AppLanguage) {
        return std::optional(QStringLiteral("fortune"));
    };
    DailyAlmanacReminderScheduler scheduler(almanac, &fortune, std::make_shared<WaitingFetcher>(), environment,
                                            Clock::system());
    QElapsedTimer clock;
    clock.start();
    almanac.selectDeviceIMEI(kDevice);
    fortune.selectDeviceIMEI(kDevice);
    // Selecting only starts the reading; asking for the lists waits for it.
    almanac.reminders();
    fortune.reminders();
    const qint64 read = clock.nsecsElapsed();
    scheduler.start();
    const qint64 passed = clock.nsecsElapsed();
    scheduler.stop();
    return {read / 1e6, (passed - read) / 1e6};
}

// Both devices of the account keep `perDevice` weekly reminders, three in
// four of them almanac ones, in the subject's own preferences file.
bool storeForBothDevices(Subject &subject, int perDevice)
{
    const QDateTime now = Clock::system().now();
    Preferences preferences(subject.home() + QStringLiteral("/.config/Hushwend/preferences.json"));
    quint32 seed = 10;
    for (const char *device : {hushwend::local::Account::aldricVennIMEI, hushwend::local::Account::corwinThaleIMEI}) {
        const auto key = [device](const char *base) {
            return QString::fromLatin1(base) + QStringLiteral(".imei.") + QString::fromLatin1(device);
        };
        const int almanac = perDevice - perDevice / 4;
        preferences.setData(key(DailyAlmanacReminderStore::almanacStorageKey), storedList(almanac, now, ++seed, true));
        preferences.setData(key(DailyAlmanacReminderStore::fortuneStorageKey),
                            storedList(perDevice - almanac, now, ++seed, true));
    }
    return preferences.flush();
}

struct Start {
    double firstPaintMs = -1;
    double peakMiB = 0;
};

// The program's start signed in with `perDevice` reminders for each device:
// exec to the pet's first paint, and the most memory it held up to five
// seconds after it, when the lists are read and the scheduler has passed.
Start startProgramWith(Bench &bench, int perDevice)
{
    Subject subject;
    if (!bench.signIn(subject) || !storeForBothDevices(subject, perDevice)) {
        note("reminder start: the subject could not be signed in or given its reminders");
        return {};
    }
    Start start;
    start.firstPaintMs =
        bench.warmStartAndWaitForPaint(subject, bench.options.program, {}, petWindowSize, figureProbe);
    if (start.firstPaintMs < 0)
        return {};
    spin(5000);
    start.peakMiB = subject.memory().peakResidentMiB;
    return start;
}

// The program's first window with two devices' long lists beside a usual one.
void runProgramStart(Bench &bench)
{
    constexpr int many = 100000, usual = 4;
    const QString baseline = QStringLiteral("the same with %1 reminders").arg(usual);
    const QString paint = QStringLiteral("exec to first paint, %1 weekly reminders on each of two devices").arg(many);
    const QString peak = QStringLiteral("peak RSS (VmHWM) to 5 s after it, %1 reminders on each of two devices").arg(many);
    bench.report.declare(paint, QStringLiteral("ms"), baseline);
    bench.report.declare(peak, QStringLiteral("MiB"), baseline);
    for (int run = 1; run <= bench.options.runs; ++run) {
        note("reminder start: the program with %d reminders per device, run %d of %d", many, run,
             bench.options.runs);
        const Start few = startProgramWith(bench, usual);
        const Start lots = startProgramWith(bench, many);
        if (few.firstPaintMs < 0 || lots.firstPaintMs < 0) {
            note("reminder start: a pet did not appear");
            break;
        }
        bench.report.addPair(paint, lots.firstPaintMs, few.firstPaintMs);
        bench.report.addPair(peak, lots.peakMiB, few.peakMiB);
    }
}

} // namespace

void runReminderStartScenario(Bench &bench)
{
    runProgramStart(bench);
    QTemporaryDir folder;
    const QString baseline = QStringLiteral("the same with a user's %1").arg(kUsualCount);
    for (const int count : {20000, 100000}) {
        const QString read = QStringLiteral("reading %1 stored reminders").arg(count);
        const QString pass = QStringLiteral("the scheduler's first pass over %1 reminders").arg(count);
        bench.report.declare(read, QStringLiteral("ms"), baseline);
        bench.report.declare(pass, QStringLiteral("ms"), baseline);
        for (int run = 1; run <= bench.options.runs; ++run) {
            note("reminder start: %d reminders, run %d of %d", count, run, bench.options.runs);
            const Sample usual = startWith(kUsualCount, folder.path());
            const Sample many = startWith(count, folder.path());
            bench.report.addPair(read, many.readMs, usual.readMs);
            bench.report.addPair(pass, many.passMs, usual.passMs);
        }
    }
}

} // namespace bench
