#pragma once

#include <QHash>
#include <QtGlobal>
#include <ctime>

// What a process costs, read from outside it. Processor time comes from the
// kernel's clock of the whole process, which keeps the time of threads that
// have ended. Context switches are only kept per thread, so every thread's
// last-seen count is remembered: a thread that ends between two readings
// still counts with what it had when last polled. The driver's wait loop
// polls every live meter about ten times a second (pollAll()).
class ProcessMeter {
public:
    struct Reading {
        quint64 cpuNanoseconds = 0;
        quint64 switches = 0;
        qint64 monotonicNanoseconds = 0;
    };
    struct Memory {
        double residentMiB = 0;
        double anonymousMiB = 0;
        // The most resident at once since the start or since resetPeak() (VmHWM).
        double peakResidentMiB = 0;
    };

    explicit ProcessMeter(qint64 pid);
    ~ProcessMeter();
    ProcessMeter(const ProcessMeter &) = delete;
    ProcessMeter &operator=(const ProcessMeter &) = delete;

    qint64 pid() const { return m_pid; }
    Reading read();
    Memory memory() const;
    static Memory memoryOf(qint64 pid);
    // Starts the peak over from the resident memory now; false when the
    // kernel refused.
    static bool resetPeak(qint64 pid);

    // Percent of one core and switches per second between two readings.
    static double cpuPercent(const Reading &from, const Reading &to);
    static double switchesPerSecond(const Reading &from, const Reading &to);
    static double cpuMilliseconds(const Reading &from, const Reading &to);

    void poll();
    static void pollAll();

private:
    qint64 m_pid;
    clockid_t m_clock{};
    bool m_hasClock = false;
    quint64 m_lastCpu = 0;
    QHash<QString, quint64> m_switchesByThread;
};
