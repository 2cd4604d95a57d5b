/*
 * Sends one copy of the program a flood of incoming media while a second copy gets ordinary
 * traffic, and compares their memory. In the meditation part, the service is set to send a
 * five-hour themed reply with no gap between packets; the flooded copy is expected to cut it off
 * and report how much speech it received. In the music part, each track is repeated until its size
 * is just under AudioDownload::maximumTrackBytes, the pace is raised to floodPace, and both copies
 * play two tracks. The service settings are put back afterwards: the meditation keys are removed,
 * track repeats go back to 1 after each request, and the pace factor is restored at the end. A
 * failure notes a reason and drops only that run.
 */
#include "BenchSession.h"
#include "MeditationChatRoutes.h"
#include "MusicMedia.h"
#include "Scenarios.h"
#include "audio/AudioDownload.h"

#include <QDeadlineTimer>

namespace bench {

namespace {

using hushwend::local::LocalService;
using hushwend::local::MusicMedia;
namespace Meditation = hushwend::local::Meditation;

// Speech that never ends in practice: five hours, sent as fast as the
// service's loop turns. The ordinary session is one of ten minutes at the
// service's usual pace.
constexpr int floodSpeechSeconds = 5 * 3600;
// The ordinary reply is ten minutes long, with an 8 ms gap between packets.
constexpr int ordinarySpeechSeconds = 600;
constexpr int ordinaryPacketGapMs = 8;
// Loopback's pace: far more than the socket takes at once.
constexpr double floodPace = 100000;

// These are report keys; each is declared before values are added under it.
const QString meditationPeak = QStringLiteral("flood: meditation peak RSS (VmHWM) to the cut and 20 s on");
const QString meditationEnd = QStringLiteral("flood: meditation RSS at the end");
const QString meditationKept = QStringLiteral("flood: meditation speech held once the reply was cut");
const QString meditationCut = QStringLiteral("flood: meditation start to the cut");
const QString musicPeak = QStringLiteral("flood: music peak RSS (VmHWM) over two tracks");
const QString musicEnd = QStringLiteral("flood: music RSS at the end");

// If a reset fails, the run still goes on; that copy's VmHWM then covers its whole life, not just
// the measured part.
void resetPeaks(std::initializer_list<Subject *> subjects)
{
    for (Subject *subject : subjects) {
        if (!ProcessMeter::resetPeak(subject->pid()))
            note("flood: the peak of %lld could not be reset; it counts from the start", subject->pid());
    }
}

// Writes both keys in one service call, so a question that arrives afterwards gets a matching
// length and gap.
void setMeditationReply(Bench &bench, int seconds, int packetGapMs)
{
    bench.service.run([&](LocalService &service) {
        service.state().insert(QString::fromLatin1(Meditation::themedSecondsKey), seconds);
        service.state().insert(QString::fromLatin1(Meditation::packetGapKey), packetGapMs);
    });
}

// The next of the subject's meditation reports that starts with `wanted`;
// none once it fails or the time is up.
std::optional<QString> waitForMeditation(Subject &subject, const QString &wanted, int timeoutMs)
{
    // One deadline covers every wait, so lines that do not match still use up the time; the loop
    // ends when waitForLine returns nothing.
    const QDeadlineTimer deadline(timeoutMs);
    while (const auto line = subject.waitForLine(QStringLiteral("meditation "), int(deadline.remainingTime()))) {
        // A prefix match, so for example "received " accepts a line such as "meditation received
        // 900".
        if (line->startsWith(QStringLiteral("meditation ") + wanted))
            return line;
        // A reported failure stops the wait early instead of letting it run until the deadline.
        if (*line == QLatin1String("meditation failed"))
            break;
    }
    return std::nullopt;
}

void runMeditationOnce(Bench &bench)
{
    Subject flood, ordinary;
    // Returns without a note if either copy fails to start or to open its meditation panel.
    if (!bench.startSteered(flood) || !bench.startSteered(ordinary) || !openMeditation(flood)
        || !openMeditation(ordinary))
        return;
    spin(3000);
    // The peaks are reset after the panels have settled, so VmHWM counts from here on.
    resetPeaks({&flood, &ordinary});

    // Each reply takes the service's settings when its question arrives.
    setMeditationReply(bench, ordinarySpeechSeconds, ordinaryPacketGapMs);
    // The ordinary copy asks first and is waited on until it can play, so its reply has already
    // taken the ordinary settings before the flood settings are written.
    ordinary.send(QStringLiteral("meditation start"));
    if (!waitForMeditation(ordinary, QStringLiteral("playable"), 60000)) {
        note("flood: the ordinary meditation never became playable");
        return;
    }
    setMeditationReply(bench, floodSpeechSeconds, 0);
    QElapsedTimer sinceStart;
    sinceStart.start();
    flood.send(QStringLiteral("meditation start"));
    // Waits up to ten minutes for the flooded copy to report how much it received.
    const auto received = waitForMeditation(flood, QStringLiteral("received "), 600000);
    if (!received) {
        note("flood: the endless meditation was never cut (%s)", flood.isRunning() ? "running" : "gone");
        return;
    }
    // Milliseconds converted to seconds for the cut figure.
    const double toCut = double(sinceStart.elapsed()) / 1000;
    // The extra 20 s lets the peak include what happens after the cut, as the figure's name says.
    spin(20000);
    if (!flood.isRunning() || !ordinary.isRunning()) {
        note("flood: a meditating copy ended");
        return;
    }
    const ProcessMeter::Memory f = flood.memory(), o = ordinary.memory();
    bench.report.addPair(meditationPeak, f.peakResidentMiB, o.peakResidentMiB);
    bench.report.addPair(meditationEnd, f.residentMiB, o.residentMiB);
    // The third space-separated field of the received line, divided by 60, is recorded in minutes:
    // "meditation received 900" records 15.
    bench.report.add(meditationKept, BenchReport::Side::program,
                     received->section(u' ', 2).toDouble() / 60);
    bench.report.add(meditationCut, BenchReport::Side::program, toCut);
}

// The subject's last reported music phase, kept as its lines come.
struct MusicPhase {
    // The text after "music " in the last such line; it stays empty until one arrives.
    QString now;
    void follow(Subject &subject)
    {
        // Replaces the subject's onLine handler, and the handler holds this, so the MusicPhase
        // must outlive the subject's lines.
        subject.onLine = [this](const QString &line) {
            if (line.startsWith(QLatin1String("music ")))
                now = line.mid(6);
        };
    }
};

// Sends `command` with every track served `repeats` times over, until the
// subject's request for its track has reached the service. The phase starts
// over, so that what follows is the new track's.
bool requestTrack(Bench &bench, Subject &subject, MusicPhase &phase, const QString &command, int repeats)
{
    // Reads the service's request counter from inside the service's own run.
    const auto requests = [&bench] {
        int count = 0;
        bench.service.run([&count](LocalService &service) { count = MusicMedia::of(service).requestCount(); });
        return count;
    };
    // The repeats are set before the command is sent, so the track served for this request is the
    // enlarged one; they go back to 1 afterwards, so other requests get ordinary tracks.
    bench.service.run([repeats](LocalService &service) { MusicMedia::of(service).setTrackRepeats(repeats); });
    const int before = requests();
    // Cleared so that the wait for playing is not met by the previous track's phase.
    phase.now.clear();
    subject.send(command);
    // Gives the request up to 20 s to reach the service.
    const bool requested = spinUntil([&] { return requests() > before; }, 20000);
    bench.service.run([](LocalService &service) { MusicMedia::of(service).setTrackRepeats(1); });
    if (!requested)
        note("flood: \"%s\" asked for no track", qPrintable(command));
    return requested;
}

// Waits up to 60 s for both copies to report playing.
bool bothPlaying(const MusicPhase &flood, const MusicPhase &ordinary)
{
    const bool playing = spinUntil(
        [&] { return flood.now == QLatin1String("playing") && ordinary.now == QLatin1String("playing"); }, 60000);
    if (!playing)
        note("flood: music is \"%s\" beside \"%s\", not playing", qPrintable(flood.now), qPrintable(ordinary.now));
    return playing;
}

void runMusicOnce(Bench &bench, int repeats)
{
    Subject flood, ordinary;
    if (!bench.startSteered(flood) || !bench.startSteered(ordinary))
        return;
    // Both copies open the music panel; if either fails within 10 s, the run is dropped.
    for (Subject *subject : {&flood, &ordinary}) {
        subject->send(QStringLiteral("open music"));
        if (!subject->waitForLine(QStringLiteral("done open music"), 10000)) {
            note("flood: the music panel did not open");
            return;
        }
    }
    MusicPhase floodPhase, ordinaryPhase;
    floodPhase.follow(flood);
    ordinaryPhase.follow(ordinary);
    spin(3000);
    resetPeaks({&flood, &ordinary});

    // Half of options.seconds, in milliseconds, for each of the two tracks, so together they cover
    // the whole measured span.
    const int half = bench.options.seconds * 500;
    // For each command, the ordinary copy requests an ordinary track first, then the flooded copy
    // requests the enlarged one.
    for (const QString &command : {QStringLiteral("music play"), QStringLiteral("music next")}) {
        if (!requestTrack(bench, ordinary, ordinaryPhase, command, 1)
            || !requestTrack(bench, flood, floodPhase, command, repeats))
            return;
        if (!bothPlaying(floodPhase, ordinaryPhase))
            return;
        spin(half);
    }
    // Both copies must still be playing after the second track's span, or no memory figures are
    // recorded.
    if (floodPhase.now != QLatin1String("playing") || ordinaryPhase.now != QLatin1String("playing")) {
        note("flood: music stopped (\"%s\" beside \"%s\")", qPrintable(floodPhase.now), qPrintable(ordinaryPhase.now));
        return;
    }
    const ProcessMeter::Memory f = flood.memory(), o = ordinary.memory();
    bench.report.addPair(musicPeak, f.peakResidentMiB, o.peakResidentMiB);
    bench.report.addPair(musicEnd, f.residentMiB, o.residentMiB);
}

} // namespace

void runFloodScenario(Bench &bench)
{
    const QString ordinaryMeditation = QStringLiteral("a second copy playing a ten-minute themed session");
    bench.report.declare(meditationPeak, QStringLiteral("MiB"), ordinaryMeditation);
    bench.report.declare(meditationEnd, QStringLiteral("MiB"), ordinaryMeditation);
    // These two figures have no baseline; only the flooded copy produces them.
    bench.report.declare(meditationKept, QStringLiteral("min"), QString());
    bench.report.declare(meditationCut, QStringLiteral("s"), QString());
    for (int run = 1; run <= bench.options.runs; ++run) {
        note("flood: meditation, run %d of %d", run, bench.options.runs);
        runMeditationOnce(bench);
    }
    // Removes the flood settings, so the service no longer carries them.
    bench.service.run([](LocalService &service) {
        service.state().remove(QString::fromLatin1(Meditation::themedSecondsKey));
        service.state().remove(QString::fromLatin1(Meditation::packetGapKey));
    });

    // Tracks that announce just under the program's cap, sent at loopback's pace.
    qint64 trackBytes = 0;
    // The current pace is saved here and restored once the music runs are done.
    double pace = 0;
    bench.service.run([&](LocalService &service) {
        MusicMedia &media = MusicMedia::of(service);
        // Takes the largest body among tracks healing-1 to healing-3.
        for (int track = 1; track <= 3; ++track)
            trackBytes = std::max<qint64>(trackBytes, media.body(QStringLiteral("/media/music/healing-%1.mp3").arg(track)).size());
        pace = media.paceFactor();
        media.setPaceFactor(floodPace);
    });
    // Zero means the service made no tracks; stopping here also keeps the division below from
    // dividing by zero.
    if (trackBytes == 0) {
        note("flood: the service made no music");
        return;
    }
    // Integer division keeps repeats times trackBytes at or below the cap minus one: with a cap of
    // 1000 bytes and 300-byte tracks, 999 / 300 gives 3 repeats, or 900 bytes.
    const int repeats = int((quorril::AudioDownload::maximumTrackBytes - 1) / trackBytes);
    const QString ordinaryMusic = QStringLiteral("a second copy playing ordinary %1 KiB tracks as fast").arg(trackBytes / 1024);
    bench.report.declare(musicPeak, QStringLiteral("MiB"), ordinaryMusic);
    bench.report.declare(musicEnd, QStringLiteral("MiB"), ordinaryMusic);
    for (int run = 1; run <= bench.options.runs; ++run) {
        // The repeated track size is shown in MiB, dividing bytes by 1 << 20.
        note("flood: music, run %d of %d, tracks of %.1f MiB", run, bench.options.runs,
             double(trackBytes * repeats) / (1 << 20));
        runMusicOnce(bench, repeats);
    }
    bench.service.run([pace](LocalService &service) { MusicMedia::of(service).setPaceFactor(pace); });
}

} // namespace bench
