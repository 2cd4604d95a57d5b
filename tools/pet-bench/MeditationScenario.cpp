#include "BenchSession.h"
#include "MeditationChatRoutes.h"
#include "Scenarios.h"

namespace bench {

namespace {

using hushwend::local::LocalService;

const QString playingCpu = QStringLiteral("meditation playing a themed session, CPU");
const QString playingSwitches = QStringLiteral("meditation playing a themed session, context switches");
const QString bufferingCpu = QStringLiteral("meditation \"Buffering…\", CPU");
const QString overlayConversation = QStringLiteral("lock overlay over the conversation window, CPU");
const QString overlayMusic = QStringLiteral("lock overlay over the music window, CPU");

void runMeditationOnce(Bench &bench)
{
    // Long enough to buffer and then play for the whole measured window.
    bench.service.run([&](LocalService &service) {
        service.state().insert(QString::fromLatin1(hushwend::local::Meditation::themedSecondsKey),
                               bench.options.seconds + 90);
    });
    Subject playing, idle;
    if (!bench.startSteered(playing) || !bench.startSteered(idle) || !openMeditation(playing)
        || !openMeditation(idle))
        return;
    spin(3000);

    ProcessMeter::Reading p0, i0, p1, i1;
    bool buffering = false, playable = false;
    playing.onLine = [&](const QString &line) {
        if (line == QLatin1String("meditation buffering") && !buffering) {
            buffering = true;
            p0 = playing.meter().read();
            i0 = idle.meter().read();
        } else if (line == QLatin1String("meditation playable") && buffering && !playable) {
            playable = true;
            p1 = playing.meter().read();
            i1 = idle.meter().read();
        }
    };
    playing.send(QStringLiteral("meditation start"));
    if (!spinUntil([&] { return playable; }, 60000)) {
        note("meditation: the session never became playable (%s)", buffering ? "buffering" : "not buffering");
        return;
    }
    bench.report.addPair(bufferingCpu, ProcessMeter::cpuPercent(p0, p1), ProcessMeter::cpuPercent(i0, i1));
    spin(1000); // playback starts
    const ProcessMeter::Reading p2 = playing.meter().read(), i2 = idle.meter().read();
    spin(bench.options.seconds * 1000);
    const ProcessMeter::Reading p3 = playing.meter().read(), i3 = idle.meter().read();
    bench.report.addPair(playingCpu, ProcessMeter::cpuPercent(p2, p3), ProcessMeter::cpuPercent(i2, i3));
    bench.report.addPair(playingSwitches, ProcessMeter::switchesPerSecond(p2, p3),
                         ProcessMeter::switchesPerSecond(i2, i3));
}

// Opens `feature` in both and returns their windows.
bool openInBoth(Bench &bench, Subject &locked, Subject &open, const QString &feature)
{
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
        spin(1000);
        const ProcessMeter::Reading l0 = locked.meter().read(), o0 = open.meter().read();
        spin(bench.options.seconds * 500);
        const ProcessMeter::Reading l1 = locked.meter().read(), o1 = open.meter().read();
        bench.report.addPair(feature == QLatin1String("music") ? overlayMusic : overlayConversation,
                             ProcessMeter::cpuPercent(l0, l1), ProcessMeter::cpuPercent(o0, o1));
        locked.send(QStringLiteral("lock off"));
        bench.x.closeWindow(locked.window);
        bench.x.closeWindow(open.window);
        spin(1500);
    }
}

} // namespace

void runMeditationScenario(Bench &bench)
{
    const QString idle = QStringLiteral("a second copy with the meditation panel open, idle");
    bench.report.declare(bufferingCpu, QStringLiteral("%"), idle);
    bench.report.declare(playingCpu, QStringLiteral("%"), idle);
    bench.report.declare(playingSwitches, QStringLiteral("/s"), idle);
    for (int run = 1; run <= bench.options.runs; ++run) {
        note("meditation: run %d of %d", run, bench.options.runs);
        runMeditationOnce(bench);
    }
    bench.service.run([](LocalService &service) {
        service.state().remove(QString::fromLatin1(hushwend::local::Meditation::themedSecondsKey));
    });
}

void runLockScenario(Bench &bench)
{
    const QString open = QStringLiteral("a second copy with the same window open, no lock");
    bench.report.declare(overlayConversation, QStringLiteral("%"), open);
    bench.report.declare(overlayMusic, QStringLiteral("%"), open);
    for (int run = 1; run <= bench.options.runs; ++run) {
        note("lock: run %d of %d", run, bench.options.runs);
        runLockOnce(bench);
    }
}

} // namespace bench
