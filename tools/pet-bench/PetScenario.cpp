/*
 * Measures the pet window against a bare transparent window that shows the figure's image. The
 * figures are time from exec to first paint; idle CPU, wake-ups and resident memory while awake
 * and, when options.asleep is set, asleep; and CPU while the pointer hovers over or drags the
 * figure at 60 Hz. Each run starts the two windows one after the other, measures both idle over
 * the same stretch, then drives the pointer over each in turn. idleWindow and pointerCost do the
 * measuring; every pair is reported with the program first.
 */
#include "BenchSession.h"
#include "Scenarios.h"

#include <QElapsedTimer>
#include <cmath>

namespace bench {

namespace {

// Drives the pointer at 60 Hz for `seconds`, the figure's centre in the
// window's frame at the start, and returns the subject's CPU share in percent.
double pointerCost(Bench &bench, Subject &subject, int seconds, bool drag)
{
    XProcessProbe &x = bench.x;
    // The figure's centre in screen coordinates: the window frame's top-left plus figureCentre. It
    // is fixed before any motion.
    const QPoint centre = x.frame(subject.window).topLeft() + figureCentre;
    x.movePointer(centre);
    spin(300);
    // The button goes down only after the pointer has rested 300 ms on the centre, so the drag
    // starts on the figure.
    if (drag) {
        x.pressButton(true);
        spin(50);
    }
    // The CPU reading starts after positioning and pressing, so those steps are not in the share.
    const ProcessMeter::Reading before = subject.meter().read();
    QElapsedTimer clock;
    clock.start();
    // The loop stops on elapsed time, not on a frame count, so frames that come late shorten the
    // run rather than lengthen it.
    for (int frame = 0; clock.elapsed() < seconds * 1000; ++frame) {
        const double t = frame / 60.0;
        // The drag offset is 120 × |0 × 2 − 1| − 60 = 60 at t = 0, −60 at t = 0.5 and 60 again at
        // t = 1. The hover offset is (0, 24) at t = 0.5, on a radius of 24.
        QPoint offset;
        if (drag) // back and forth along 120 px, once a second
            offset = QPoint(int(std::lround(120 * std::abs(std::fmod(t, 1.0) * 2 - 1) - 60)), 0);
        else // a small circle inside the figure, once every two seconds
            offset = QPoint(int(std::lround(24 * std::cos(M_PI * t))), int(std::lround(24 * std::sin(M_PI * t))));
        x.movePointer(centre + offset);
        // Each frame waits until its slot on the 60 Hz grid; the move after frame 0 is due at 16
        // ms. A late frame waits 0, and its lateness does not push back later slots.
        const qint64 next = qint64((frame + 1) * 1000.0 / 60.0);
        spin(int(std::max<qint64>(0, next - clock.elapsed())));
    }
    // Taken before the release and the parking, so neither counts toward the share.
    const double share = ProcessMeter::cpuPercent(before, subject.meter().read());
    if (drag) {
        x.movePointer(centre);
        x.pressButton(false);
    }
    // Parks the pointer off the figure and waits 1.5 s, so the next measurement starts with the
    // pointer out of the window.
    x.movePointer(parkedPointer);
    spin(1500);
    return share;
}

// Both subjects are read over the same options.seconds stretch, and memory is taken once at its
// end. The figure names carry `state`, so they must match the names declared in runPetScenario.
void idleWindow(Bench &bench, Subject &program, Subject &bare, const QString &state)
{
    const ProcessMeter::Reading p0 = program.meter().read(), b0 = bare.meter().read();
    spin(bench.options.seconds * 1000);
    const ProcessMeter::Reading p1 = program.meter().read(), b1 = bare.meter().read();
    BenchReport &report = bench.report;
    report.addPair(QStringLiteral("pet %1, CPU").arg(state), ProcessMeter::cpuPercent(p0, p1),
                   ProcessMeter::cpuPercent(b0, b1));
    report.addPair(QStringLiteral("pet %1, wake-ups").arg(state), ProcessMeter::switchesPerSecond(p0, p1),
                   ProcessMeter::switchesPerSecond(b0, b1));
    report.addPair(QStringLiteral("pet %1, resident memory").arg(state), program.memory().residentMiB,
                   bare.memory().residentMiB);
}

} // namespace

void runPetScenario(Bench &bench)
{
    BenchReport &report = bench.report;
    const QString bareWindow = QStringLiteral("bare transparent window with the figure's image");
    report.declare(QStringLiteral("pet exec to first paint"), QStringLiteral("ms"), bareWindow);
    // The asleep figures are declared only when options.asleep is set, matching the only case in
    // which they are added.
    for (const char *state : {"awake", "asleep"}) {
        if (!bench.options.asleep && qstrcmp(state, "asleep") == 0)
            continue;
        report.declare(QStringLiteral("pet %1, CPU").arg(QLatin1String(state)), QStringLiteral("%"), bareWindow);
        report.declare(QStringLiteral("pet %1, wake-ups").arg(QLatin1String(state)), QStringLiteral("/s"), bareWindow);
        report.declare(QStringLiteral("pet %1, resident memory").arg(QLatin1String(state)), QStringLiteral("MiB"),
                       bareWindow);
    }
    report.declare(QStringLiteral("pet hover at 60 Hz, CPU"), QStringLiteral("%"), bareWindow);
    report.declare(QStringLiteral("pet drag at 60 Hz, CPU"), QStringLiteral("%"), bareWindow);

    for (int run = 1; run <= bench.options.runs; ++run) {
        note("pet: run %d of %d", run, bench.options.runs);
        // Parks the pointer before either window starts, so it never sits over a window from the
        // beginning.
        bench.x.movePointer(parkedPointer);
        Subject program, bare;
        const double programStart =
            bench.warmStartAndWaitForPaint(program, bench.options.program, {}, petWindowSize, figureProbe);
        // The bare window starts once the program's work after its first frame
        // is done, so that neither start shares the processors or the X server.
        spin(3000);
        const double bareStart =
            bench.warmStartAndWaitForPaint(bare, bench.options.bare, {}, petWindowSize, figureProbe);
        // Reports which window was missing and ends the whole scenario, not just this run.
        if (programStart < 0 || bareStart < 0) {
            note("pet: a window did not appear (program %s, bare %s)", programStart < 0 ? "no" : "yes",
                 bareStart < 0 ? "no" : "yes");
            return;
        }
        report.addPair(QStringLiteral("pet exec to first paint"), programStart, bareStart);
        spin(3000); // let start-up work after the first frame finish

        idleWindow(bench, program, bare, QStringLiteral("awake"));
        const int motion = bench.options.motionSeconds;
        // The program is measured first, then the bare window. Each call takes motionSeconds plus
        // its settle time, so the two run one after the other rather than together.
        report.addPair(QStringLiteral("pet hover at 60 Hz, CPU"), pointerCost(bench, program, motion, false),
                       pointerCost(bench, bare, motion, false));
        report.addPair(QStringLiteral("pet drag at 60 Hz, CPU"), pointerCost(bench, program, motion, true),
                       pointerCost(bench, bare, motion, true));
        if (bench.options.asleep) {
            // The character falls asleep after two idle minutes, checked every 20 s.
            note("pet: waiting 145 s for the character to fall asleep");
            spin(145 * 1000);
            idleWindow(bench, program, bare, QStringLiteral("asleep"));
        }
    }
}

} // namespace bench
