/*
 * Measures the steered program's CPU and memory while it plays music for options.musicSeconds,
 * beside an mpg123 process playing the same tracks at the same time. The program opens its music
 * panel and then prints "music <phase>" lines. PhaseClock turns those lines into CPU per phase,
 * and the second playing start marks the end of the first track. Whole-run CPU and resident growth
 * are reported as pairs. Per-phase figures are added only for phases the program actually entered
 * during the run.
 */
#include "BenchSession.h"
#include "MusicMedia.h"
#include "Scenarios.h"

#include <QHash>

namespace bench {

namespace {

using hushwend::local::LocalService;
using hushwend::local::MusicMedia;

// These figure names are shared by declare() in runMusicScenario and by the adds in runOnce.
const QString playing = QStringLiteral("music playing healing music (track starts included), CPU");
const QString preparing = QStringLiteral("music \"Preparing the next track…\", CPU");
const QString steady = QStringLiteral("music steady playback, CPU");
const QString growth = QStringLiteral("music RSS growth while playing");
const QString growthAfterFirst = QStringLiteral("music RSS growth after the first track");

// CPU time and wall time spent in each phase the steered program reports.
class PhaseClock {
public:
    // The meter is held by reference, so it must outlive the clock.
    explicit PhaseClock(ProcessMeter &meter) : m_meter(meter) {}
    void enter(const QString &phase)
    {
        // Closes the stretch of the phase in progress, if there is one, and starts timing `phase`
        // from this reading. An empty phase ends timing without being recorded itself.
        const ProcessMeter::Reading now = m_meter.read();
        if (!m_phase.isEmpty()) {
            Spent &spent = m_spent[m_phase];
            spent.cpu += now.cpuNanoseconds - m_since.cpuNanoseconds;
            spent.wall += now.monotonicNanoseconds - m_since.monotonicNanoseconds;
        }
        m_phase = phase;
        m_since = now;
    }
    // Percent of one core while in `phase`, or -1 when it never was.
    double cpuPercent(const QString &phase) const
    {
        // A phase never entered has zero wall time here.
        const Spent spent = m_spent.value(phase);
        // For example, 0.9 s of CPU over 3 s spent in the phase gives 30%.
        return spent.wall > 0 ? 100.0 * double(spent.cpu) / double(spent.wall) : -1;
    }

private:
    // Totals over every stretch spent in one phase, so a phase entered several times adds up.
    struct Spent {
        quint64 cpu = 0;
        qint64 wall = 0;
    };
    ProcessMeter &m_meter;
    QString m_phase;
    ProcessMeter::Reading m_since;
    QHash<QString, Spent> m_spent;
};

void runOnce(Bench &bench)
{
    Subject program;
    // A failed start skips this run only; runMusicScenario goes on to the next.
    if (!bench.startSteered(program))
        return;
    program.send(QStringLiteral("open music"));
    if (!program.waitForLine(QStringLiteral("done open music"), 10000)) {
        note("music: the panel did not open");
        return;
    }
    // Lets the panel settle before anything is measured.
    spin(3000);

    // mpg123 plays the same tracks from the same host, as many as the time holds.
    const int tracks = bench.options.musicSeconds / 45 + 2;
    QStringList addresses;
    // Asks the local service for a signed address for each track, cycling through healing-1, -2
    // and -3. With 120 s of music, 120 / 45 + 2 = 4 tracks are used: 1, 2, 3, 1.
    bench.service.run([&](LocalService &service) {
        for (int track = 0; track < tracks; ++track)
            addresses << MusicMedia::of(service)
                             .signedUrl(QStringLiteral("/media/music/healing-%1.mp3").arg(track % 3 + 1))
                             .toString();
    });
    QProcess mpg123;
    // Both of mpg123's outputs are thrown away.
    mpg123.setStandardOutputFile(QProcess::nullDevice());
    mpg123.setStandardErrorFile(QProcess::nullDevice());

    // Phases are timed from the first "music" line on; time before that line belongs to no phase.
    PhaseClock phases(program.meter());
    int playingStarts = 0;
    // These stay zero unless the program reports a second playing start.
    ProcessMeter::Memory programAfterFirst, mpg123AfterFirst;
    std::unique_ptr<ProcessMeter> mpg123Meter;
    // Runs for each line the program prints. Only lines starting with "music " count, and the text
    // after those six characters names the phase.
    program.onLine = [&](const QString &line) {
        if (!line.startsWith(QLatin1String("music ")))
            return;
        const QString phase = line.mid(6);
        phases.enter(phase);
        // The second playing start is taken as the end of the first track. Both processes' memory
        // at that moment is the base for the growth-after-first-track figure.
        if (phase == QLatin1String("playing") && ++playingStarts == 2) {
            programAfterFirst = program.memory();
            mpg123AfterFirst = ProcessMeter::memoryOf(mpg123.processId());
        }
    };

    // Taken before mpg123 starts or play is requested.
    const ProcessMeter::Memory programStart = program.memory();
    mpg123.start(QStringLiteral("mpg123"), QStringList{QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("pulse")}
                                                + addresses);
    if (!mpg123.waitForStarted(5000)) {
        note("music: mpg123 did not start");
        return;
    }
    mpg123Meter = std::make_unique<ProcessMeter>(mpg123.processId());
    program.send(QStringLiteral("music play"));
    // The whole-run CPU readings start as play is requested, so every track start is included.
    const ProcessMeter::Reading p0 = program.meter().read(), m0 = mpg123Meter->read();
    spin(2000);
    // mpg123's memory base is taken 2 s in, once it is playing. Those 2 s are subtracted from the
    // next wait, so the run lasts musicSeconds in all.
    const ProcessMeter::Memory mpg123Start = ProcessMeter::memoryOf(mpg123.processId());
    spin(bench.options.musicSeconds * 1000 - 2000);
    // Closes the last phase so that its time counts.
    phases.enter(QString());
    const ProcessMeter::Reading p1 = program.meter().read(), m1 = mpg123Meter->read();
    const ProcessMeter::Memory programEnd = program.memory(), mpg123End = ProcessMeter::memoryOf(mpg123.processId());
    // Checked before the kill, because mpg123 is never running after it. If it is not running
    // here, it had already exited.
    const bool mpg123Played = mpg123.state() == QProcess::Running;
    mpg123.kill();
    mpg123.waitForFinished(3000);
    if (!mpg123Played || playingStarts == 0) {
        note("music: %s", mpg123Played ? "the program never played" : "mpg123 stopped early");
        return;
    }

    BenchReport &report = bench.report;
    // mpg123's whole-run share is the baseline for both the playing and steady figures.
    const double mpg123Cpu = ProcessMeter::cpuPercent(m0, m1);
    report.addPair(playing, ProcessMeter::cpuPercent(p0, p1), mpg123Cpu);
    // A phase the program never entered gives -1, and its figure is left out of this run.
    if (phases.cpuPercent(QStringLiteral("loading")) >= 0)
        report.add(preparing, BenchReport::Side::program, phases.cpuPercent(QStringLiteral("loading")));
    if (phases.cpuPercent(QStringLiteral("playing")) >= 0)
        report.addPair(steady, phases.cpuPercent(QStringLiteral("playing")), mpg123Cpu);
    report.addPair(growth, programEnd.residentMiB - programStart.residentMiB,
                   mpg123End.residentMiB - mpg123Start.residentMiB);
    // Requires a second playing start, because otherwise the after-first bases are still zero.
    if (playingStarts >= 2)
        report.addPair(growthAfterFirst, programEnd.residentMiB - programAfterFirst.residentMiB,
                       mpg123End.residentMiB - mpg123AfterFirst.residentMiB);
}

} // namespace

void runMusicScenario(Bench &bench)
{
    const QString mpg123 = QStringLiteral("mpg123 -o pulse on the same tracks from the same host, at the same time");
    bench.report.declare(playing, QStringLiteral("%"), mpg123);
    bench.report.declare(preparing, QStringLiteral("%"), QString());
    bench.report.declare(steady, QStringLiteral("%"), QStringLiteral("mpg123 over the whole time"));
    bench.report.declare(growth, QStringLiteral("MiB"), mpg123);
    bench.report.declare(growthAfterFirst, QStringLiteral("MiB"), mpg123);
    for (int run = 1; run <= bench.options.runs; ++run) {
        note("music: run %d of %d, %d s", run, bench.options.runs, bench.options.musicSeconds);
        runOnce(bench);
    }
}

} // namespace bench
