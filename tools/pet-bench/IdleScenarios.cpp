/*
 * Measures two idle states, each against a baseline copy. runPanelScenario starts one steered
 * program per run. For each panel in turn, it starts a bare window of that panel's size, opens the
 * panel in the program, waits for it to load, and compares CPU and context-switch rates over
 * options.seconds; the panel is closed before the next one opens. runRemindersScenario compares a
 * copy with reminders scheduled against one without, over the same span. A failed start or open
 * notes a reason and ends the scenario.
 */
#include "BenchSession.h"
#include "Scenarios.h"

namespace bench {

namespace {

// feature is used both in the "open <feature>" command and in the figure names; size is the size
// of the bare baseline window.
struct Panel {
    const char *feature;
    QSize size;
};
const Panel panels[] = {{"meditation", {880, 600}}, {"music", {480, 330}}};

// For example, panelFigure("music", "CPU") gives "music panel open, idle, CPU".
QString panelFigure(const char *feature, const char *what)
{
    return QStringLiteral("%1 panel open, idle, %2").arg(QLatin1String(feature), QLatin1String(what));
}

const QString remindersCpu = QStringLiteral("reminders scheduled, none due: CPU");
const QString remindersSwitches = QStringLiteral("reminders scheduled, none due: wake-ups");

} // namespace

void runPanelScenario(Bench &bench)
{
    const QString bare = QStringLiteral("a plain window of the panel's size (the program's pet idles beside)");
    for (const Panel &panel : panels) {
        bench.report.declare(panelFigure(panel.feature, "CPU"), QStringLiteral("%"), bare);
        bench.report.declare(panelFigure(panel.feature, "wake-ups"), QStringLiteral("/s"), bare);
    }
    for (int run = 1; run <= bench.options.runs; ++run) {
        note("panels: run %d of %d", run, bench.options.runs);
        Subject program;
        if (!bench.startSteered(program))
            return;
        for (const Panel &panel : panels) {
            Subject baseline;
            // The bare window's size as an argument, for example "880x600".
            const QString size = QStringLiteral("%1x%2").arg(panel.size.width()).arg(panel.size.height());
            if (bench.startAndWaitForPaint(baseline, bench.options.bare, {QStringLiteral("--panel"), size},
                                           panel.size, {})
                < 0) {
                note("panels: the plain window did not appear");
                return;
            }
            // The panel's window is stored in program.window, so it can be closed after the
            // measurement.
            if (bench.openWindow(program, QStringLiteral("open ") + QLatin1String(panel.feature), {},
                                 &program.window)
                < 0) {
                note("panels: the %s panel did not open", panel.feature);
                return;
            }
            spin(5000); // its content loads
            // Both copies are read at the same points, so their rates cover the same span.
            const ProcessMeter::Reading p0 = program.meter().read(), b0 = baseline.meter().read();
            spin(bench.options.seconds * 1000);
            const ProcessMeter::Reading p1 = program.meter().read(), b1 = baseline.meter().read();
            bench.report.addPair(panelFigure(panel.feature, "CPU"), ProcessMeter::cpuPercent(p0, p1),
                                 ProcessMeter::cpuPercent(b0, b1));
            bench.report.addPair(panelFigure(panel.feature, "wake-ups"), ProcessMeter::switchesPerSecond(p0, p1),
                                 ProcessMeter::switchesPerSecond(b0, b1));
            // The panel is closed and allowed to settle, so the next panel's figures do not
            // include it.
            bench.x.closeWindow(program.window);
            spin(1500);
        }
    }
}

void runRemindersScenario(Bench &bench)
{
    const QString none = QStringLiteral("the same program with no reminders");
    bench.report.declare(remindersCpu, QStringLiteral("%"), none);
    bench.report.declare(remindersSwitches, QStringLiteral("/s"), none);
    for (int run = 1; run <= bench.options.runs; ++run) {
        note("reminders: run %d of %d", run, bench.options.runs);
        Subject scheduled, unscheduled;
        if (!bench.startSteered(scheduled) || !bench.startSteered(unscheduled))
            return;
        scheduled.send(QStringLiteral("reminders schedule"));
        if (!scheduled.waitForLine(QStringLiteral("done reminders schedule"), 5000)) {
            note("reminders: they could not be scheduled");
            return;
        }
        // Lets the scheduling work settle before the first reading.
        spin(2000);
        const ProcessMeter::Reading s0 = scheduled.meter().read(), u0 = unscheduled.meter().read();
        spin(bench.options.seconds * 1000);
        const ProcessMeter::Reading s1 = scheduled.meter().read(), u1 = unscheduled.meter().read();
        bench.report.addPair(remindersCpu, ProcessMeter::cpuPercent(s0, s1), ProcessMeter::cpuPercent(u0, u1));
        bench.report.addPair(remindersSwitches, ProcessMeter::switchesPerSecond(s0, s1),
                             ProcessMeter::switchesPerSecond(u0, u1));
    }
}

} // namespace bench
