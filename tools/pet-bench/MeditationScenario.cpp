/*
 * Measures CPU, context switches and frame rates for a meditation session and for the lock
 * overlay, each against a second copy. runMeditationOnce sets the themed session length in the
 * service state and opens the meditation panel in both copies, then starts a session in one. A
 * line handler takes readings at the first "buffering" and the first "playable" after it;
 * measurements follow during playback and again after "completed", with the window left idle.
 * runLockOnce opens the conversation window and then the music window in both copies, turns the
 * lock on in one, and compares the two. The themed-seconds key is removed only after all
 * meditation runs.
 */
#include "BenchSession.h"
#include "MeditationChatRoutes.h"
#include "Scenarios.h"

namespace bench {

namespace {

using hushwend::local::LocalService;

const QString playingCpu = QStringLiteral("meditation playing a themed session, CPU");
const QString playingSwitches = QStringLiteral("meditation playing a themed session, context switches");
const QString endedCpu = QStringLiteral("meditation ended, window still open, CPU");
const QString endedSwitches = QStringLiteral("meditation ended, window still open, context switches");
const QString bufferingCpu = QStringLiteral("meditation \"Buffering…\", CPU");
const QString overlayConversation = QStringLiteral("lock overlay over the conversation window, CPU");
const QString overlayMusic = QStringLiteral("lock overlay over the music window, CPU");
const QString lockBaseline = QStringLiteral("a second copy with the same window open, no lock");

const QString idleBaseline = QStringLiteral("a second copy with the meditation panel open, idle");

// Long enough to buffer and then play for the whole measured window.
int sessionSeconds(const Bench &bench) { return bench.options.seconds + 45; }

void runMeditationOnce(Bench &bench)
{
    // The session length must be in the service before the question is sent, since the reply takes
    // it then.
    bench.service.run([&](LocalService &service) {
        service.state().insert(QString::fromLatin1(hushwend::local::Meditation::themedSecondsKey),
                               sessionSeconds(bench));
    });
    Subject playing, idle;
    if (!bench.startSteered(playing) || !bench.startSteered(idle) || !openMeditation(playing)
        || !openMeditation(idle))
        return;
    spin(3000);

    ProcessMeter::Reading p0, i0, p1, i1;
    bool buffering = false, playable = false, completed = false;
    // The flags make only the first buffering line and the first playable line after it take
    // readings, so p0 and p1 bracket exactly one buffering span, both copies read in the same
    // call.
    playing.onLine = [&](const QString &line) {
        if (line == QLatin1String("meditation buffering") && !buffering) {
            buffering = true;
            p0 = playing.meter().read();
            i0 = idle.meter().read();
        } else if (line == QLatin1String("meditation playable") && buffering && !playable) {
            playable = true;
            p1 = playing.meter().read();
            i1 = idle.meter().read();
        } else if (line == QLatin1String("meditation completed")) {
            completed = true;
        }
    };
    playing.send(QStringLiteral("meditation start"));
    // Gives the session up to 60 s to buffer before the run is dropped.
    if (!spinUntil([&] { return playable; }, 60000)) {
        note("meditation: the session never became playable (%s)", buffering ? "buffering" : "not buffering");
        return;
    }
    bench.report.addPair(bufferingCpu, ProcessMeter::cpuPercent(p0, p1), ProcessMeter::cpuPercent(i0, i1));
    spin(1000); // playback starts
    // Frames and meter readings bracket the same span for both copies.
    const Subject::Frames pf2 = playing.frames(), if2 = idle.frames();
    const ProcessMeter::Reading p2 = playing.meter().read(), i2 = idle.meter().read();
    spin(bench.options.seconds * 1000);
    const ProcessMeter::Reading p3 = playing.meter().read(), i3 = idle.meter().read();
    const Subject::Frames pf3 = playing.frames(), if3 = idle.frames();
    bench.report.addPair(playingCpu, ProcessMeter::cpuPercent(p2, p3), ProcessMeter::cpuPercent(i2, i3));
    bench.report.addPair(playingSwitches, ProcessMeter::switchesPerSecond(p2, p3),
                         ProcessMeter::switchesPerSecond(i2, i3));
    addFrameRates(bench.report, QStringLiteral("meditation playing"), pf2, pf3, if2, if3, idleBaseline);

    // The rest of the session plays out; then the window stays open with nothing to do.
    if (!spinUntil([&] { return completed; }, (sessionSeconds(bench) + 60) * 1000)) {
        // Reached when the session has not completed within its length plus 60 s: with
        // options.seconds at 30, the session is 75 s and the wait is 135 s.
        note("meditation: the session never played to its end");
        return;
    }
    spin(2000);
    const ProcessMeter::Reading p4 = playing.meter().read(), i4 = idle.meter().read();
    spin(bench.options.seconds * 1000);
    const ProcessMeter::Reading p5 = playing.meter().read(), i5 = idle.meter().read();
    bench.report.addPair(endedCpu, ProcessMeter::cpuPercent(p4, p5), ProcessMeter::cpuPercent(i4, i5));
    bench.report.addPair(endedSwitches, ProcessMeter::switchesPerSecond(p4, p5),
                         ProcessMeter::switchesPerSecond(i4, i5));
}

// Opens `feature` in both and returns their windows.
bool openInBoth(Bench &bench, Subject &locked, Subject &open, const QString &feature)
{
    // Opens the window in the locked copy first and stops at the first one that fails.
    for (Subject *subject : {&locked, &open}) {
        if (bench.openWindow(*subject, QStringLiteral("open ") + feature, {}, &subject->window) < 0) {
            note("lock: the %s window did not open", qPrintable(feature));
            return false;
        }
    }
    return true;
}

void runLockOnce(Bench &bench)
{
    Subject locked, open;
    if (!bench.startSteered(locked) || !bench.startSteered(open))
        return;
    for (const QString &feature : {QStringLiteral("conversation"), QStringLiteral("music")}) {
        if (!openInBoth(bench, locked, open, feature))
            return;
        spin(3000);
        locked.send(QStringLiteral("lock on"));
        // The overlay gets 1 s to appear before the readings start.
        spin(1000);
        const Subject::Frames lf0 = locked.frames(), of0 = open.frames();
        const ProcessMeter::Reading l0 = locked.meter().read(), o0 = open.meter().read();
        // Each feature is measured for half of options.seconds.
        spin(bench.options.seconds * 500);
        const ProcessMeter::Reading l1 = locked.meter().read(), o1 = open.meter().read();
        const Subject::Frames lf1 = locked.frames(), of1 = open.frames();
        const QString &figure = feature == QLatin1String("music") ? overlayMusic : overlayConversation;
        bench.report.addPair(figure, ProcessMeter::cpuPercent(l0, l1), ProcessMeter::cpuPercent(o0, o1));
        addFrameRates(bench.report, QStringLiteral("lock overlay over the %1 window").arg(feature), lf0, lf1, of0, of1,
                      lockBaseline);
        // The lock is turned off before both windows close, so the next feature starts unlocked.
        locked.send(QStringLiteral("lock off"));
        bench.x.closeWindow(locked.window);
        bench.x.closeWindow(open.window);
        spin(1500);
    }
}

} // namespace

void runMeditationScenario(Bench &bench)
{
    bench.report.declare(bufferingCpu, QStringLiteral("%"), idleBaseline);
    bench.report.declare(playingCpu, QStringLiteral("%"), idleBaseline);
    bench.report.declare(playingSwitches, QStringLiteral("/s"), idleBaseline);
    bench.report.declare(endedCpu, QStringLiteral("%"), idleBaseline);
    bench.report.declare(endedSwitches, QStringLiteral("/s"), idleBaseline);
    for (int run = 1; run <= bench.options.runs; ++run) {
        note("meditation: run %d of %d", run, bench.options.runs);
        runMeditationOnce(bench);
    }
    // Removed after all runs, so the session length stays set for every run.
    bench.service.run([](LocalService &service) {
        service.state().remove(QString::fromLatin1(hushwend::local::Meditation::themedSecondsKey));
    });
}

void runLockScenario(Bench &bench)
{
    bench.report.declare(overlayConversation, QStringLiteral("%"), lockBaseline);
    bench.report.declare(overlayMusic, QStringLiteral("%"), lockBaseline);
    for (int run = 1; run <= bench.options.runs; ++run) {
        note("lock: run %d of %d", run, bench.options.runs);
        runLockOnce(bench);
    }
}

} // namespace bench
