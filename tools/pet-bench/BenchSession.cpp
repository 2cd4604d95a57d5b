/*
 * Holds the bench's shared machinery. Waiting is done by turning the event loop while polling
 * process meters, so subject output and queued signals keep arriving. The local service runs on a
 * thread of its own. Subject wraps a measured process with a private home and a memory-backed
 * runtime folder, steered through a line protocol on standard input and output. Bench helpers sign
 * a home in, start or command a subject, and time how long it takes until its window paints, using
 * the X probe.
 */
#include "BenchSession.h"

#include "AccountRoutes.h"
#include "service/AuthenticationManager.h"
#include "service/EncryptedSessionStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>

#include <QCoro/QCoroTask>

#include <csignal>
#include <cstdarg>
#include <cstdio>

namespace bench {

using hushwend::local::LocalService;

void spin(int milliseconds)
{
    // Each turn handles events for at most 5 ms and then sleeps 1 ms, so the meters are polled
    // often without a busy loop.
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ProcessMeter::pollAll();
        QThread::usleep(1000);
    }
}

bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // done() is checked before the deadline, so a condition that already holds returns true even
    // with a timeout of 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ProcessMeter::pollAll();
        QThread::usleep(1000);
    }
    return true;
}

void note(const char *format, ...)
{
    std::fputs("pet-bench: ", stderr);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
}

