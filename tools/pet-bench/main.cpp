// Runs the program (against the local service) and a bare transparent window
// side by side under the current X server and prints each figure as
// program / bare window with min, median and max over the runs.
// Usage (run.sh provides Xvfb and a compositor):
//   pet-bench [--runs N] [--seconds S] [--motion-seconds M] [--no-sleep]
//             [--program PATH] [--bare PATH]
#include "LocalService.h"
#include "XProcessProbe.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {

const QSize windowSize(505, 836);
// The middle of the drawn figure in both windows.
const QPoint figureCentre(252, 700);
const QPoint parked(5, 5);
// Where the first paint is looked for: a box on the figure. Reading the whole
// window (1.6 MB) at every poll would keep the X server from the subject's
// own requests.
const QRect paintProbe(figureCentre - QPoint(32, 32), QSize(64, 64));

void spin(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(1000);
    }
}

// A counter per thread, by thread id.
using ThreadCounters = QHash<QString, quint64>;

// Reads one counter from every live thread's file `name` under /proc/<pid>/task.
ThreadCounters threadCounters(qint64 pid, const char *name, quint64 (*parse)(const QByteArray &))
{
    ThreadCounters threads;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task + u'/' + QLatin1String(name)));
        if (file.open(QIODevice::ReadOnly))
            threads.insert(task, parse(file.readAll()));
    }
    return threads;
}

// Nanoseconds on a processor: exact, where the clock ticks of /proc/<pid>/stat
// count 10 ms at a time, a sixth of the whole figure over 30 s asleep.
quint64 runNanoseconds(const QByteArray &schedstat)
{
    return schedstat.split(' ').value(0).toULongLong();
}

// Context switches (voluntary and not): each is a wake-up.
quint64 switches(const QByteArray &status)
{
    quint64 total = 0;
    for (const QByteArray &line : status.split('\n'))
        if (line.startsWith("voluntary_ctxt_switches") || line.startsWith("nonvoluntary_ctxt_switches"))
            total += line.mid(line.indexOf(':') + 1).trimmed().toULongLong();
    return total;
}

// The increase between two samples. A thread that started in between counts
// whole; one that ended in between is left out (here that is an idle pool
// thread running out its expiry).
quint64 increase(const ThreadCounters &before, const ThreadCounters &after)
{
    quint64 total = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        total += it.value() - std::min(it.value(), before.value(it.key(), 0));
    return total;
}

struct Sample {
    ThreadCounters cpuNanoseconds;
    ThreadCounters contextSwitches;
};

Sample sample(qint64 pid)
{
    return {threadCounters(pid, "schedstat", runNanoseconds), threadCounters(pid, "status", switches)};
}

// CPU share in percent between two samples `seconds` apart.
double cpuShare(const Sample &before, const Sample &after, double seconds)
{
    return 100 * (increase(before.cpuNanoseconds, after.cpuNanoseconds) / 1e9) / seconds;
}

double wakeUpsPerSecond(const Sample &before, const Sample &after, double seconds)
{
    return increase(before.contextSwitches, after.contextSwitches) / seconds;
}

double residentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// The local service on a thread of its own. A real service answers whatever
// the client's machine does meanwhile; served from the bench's own loop, the
// program's requests would wait for the bench's polls of the X server.
class ServiceThread {
public:
    ~ServiceThread()
    {
        if (m_thread.isRunning())
            QMetaObject::invokeMethod(&m_anchor, [this] { m_service.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool start()
    {
        m_anchor.moveToThread(&m_thread);
        m_thread.start();
        bool started = false;
        QMetaObject::invokeMethod(
            &m_anchor,
            [this, &started] {
                m_service = std::make_unique<hushwend::local::LocalService>();
                started = m_service->start();
            },
            Qt::BlockingQueuedConnection);
        return started;
    }
    // Reads only what start() fixed.
    const hushwend::local::LocalService &service() const { return *m_service; }

private:
    QThread m_thread;
    QObject m_anchor;
    std::unique_ptr<hushwend::local::LocalService> m_service;
};

struct Subject {
    QProcess process;
    QTemporaryDir home;
    // A desktop session keeps its runtime folder in memory (/run/user/<uid>),
    // where the lock a running copy is found by costs no write to disk. Made
    // private to its owner, as a runtime folder must be.
    QTemporaryDir runtime{(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                      : QDir::tempPath())
                          + QStringLiteral("/pet-bench-XXXXXX")};
    xcb_window_t window = XCB_NONE;
    qint64 pid() const { return process.processId(); }
    // The private folders under `home`, and the runtime folder.
    QProcessEnvironment environment(const hushwend::local::LocalService &service) const
    {
        QProcessEnvironment environment = service.programEnvironment(home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        return environment;
    }
};

// Starts the subject and returns milliseconds from exec to the first drawn pixel on its figure, or -1.
double startAndWaitForFirstPaint(Subject &subject, XProcessProbe &x, const QString &program,
                                 const QProcessEnvironment &environment)
{
    subject.process.setProcessEnvironment(environment);
    subject.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    subject.process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    subject.process.start(program, {});
    if (!subject.process.waitForStarted(10000))
        return -1;
    while (clock.elapsed() < 30000 && subject.process.state() == QProcess::Running) {
        if (subject.window == XCB_NONE)
            subject.window = x.findWindow(subject.pid(), windowSize);
        if (subject.window != XCB_NONE && x.hasPainted(subject.window, paintProbe))
            return double(clock.nsecsElapsed()) / 1e6;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(500);
    }
    return -1;
}

// Drives the pointer at 60 Hz for `seconds`, the figure's centre in the
// window's frame at the start, and returns the subject's CPU share in percent.
double pointerCost(Subject &subject, XProcessProbe &x, int seconds, bool drag)
{
    const QPoint centre = x.frame(subject.window).topLeft() + figureCentre;
    x.movePointer(centre);
    spin(300);
    if (drag) {
        x.pressButton(true);
        spin(50);
    }
    const Sample before = sample(subject.pid());
    QElapsedTimer clock;
    clock.start();
    for (int frame = 0; clock.elapsed() < seconds * 1000; ++frame) {
        const double t = frame / 60.0;
        QPoint offset;
        if (drag) // back and forth along 120 px, once a second
            offset = QPoint(int(std::lround(120 * std::abs(std::fmod(t, 1.0) * 2 - 1) - 60)), 0);
        else // a small circle inside the figure, once every two seconds
            offset = QPoint(int(std::lround(24 * std::cos(M_PI * t))), int(std::lround(24 * std::sin(M_PI * t))));
        x.movePointer(centre + offset);
        const qint64 next = qint64((frame + 1) * 1000.0 / 60.0);
        spin(int(std::max<qint64>(0, next - clock.elapsed())));
    }
    const double share = cpuShare(before, sample(subject.pid()), clock.elapsed() / 1000.0);
    if (drag) {
        x.movePointer(centre);
        x.pressButton(false);
    }
    x.movePointer(parked);
    spin(1500);
    return share;
}

struct Figures {
    QMap<QString, QList<double>> values; // "figure/subject" -> one value per run
    QStringList order;
    void add(const QString &figure, const QString &subject, double value)
    {
        if (!order.contains(figure))
            order << figure;
        values[figure + u'/' + subject] << value;
    }
};

QString summary(QList<double> values, const QString &unit)
{
    if (values.isEmpty())
        return QStringLiteral("-");
    std::sort(values.begin(), values.end());
    const double median = values.size() % 2 ? values[values.size() / 2]
                                            : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
    const int precision = unit == u"%" ? 2 : 1;
    return QStringLiteral("%1 / %2 / %3 %4")
        .arg(values.first(), 0, 'f', precision)
        .arg(median, 0, 'f', precision)
        .arg(values.last(), 0, 'f', precision)
        .arg(unit);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0
           : values.size() % 2 ? values[values.size() / 2]
                               : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
}

void stop(Subject &subject)
{
    if (subject.process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(subject.pid()), SIGTERM);
    if (!subject.process.waitForFinished(10000)) {
        subject.process.kill();
        subject.process.waitForFinished(5000);
    }
}

// Milliseconds from exec to the first drawn pixel on the figure, in a warm start, or -1. A
// first start just before, stopped once it has drawn, leaves in the page cache
// all that a start reads (libraries, the plugins it only looks into, settings)
// and the processors awake, whatever the machine did in the minutes before:
// some machines drop cached file pages after a few idle minutes. Both subjects
// start alike, each one right after its own first start.
double warmStartAndWaitForFirstPaint(Subject &subject, XProcessProbe &x, const QString &program,
                                     const hushwend::local::LocalService &service)
{
    {
        Subject first;
        const bool drawn = startAndWaitForFirstPaint(first, x, program, first.environment(service)) >= 0;
        stop(first);
        if (!drawn)
            return -1;
    }
    spin(300); // the X server and the compositor let the first window go
    return startAndWaitForFirstPaint(subject, x, program, subject.environment(service));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs (at least 3)."), QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Idle window in seconds."),
                                           QStringLiteral("s"), QStringLiteral("60"));
    const QCommandLineOption motionOption(QStringLiteral("motion-seconds"), QStringLiteral("Hover and drag time."),
                                          QStringLiteral("s"), QStringLiteral("10"));
    const QCommandLineOption noSleepOption(QStringLiteral("no-sleep"), QStringLiteral("Skip the asleep figures."));
    const QCommandLineOption programOption(QStringLiteral("program"), QStringLiteral("The program to measure."),
                                           QStringLiteral("path"), QStringLiteral(HUSHWEND_BENCH_PROGRAM));
    const QCommandLineOption bareOption(QStringLiteral("bare"), QStringLiteral("The bare window."), QStringLiteral("path"),
                                        QStringLiteral(HUSHWEND_BENCH_BARE));
    parser.addOptions({runsOption, secondsOption, motionOption, noSleepOption, programOption, bareOption});
    parser.process(app);
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const int seconds = std::max(1, parser.value(secondsOption).toInt());
    const int motionSeconds = std::max(1, parser.value(motionOption).toInt());
    const bool asleep = !parser.isSet(noSleepOption);
    const QString programPath = parser.value(programOption), barePath = parser.value(bareOption);

    XProcessProbe x;
    if (!x.isConnected()) {
        std::fprintf(stderr, "pet-bench: no X display\n");
        return 2;
    }
    ServiceThread serviceThread;
    if (!serviceThread.start()) {
        std::fprintf(stderr, "pet-bench: the local service did not start\n");
        return 2;
    }
    const hushwend::local::LocalService &service = serviceThread.service();

    Figures figures;
    const QString program = QStringLiteral("program"), bare = QStringLiteral("bare");
    for (int run = 1; run <= runs; ++run) {
        std::fprintf(stderr, "pet-bench: run %d of %d\n", run, runs);
        x.movePointer(parked);
        Subject hushwend, baseline;
        const double programStart = warmStartAndWaitForFirstPaint(hushwend, x, programPath, service);
        // The bare window starts once the program's work after its first frame
        // is done, so that neither start shares the processors or the X server.
        spin(3000);
        const double bareStart = warmStartAndWaitForFirstPaint(baseline, x, barePath, service);
        if (programStart < 0 || bareStart < 0) {
            std::fprintf(stderr, "pet-bench: a window did not appear (program %s, bare %s)\n",
                         programStart < 0 ? "no" : "yes", bareStart < 0 ? "no" : "yes");
            stop(hushwend);
            stop(baseline);
            return 1;
        }
        std::fprintf(stderr, "pet-bench: exec to first paint: program %.1f ms, bare window %.1f ms\n", programStart,
                     bareStart);
        figures.add(QStringLiteral("exec to first paint"), program, programStart);
        figures.add(QStringLiteral("exec to first paint"), bare, bareStart);
        spin(3000); // let start-up work after the first frame finish

        const auto idleWindow = [&](const QString &state) {
            const Sample p0 = sample(hushwend.pid()), b0 = sample(baseline.pid());
            QElapsedTimer clock;
            clock.start();
            spin(seconds * 1000);
            const double elapsed = clock.elapsed() / 1000.0;
            const Sample p1 = sample(hushwend.pid()), b1 = sample(baseline.pid());
            figures.add(state + QStringLiteral(" CPU"), program, cpuShare(p0, p1, elapsed));
            figures.add(state + QStringLiteral(" CPU"), bare, cpuShare(b0, b1, elapsed));
            figures.add(state + QStringLiteral(" wake-ups"), program, wakeUpsPerSecond(p0, p1, elapsed));
            figures.add(state + QStringLiteral(" wake-ups"), bare, wakeUpsPerSecond(b0, b1, elapsed));
            figures.add(state + QStringLiteral(" resident memory"), program, residentMiB(hushwend.pid()));
            figures.add(state + QStringLiteral(" resident memory"), bare, residentMiB(baseline.pid()));
        };
        idleWindow(QStringLiteral("awake"));
        figures.add(QStringLiteral("hover at 60 Hz, CPU"), program, pointerCost(hushwend, x, motionSeconds, false));
        figures.add(QStringLiteral("hover at 60 Hz, CPU"), bare, pointerCost(baseline, x, motionSeconds, false));
        figures.add(QStringLiteral("drag at 60 Hz, CPU"), program, pointerCost(hushwend, x, motionSeconds, true));
        figures.add(QStringLiteral("drag at 60 Hz, CPU"), bare, pointerCost(baseline, x, motionSeconds, true));
        if (asleep) {
            // The character falls asleep after two idle minutes, checked every 20 s.
            std::fprintf(stderr, "pet-bench: waiting 145 s for the character to fall asleep\n");
            spin(145 * 1000);
            idleWindow(QStringLiteral("asleep"));
        }
        stop(hushwend);
        stop(baseline);
    }

    const QMap<QString, QString> units{{QStringLiteral("exec to first paint"), QStringLiteral("ms")}};
    std::printf("%-26s %-30s %-30s %s\n", "figure (min / median / max)", "program", "bare window", "ratio of medians");
    for (const QString &figure : std::as_const(figures.order)) {
        const QString unit = figure.endsWith(u"CPU")               ? QStringLiteral("%")
                             : figure.endsWith(u"wake-ups")         ? QStringLiteral("/s")
                             : figure.endsWith(u"resident memory")  ? QStringLiteral("MiB")
                                                                    : units.value(figure);
        const QList<double> p = figures.values.value(figure + QStringLiteral("/program"));
        const QList<double> b = figures.values.value(figure + QStringLiteral("/bare"));
        const double bm = median(b);
        const QString ratio = bm > 0 ? QString::number(median(p) / bm, 'f', 2) : QStringLiteral("-");
        std::printf("%-26s %-30s %-30s %s\n", qPrintable(figure), qPrintable(summary(p, unit)),
                    qPrintable(summary(b, unit)), qPrintable(ratio));
    }
    return 0;
}
