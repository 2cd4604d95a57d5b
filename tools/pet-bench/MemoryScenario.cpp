/*
 * Measures how much memory the steered program keeps after opening and closing each feature window
 * again and again, beside a bare window that opens and closes a list window just as often. Each
 * run starts both subjects, lets them settle and takes their memory as a reference. It then cycles
 * every feature `cycles` times on both, reporting growth per cycle for each feature and, at the
 * end, the total growth over that reference. Figures are declared once, before any run, and added
 * as pairs with the program first.
 */
#include "BenchSession.h"
#include "Scenarios.h"

namespace bench {

namespace {

// The features are cycled in this order. Each name is sent to the program after "open ", and each
// gets its own pair of growth figures.
const char *const features[] = {"conversation", "meditation", "music", "reminders"};

// Builds one figure name from a feature and a kind of memory, so that declare() and addPair() use
// the same key.
QString growthFigure(const char *feature, const char *kind)
{
    return QStringLiteral("memory: %1 opened and closed, growth per cycle after the first (%2)")
        .arg(QLatin1String(feature), QLatin1String(kind));
}
const QString totalResident = QStringLiteral("memory after all the cycles, over the pet alone (RSS)");
const QString totalAnonymous = QStringLiteral("memory after all the cycles, over the pet alone (anonymous)");

// Opens a window by `command`, lets it settle, closes it as its close button
// would and lets the program let go; the memory afterwards.
std::optional<ProcessMeter::Memory> cycle(Bench &bench, Subject &subject, const QString &command, QSize size)
{
    xcb_window_t window = XCB_NONE;
    // A negative result means no window appeared. The cycle then yields nothing, and the caller
    // stops the scenario.
    if (bench.openWindow(subject, command, size, &window) < 0) {
        note("memory: \"%s\" showed no window", qPrintable(command));
        return std::nullopt;
    }
    // With the two settle waits, one before closing and one after, every cycle takes at least 3 s.
    spin(1500);
    bench.x.closeWindow(window);
    spin(1500);
    return subject.memory();
}

} // namespace

void runMemoryScenario(Bench &bench)
{
    const QString bare = QStringLiteral("bare window opening and closing a plain window with a list as often");
    for (const char *feature : features) {
        bench.report.declare(growthFigure(feature, "RSS"), QStringLiteral("MiB"), bare);
        bench.report.declare(growthFigure(feature, "anonymous"), QStringLiteral("MiB"), bare);
    }
    bench.report.declare(totalResident, QStringLiteral("MiB"), bare);
    bench.report.declare(totalAnonymous, QStringLiteral("MiB"), bare);
    // This count is also the divisor in perCycle below, as cycles - 1.
    const int cycles = bench.options.cycles;
    for (int run = 1; run <= bench.options.runs; ++run) {
        note("memory: run %d of %d, %d cycles of each window", run, bench.options.runs, cycles);
        Subject program, baseline;
        // If either subject fails to start, the whole scenario ends, not just this run.
        if (!bench.startSteered(program)
            || bench.startAndWaitForPaint(baseline, bench.options.bare, {QStringLiteral("--rows"), QStringLiteral("21")},
                                          petWindowSize, figureProbe)
                   < 0)
            return;
        // Both subjects get three seconds to settle before their reference memory is taken; the
        // totals subtract it.
        spin(3000);
        const ProcessMeter::Memory programAlone = program.memory(), bareAlone = baseline.memory();
        for (const char *feature : features) {
            QList<ProcessMeter::Memory> programAfter, bareAfter;
            for (int round = 0; round < cycles; ++round) {
                // An empty size leaves the window size to the program. The bare window always
                // opens at the conversation window's size, whatever feature is under test.
                const auto p = cycle(bench, program, QStringLiteral("open ") + QLatin1String(feature), {});
                const auto b = cycle(bench, baseline, QStringLiteral("open"), conversationWindowSize);
                // A lost window on either side abandons the scenario. Figures for features already
                // finished stay reported.
                if (!p || !b)
                    return;
                programAfter << *p;
                bareAfter << *b;
            }
            const auto perCycle = [cycles](const QList<ProcessMeter::Memory> &after, bool anonymous) {
                const auto value = [anonymous](const ProcessMeter::Memory &m) {
                    return anonymous ? m.anonymousMiB : m.residentMiB;
                };
                // Growth runs from the first cycle's end to the last cycle's end and is spread
                // over the cycles in between, so the first cycle's own growth is not counted. With
                // 5 cycles, 100 MiB after the first and 104 MiB after the last give (104 - 100) /
                // 4 = 1 MiB per cycle.
                return (value(after.last()) - value(after.first())) / (cycles - 1);
            };
            bench.report.addPair(growthFigure(feature, "RSS"), perCycle(programAfter, false),
                                 perCycle(bareAfter, false));
            bench.report.addPair(growthFigure(feature, "anonymous"), perCycle(programAfter, true),
                                 perCycle(bareAfter, true));
        }
        // Taken after every feature's cycles, so the totals hold the memory left over by all
        // features together.
        const ProcessMeter::Memory programEnd = program.memory(), bareEnd = baseline.memory();
        bench.report.addPair(totalResident, programEnd.residentMiB - programAlone.residentMiB,
                             bareEnd.residentMiB - bareAlone.residentMiB);
        bench.report.addPair(totalAnonymous, programEnd.anonymousMiB - programAlone.anonymousMiB,
                             bareEnd.anonymousMiB - bareAlone.anonymousMiB);
    }
}

} // namespace bench