ServiceThread::~ServiceThread()
{
    // The service is destroyed on its own thread, where its objects live, before the thread quits;
    // a blocking call into a thread that is not running would never return, hence the check.
    if (m_thread.isRunning())
        QMetaObject::invokeMethod(&m_anchor, [this] { m_service.reset(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

bool ServiceThread::start()
{
    // The anchor is moved first so that the lambda queued on it runs on the new thread, and the
    // service, its sockets included, is created there.
    m_anchor.moveToThread(&m_thread);
    m_thread.start();
    bool started = false;
    // Blocking until the lambda returns keeps the reference to the local `started` valid.
    QMetaObject::invokeMethod(
        &m_anchor,
        [this, &started] {
            m_service = std::make_unique<LocalService>();
            started = m_service->start();
        },
        Qt::BlockingQueuedConnection);
    return started;
}

void ServiceThread::run(const std::function<void(LocalService &)> &work)
{
    // Blocking keeps `work` and whatever it captures by reference alive while it runs; nothing
    // happens when the service was never created.
    QMetaObject::invokeMethod(
        &m_anchor,
        [this, &work] {
            if (m_service)
                work(*m_service);
        },
        Qt::BlockingQueuedConnection);
}

// QTemporaryDir replaces the XXXXXX; /dev/shm is memory-backed, and the temporary folder is used
// only when it is missing.
Subject::Subject()
    : m_runtime((QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
                + QStringLiteral("/pet-bench-XXXXXX"))
{
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &Subject::readOutput);
}

Subject::~Subject()
{
    stop();
}

QProcessEnvironment Subject::environment(const LocalService &service) const
{
    QProcessEnvironment environment = service.programEnvironment(home());
    // Points the subject at the memory folder instead of the runtime folder the service's
    // environment would give.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    return environment;
}

bool Subject::start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    m_process.setProcessEnvironment(environment);
    // The child's error output goes straight to the bench's, which leaves standard output for the
    // command replies.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(10000))
        return false;
    // The meter is created only once the process has started, so meter() must not be called on a
    // subject whose start failed.
    m_meter = std::make_unique<ProcessMeter>(pid());
    return true;
}

void Subject::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(pid()), SIGTERM);
    // Turned, not blocked: the service answers the program while it shuts down.
    if (!spinUntil([this] { return m_process.state() == QProcess::NotRunning; }, 10000)) {
        // SIGKILL after ten seconds without exiting, then up to five more seconds for the process
        // to be reaped.
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void Subject::send(const QString &command)
{
    m_process.write(command.toUtf8() + '\n');
}

void Subject::readOutput()
{
    m_partial += m_process.readAllStandardOutput();
    // An incomplete last line stays in m_partial until its newline arrives; "ab\ncd" yields "ab"
    // and keeps "cd".
    for (qsizetype end = m_partial.indexOf('\n'); end >= 0; end = m_partial.indexOf('\n')) {
        const QString line = QString::fromUtf8(m_partial.left(end)).trimmed();
        m_partial.remove(0, end + 1);
        m_lines.append(line);
        if (onLine)
            onLine(line);
    }
}

Subject::Frames Subject::frames()
{
    Frames counted;
    send(QStringLiteral("frames"));
    // The reply is "frames" followed by tab-separated count and title pairs, so the fields start
    // at index 1. When no reply comes, the map stays empty.
    const std::optional<QString> line = waitForLine(QStringLiteral("frames"), 5000);
    // Timed once the reply has arrived, since that is when the counts were taken.
    counted.at.start();
    const QStringList fields = line.value_or(QString()).split(u'\t');
    for (qsizetype i = 1; i + 1 < fields.size(); i += 2) {
        // Windows of one title are told apart by their order.
        QString title = fields[i + 1];
        for (int n = 2; counted.byWindow.contains(title); ++n)
            title = fields[i + 1] + QStringLiteral(" #%1").arg(n);
        // Example: "frames\t120\tPet\t30\tPet" gives Pet = 120 and "Pet #2" = 30.
        counted.byWindow.insert(title, fields[i].toULongLong());
    }
    return counted;
}

void addFrameRates(BenchReport &report, const QString &what, const Subject::Frames &program0,
                   const Subject::Frames &program1, const Subject::Frames &baseline0,
                   const Subject::Frames &baseline1, const QString &baselineName)
{
    const auto rate = [](const Subject::Frames &from, const Subject::Frames &to, const QString &window) {
        const double seconds = double(from.at.msecsTo(to.at)) / 1000;
        // Example: 600 frames at the first count and 1200 ten seconds later give 60 per second. A
        // window missing from `from` counts from 0, and one missing from the baseline gives a rate
        // of 0.
        return seconds > 0 ? double(to.byWindow.value(window) - from.byWindow.value(window)) / seconds : 0;
    };
    for (auto window = program1.byWindow.cbegin(); window != program1.byWindow.cend(); ++window) {
        const double drawn = rate(program0, program1, window.key());
        // Windows that drew nothing between the two counts get no row.
        if (drawn <= 0)
            continue;
        const QString figure = QStringLiteral("%1, frames of the window \"%2\"").arg(what, window.key());
        report.declare(figure, QStringLiteral("/s"), baselineName);
        report.addPair(figure, drawn, rate(baseline0, baseline1, window.key()));
    }
}

std::optional<QString> Subject::waitForLine(const QString &prefix, int timeoutMs)
{
    std::optional<QString> found;
    spinUntil(
        [&] {
            for (qsizetype i = 0; i < m_lines.size(); ++i) {
                if (m_lines[i].startsWith(prefix)) {
                    found = m_lines[i];
                    // Lines before the match are dropped as well, so a later wait never finds an
                    // older reply.
                    m_lines.remove(0, i + 1);
                    return true;
                }
            }
            // Stops waiting early once the process has exited.
            return !isRunning();
        },
        timeoutMs);
    return found;
}

bool openMeditation(Subject &subject)
{
    subject.send(QStringLiteral("open meditation"));
    if (!subject.waitForLine(QStringLiteral("themes "), 20000)) {
        note("meditation: the panel listed no themes");
        return false;
    }
    return true;
}

bool Bench::signIn(Subject &subject)
{
    quorril::AuthenticationManager::Options accountOptions;
    // The session is written where the subject's program will look for it in its private home.
    accountOptions.session.baseDirectory = subject.home() + QStringLiteral("/.local/share");
    accountOptions.session.keyMaterial = quorril::EncryptedSessionStore::defaultKeyMaterial();
    accountOptions.baseUrl = service.service().restBaseUrl();
    quorril::AuthenticationManager account(accountOptions);
    const QString email = QStringLiteral("bench@example.com");
    try {
        QCoro::waitFor(account.sendOTP(email));
        std::optional<QString> code;
        // The emailed code is read on the service's thread.
        service.run([&](LocalService &service) { code = hushwend::local::Account::lastEmailCode(service, email); });
        if (!code)
            return false;
        const quorril::AuthenticationLoginResult result = QCoro::waitFor(account.login(email, *code));
        // A warning key means the login did not go through.
        return !result.warningKey;
    } catch (const std::exception &) {
        return false;
    }
}

double Bench::waitForPaint(Subject &subject, QSize size, QRect probe, const QElapsedTimer &since, int timeoutMs,
                           xcb_window_t *found)
{
    xcb_window_t window = XCB_NONE;
    double painted = -1;
    spinUntil(
        [&] {
            // The window is looked up on every turn until it maps; after that only the probe is
            // read.
            if (window == XCB_NONE)
                window = x.findWindow(subject.pid(), size);
            if (window != XCB_NONE) {
                const QPoint middle = QRect(QPoint(0, 0), x.frame(window).size()).center();
                // Example: a 505×836 frame has its middle at (252, 418), which gives the box (220,
                // 386, 64, 64).
                const QRect box = probe.isNull() ? QRect(middle - QPoint(32, 32), QSize(64, 64)) : probe;
                if (x.hasPainted(window, box))
                    painted = double(since.nsecsElapsed()) / 1e6;
            }
            return painted >= 0 || !subject.isRunning();
        },
        timeoutMs);
    if (found)
        *found = window;
    return painted;
}

double Bench::openWindow(Subject &subject, const QString &command, QSize size, xcb_window_t *window)
{
    // Ensures that only a window mapped after this command can be found.
    x.forgetMappedWindows();
    QElapsedTimer clock;
    clock.start();
    subject.send(command);
    return waitForPaint(subject, size, {}, clock, 15000, window);
}

double Bench::openConversationByDoubleClick(Subject &subject, xcb_window_t *window)
{
    x.forgetMappedWindows();
    QElapsedTimer clock;
    x.doubleClick(x.frame(subject.window).topLeft() + figureCentre, clock);
    const double milliseconds = waitForPaint(subject, conversationWindowSize, listProbe, clock, 15000, window);
    x.movePointer(parkedPointer);
    return milliseconds;
}

bool Bench::startSteered(Subject &subject)
{
    if (!signIn(subject)) {
        note("the sign-in failed");
        return false;
    }
    if (startAndWaitForPaint(subject, options.steered, {}, petWindowSize, figureProbe) < 0) {
        note("the steered program's pet did not appear");
        return false;
    }
    spin(3000);
    return true;
}

double Bench::startAndWaitForPaint(Subject &subject, const QString &program, const QStringList &arguments,
                                   QSize size, QRect probe)
{
    // Reset so that a failed start leaves no window from an earlier run.
    subject.window = XCB_NONE;
    QElapsedTimer clock;
    clock.start();
    // The result is -1 when the process cannot be launched within ten seconds.
    if (!subject.start(program, arguments, subject.environment(service.service())))
        return -1;
    return waitForPaint(subject, size, probe, clock, 30000, &subject.window);
}

double Bench::warmStartAndWaitForPaint(Subject &subject, const QString &program, const QStringList &arguments,
                                       QSize size, QRect probe)
{
    {
        // Some machines drop cached file pages after a few idle minutes: a
        // first start just before, stopped once it has drawn, leaves all that
        // a start reads in the page cache whatever the machine did before.
        Subject first;
        const bool drawn = startAndWaitForPaint(first, program, arguments, size, probe) >= 0;
        // Stopped before the measured start, so the two never run at once.
        first.stop();
        if (!drawn)
            return -1;
    }
    spin(300); // the X server and the compositor let the first window go
    return startAndWaitForPaint(subject, program, arguments, size, probe);
}

} // namespace bench
