/*
 * Reads a process's CPU time, context switches and memory from the kernel: CPU from the process's
 * CPU clock, switches and memory from /proc status files. Every meter registers itself in a shared
 * list from construction to destruction, so pollAll() can refresh the per-thread switch counts of
 * all live meters, at most once every 100 ms. read() polls once more and then sums those counts.
 * The static helpers turn two readings into rates.
 */
#include "ProcessMeter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <algorithm>
#include <time.h>

namespace {

// A function-local static list of meters. The pointers are not owned; each meter adds and removes
// itself.
QList<ProcessMeter *> &liveMeters()
{
    static QList<ProcessMeter *> meters;
    return meters;
}

qint64 monotonicNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Nanoseconds on the same clock for every reading, so differences in wall time never go
    // negative.
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Voluntary and involuntary: each is a time the thread left the processor.
quint64 switchesIn(const QByteArray &status)
{
    // Sums both counters found in one status text. "nonvoluntary" lines do not start with
    // "voluntary", so neither counter is counted twice.
    quint64 total = 0;
    for (const QByteArray &line : status.split('\n'))
        if (line.startsWith("voluntary_ctxt_switches") || line.startsWith("nonvoluntary_ctxt_switches"))
            total += line.mid(line.indexOf(':') + 1).trimmed().toULongLong();
    return total;
}

// Returns the first number on the first line that starts with `key`, or 0 when no line does. For
// example, "VmRSS:   123456 kB" gives 123456.
double kibLine(const QByteArray &status, const char *key)
{
    for (const QByteArray &line : status.split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toDouble();
    return 0;
}

} // namespace

ProcessMeter::ProcessMeter(qint64 pid) : m_pid(pid)
{
    // When no CPU clock can be had, every reading's CPU time stays 0.
    m_hasClock = clock_getcpuclockid(pid_t(pid), &m_clock) == 0;
    liveMeters().append(this);
    // The first poll records the threads present when the meter is made.
    poll();
}

ProcessMeter::~ProcessMeter()
{
    // Removes the meter so that pollAll() never reaches a destroyed one.
    liveMeters().removeOne(this);
}

void ProcessMeter::poll()
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(m_pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task + QStringLiteral("/status")));
        if (file.open(QIODevice::ReadOnly)) {
            // Keyed by thread id. The max keeps a thread's count from going down, and entries for
            // threads that have ended stay with their last count.
            quint64 &seen = m_switchesByThread[task];
            seen = std::max(seen, switchesIn(file.readAll()));
        }
    }
}

void ProcessMeter::pollAll()
{
    static QElapsedTimer sinceLast;
    // Calls within 100 ms of the last full poll do nothing. The timer is shared by every caller.
    if (sinceLast.isValid() && sinceLast.elapsed() < 100)
        return;
    sinceLast.start();
    for (ProcessMeter *meter : std::as_const(liveMeters()))
        meter->poll();
}

ProcessMeter::Reading ProcessMeter::read()
{
    poll();
    Reading reading;
    timespec cpu{};
    // Once the process has gone its clock reads no more; its last value stands.
    if (m_hasClock && clock_gettime(m_clock, &cpu) == 0)
        m_lastCpu = quint64(cpu.tv_sec) * 1'000'000'000 + quint64(cpu.tv_nsec);
    reading.cpuNanoseconds = m_lastCpu;
    // Sums the last-seen count of every thread ever polled.
    for (quint64 switches : std::as_const(m_switchesByThread))
        reading.switches += switches;
    reading.monotonicNanoseconds = monotonicNow();
    return reading;
}

ProcessMeter::Memory ProcessMeter::memory() const
{
    return memoryOf(m_pid);
}

ProcessMeter::Memory ProcessMeter::memoryOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray status = file.readAll();
    // Kernel figures are in KiB; dividing by 1024 gives MiB, so 123456 KiB reads as about 120.6
    // MiB.
    return {kibLine(status, "VmRSS:") / 1024, kibLine(status, "RssAnon:") / 1024, kibLine(status, "VmHWM:") / 1024};
}

bool ProcessMeter::resetPeak(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    // Writing "5" to clear_refs resets the kernel's peak resident size (VmHWM). The result is true
    // only when that one byte was written.
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

double ProcessMeter::cpuPercent(const Reading &from, const Reading &to)
{
    const double seconds = (to.monotonicNanoseconds - from.monotonicNanoseconds) / 1e9;
    // For example, 0.5 s of CPU over 2 s gives 25%. The result is 0 when no time has passed
    // between the readings.
    return seconds > 0 ? 100 * (to.cpuNanoseconds - from.cpuNanoseconds) / 1e9 / seconds : 0;
}

double ProcessMeter::switchesPerSecond(const Reading &from, const Reading &to)
{
    const double seconds = (to.monotonicNanoseconds - from.monotonicNanoseconds) / 1e9;
    return seconds > 0 ? (to.switches - from.switches) / seconds : 0;
}

double ProcessMeter::cpuMilliseconds(const Reading &from, const Reading &to)
{
    // Unlike the rates above, this uses no wall time, so it needs no guard against a zero
    // interval.
    return (to.cpuNanoseconds - from.cpuNanoseconds) / 1e6;
}
