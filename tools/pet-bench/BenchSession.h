#pragma once

#include "BenchReport.h"
#include "LocalService.h"
#include "ProcessMeter.h"
#include "XProcessProbe.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>

namespace bench {

// Turns the driver's event loop for `milliseconds`, polling the meters.
void spin(int milliseconds);
// Turns it until `done` holds, at most `timeoutMs`; returns done().
bool spinUntil(const std::function<bool()> &done, int timeoutMs);
// A line on the driver's error output.
void note(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The local service on a thread of its own. A real service answers whatever
// the client's machine does meanwhile; served from the bench's own loop, the
// programs' requests would wait for the bench's polls of the X server.
class ServiceThread {
public:
    ~ServiceThread();
    bool start();
    // Reads only what start() fixed.
    const hushwend::local::LocalService &service() const { return *m_service; }
    // Runs `work` on the service's thread and waits for it.
    void run(const std::function<void(hushwend::local::LocalService &)> &work);

private:
    QThread m_thread;
    QObject m_anchor;
    std::unique_ptr<hushwend::local::LocalService> m_service;
};

// One measured process in a private home, with a runtime folder in memory as
// a desktop session has (/run/user/<uid>), where the lock a running copy is
// found by costs no write to disk. A steered subject's output lines are kept
// and handed to onLine as they come.
class Subject : public QObject {
    Q_OBJECT
public:
    Subject();
    ~Subject() override;

    QString home() const { return m_home.path(); }
    QProcessEnvironment environment(const hushwend::local::LocalService &service) const;
    bool start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment);
    // SIGTERM, then SIGKILL after ten seconds.
    void stop();
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    ProcessMeter &meter() { return *m_meter; }
    ProcessMeter::Memory memory() const { return ProcessMeter::memoryOf(pid()); }

    void send(const QString &command);
    // The first line not yet taken that starts with `prefix`, waiting at most `timeoutMs`.
    std::optional<QString> waitForLine(const QString &prefix, int timeoutMs);

    // A steered subject's frames so far, window by window, with when they were counted.
    struct Frames {
        QHash<QString, quint64> byWindow;
        QElapsedTimer at;
    };
    Frames frames();

    std::function<void(const QString &line)> onLine;
    xcb_window_t window = XCB_NONE;

private:
    void readOutput();

    QProcess m_process;
    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    std::unique_ptr<ProcessMeter> m_meter;
    QByteArray m_partial;
    QStringList m_lines;
};

// Adds, for every window of `program` that drew between the two counts,
// its frames a second beside those of the window of the same title in `baseline`.
void addFrameRates(BenchReport &report, const QString &what, const Subject::Frames &program0,
                   const Subject::Frames &program1, const Subject::Frames &baseline0,
                   const Subject::Frames &baseline1, const QString &baselineName);

// Opens a steered subject's meditation panel and waits for its themes.
bool openMeditation(Subject &subject);

struct Options {
    int runs = 3;
    int seconds = 60;
    int motionSeconds = 10;
    bool asleep = true;
    int exchanges = 50;
    int musicSeconds = 180;
    int cycles = 10;
    int installMiB = 127;
    QString program, bare, steered, chat;
};

// What every scenario shares: the options, the X server, the service, the report.
struct Bench {
    Options options;
    XProcessProbe x;
    ServiceThread service;
    BenchReport report;

    // Signs `subject`'s home in to the service as the program would keep it,
    // so that the subject starts signed in. Returns whether it worked.
    bool signIn(Subject &subject);
    // Starts a subject and waits until its window of `size` has drawn in
    // `probe`; milliseconds from exec to that paint, or -1.
    double startAndWaitForPaint(Subject &subject, const QString &program, const QStringList &arguments, QSize size,
                                QRect probe);
    // As above, after an unmeasured start of the same program that leaves in
    // the page cache all that a start reads and the processors awake.
    double warmStartAndWaitForPaint(Subject &subject, const QString &program, const QStringList &arguments,
                                    QSize size, QRect probe);
    // Starts the steered program signed in, and waits for its pet's first
    // paint and for the work that follows it.
    bool startSteered(Subject &subject);
    // Sends a steered subject (or the bare window) `command` and waits for
    // the window it opens (of `size`, any when empty) to draw; milliseconds
    // to that paint, or -1.
    double openWindow(Subject &subject, const QString &command, QSize size, xcb_window_t *window);
    // Double-clicks the subject's figure and waits for the conversation
    // window (or the bare list window) to draw; milliseconds from the second
    // press to that paint, or -1.
    double openConversationByDoubleClick(Subject &subject, xcb_window_t *window);
    // Waits for a new window of `subject` (any size when `size` is empty) to
    // map and draw in `probe` (a box in its middle when null); milliseconds
    // from `since` to that paint, or -1.
    double waitForPaint(Subject &subject, QSize size, QRect probe, const QElapsedTimer &since, int timeoutMs,
                        xcb_window_t *window = nullptr);
};

// Where the figure stands in the pet's window and in the bare window alike.
inline constexpr QSize petWindowSize(505, 836);
inline constexpr QPoint figureCentre(252, 700);
inline constexpr QPoint parkedPointer(5, 5);
// Where a first paint is looked for: a box on the figure. Reading the whole
// window (1.6 MB) at every poll would keep the X server from the subject's
// own requests.
inline constexpr QRect figureProbe(220, 668, 64, 64);
// The conversation window and the bare list window, and a box in their list
// away from the pet's window.
inline constexpr QSize conversationWindowSize(680, 720);
inline constexpr QRect listProbe(40, 300, 64, 64);

} // namespace bench
