#pragma once

#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace hushwend::test {

// Whether the sound server that scripts/test starts (a null sink
// "hushwend_null" and a source over its monitor) can be reached.
inline bool soundServerReachable()
{
    if (QStandardPaths::findExecutable("pactl").isEmpty() || QStandardPaths::findExecutable("parec").isEmpty())
        return false;
    QProcess pactl;
    pactl.start("pactl", {"info"});
    return pactl.waitForFinished(5000) && pactl.exitCode() == 0 && !QMediaDevices::defaultAudioOutput().isNull();
}

// Reads the null sink's monitor as 24 kHz mono 16-bit PCM for as long as
// `monitor` runs. Its low latency request also keeps the null sink from
// rendering in two-second blocks, which would hold back what it delivers.
inline bool startMonitorCapture(QProcess &monitor)
{
    monitor.start("parec", {"-d", "hushwend_null.monitor", "--format=s16le", "--rate=24000", "--channels=1", "--raw",
                            "--latency-msec=20"});
    if (!monitor.waitForStarted())
        return false;
    QTest::qWait(300);
    return true;
}

} // namespace hushwend::test
