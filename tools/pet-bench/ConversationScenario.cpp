/*
 * Measures how long the program takes to open its conversation window, compared with a bare window
 * listing the same number of rows, first with an empty chat history and then with one. Before each
 * case, setHistory rewrites the local service's chat history, so each new pair of copies starts
 * from the history that case needs. runConversationScenario signs in, warm-starts both copies,
 * then runs measureOpens on the program and then on the baseline. measureOpens records the first
 * open, the memory it added, idle CPU when history is shown, and the later reopens. Any failure
 * notes a reason and ends the whole scenario, so no later runs are made.
 */
#include "AccountRoutes.h"
#include "BenchSession.h"
#include "ContentRoutes.h"
#include "Scenarios.h"

#include <QDateTime>

namespace bench {

namespace {

using hushwend::local::LocalService;

// Thirty question-and-answer pairs are stored when history is wanted, though only some of them are
// shown at once.
constexpr int historyExchanges = 30;
// Reopens measured after the first open, each into a window that was just closed.
constexpr int laterOpens = 3;

// These strings are report keys: runConversationScenario declares each one with its unit before
// any value is added under it.
const QString firstEmpty = QStringLiteral("conversation first open, empty: second click to first paint");
const QString firstHistory = QStringLiteral("conversation first open, with history: second click to first paint");
const QString later = QStringLiteral("conversation later open: second click to first paint");
const QString added = QStringLiteral("conversation memory added by the first open (RSS)");
const QString addedAnonymous = QStringLiteral("conversation memory added by the first open (anonymous)");
const QString idle = QStringLiteral("conversation window open with history, idle, CPU");

// Clears the history in both cases, so an empty case that follows a case with history really
// starts with nothing stored.
void setHistory(Bench &bench, bool withHistory)
{
    bench.service.run([withHistory](LocalService &service) {
        namespace Content = hushwend::local::Content;
        Content::clearChatHistory(service);
        if (!withHistory)
            return;
        // The stamps start two days back and step 600 s per exchange: exchange 1 is 10 min after
        // start and exchange 30 is 300 min after, so every stamp is in order and in the past.
        const QDateTime start = QDateTime::currentDateTime().addDays(-2);
        for (int i = 1; i <= historyExchanges; ++i) {
            Content::appendChatHistory(
                service, QString::fromLatin1(hushwend::local::Account::corwinThaleIMEI),
                QStringLiteral("Question number %1: how do I keep calm when the day runs away?").arg(i),
                QStringLiteral("Answer %1. Breathe out slowly, let the shoulders drop, and take the next small step "
                               "only; the rest of the day can wait for its turn.")
                    .arg(i),
                start.addSecs(600 * i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        }
    });
}

// The first open, its memory, an idle while open, and later opens, of one
// subject; its window is closed at the end, so that the other subject's
// window opens where nothing is drawn yet.
bool measureOpens(Bench &bench, Subject &subject, BenchReport::Side side, bool withHistory)
{
    // Read before the double click, so the differences below count only what the first open and
    // its settling added; they can come out negative if the process gave memory back.
    const ProcessMeter::Memory before = subject.memory();
    xcb_window_t window = XCB_NONE;
    const double first = bench.openConversationByDoubleClick(subject, &window);
    // A negative time means the window never opened; the caller then ends the scenario.
    if (first < 0)
        return false;
    bench.report.add(withHistory ? firstHistory : firstEmpty, side, first);
    spin(3000); // the history arrives and the window settles
    const ProcessMeter::Memory after = subject.memory();
    bench.report.add(added, side, after.residentMiB - before.residentMiB);
    bench.report.add(addedAnonymous, side, after.anonymousMiB - before.anonymousMiB);
    // Idle CPU is only measured in the case with history, over 10 s between two meter readings.
    if (withHistory) {
        const ProcessMeter::Reading start = subject.meter().read();
        spin(10000);
        bench.report.add(idle, side, ProcessMeter::cpuPercent(start, subject.meter().read()));
    }
    // Each reopen closes the current window, waits, and stores the new window in the same
    // variable, so the window closed after the loop is always the last one opened.
    for (int open = 0; open < laterOpens; ++open) {
        bench.x.closeWindow(window);
        spin(1500);
        const double milliseconds = bench.openConversationByDoubleClick(subject, &window);
        if (milliseconds < 0)
            return false;
        bench.report.add(later, side, milliseconds);
        spin(1500);
    }
    bench.x.closeWindow(window);
    spin(1500);
    return true;
}

} // namespace

void runConversationScenario(Bench &bench)
{
    // The same baseline description is attached to every figure of this scenario.
    const QString bare = QStringLiteral("bare window opening a plain window with a list of the same rows");
    for (const QString &figure : {firstEmpty, firstHistory, later})
        bench.report.declare(figure, QStringLiteral("ms"), bare);
    bench.report.declare(added, QStringLiteral("MiB"), bare);
    bench.report.declare(addedAnonymous, QStringLiteral("MiB"), bare);
    bench.report.declare(idle, QStringLiteral("%"), bare);

    // Each run measures the empty case first and then the case with history.
    for (int run = 1; run <= bench.options.runs; ++run) {
        for (const bool withHistory : {false, true}) {
            note("conversation: run %d of %d, %s", run, bench.options.runs, withHistory ? "with history" : "empty");
            setHistory(bench, withHistory);
            bench.x.movePointer(parkedPointer);
            // Fresh copies for each case, so the first open is really the first in that process.
            Subject program, baseline;
            if (!bench.signIn(program)) {
                note("conversation: the sign-in failed");
                return;
            }
            // The greeting, and each shown exchange as a question and an answer.
            const int rows = 1 + (withHistory ? 2 * 10 : 0);
            // The greeting row plus two rows for each of the ten shown exchanges gives the
            // baseline 21 rows with history and 1 without. Because of the &&, the baseline starts
            // only if the program reached its first paint.
            const bool started =
                bench.warmStartAndWaitForPaint(program, bench.options.program, {}, petWindowSize, figureProbe) >= 0
                && bench.warmStartAndWaitForPaint(baseline, bench.options.bare,
                                                  {QStringLiteral("--rows"), QString::number(rows)}, petWindowSize,
                                                  figureProbe) >= 0;
            if (!started) {
                note("conversation: a pet window did not appear");
                return;
            }
            spin(3000); // start-up work after the first frame
            // The program is measured before the baseline; if the program fails, the baseline is
            // not measured at all.
            if (!measureOpens(bench, program, BenchReport::Side::program, withHistory)
                || !measureOpens(bench, baseline, BenchReport::Side::baseline, withHistory)) {
                note("conversation: a window did not open");
                return;
            }
        }
    }
}

} // namespace bench
