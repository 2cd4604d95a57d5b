#pragma once

#include <QProcess>
#include <QStringList>
#include <QTest>

namespace hushwend::test {

// Drives the real X pointer for window tests ("mousemove 10 20 click 1").
// Returns false when xdotool is missing or fails.
inline bool xdotool(const QString &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    if (!process.waitForFinished(5000))
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

inline QString xdoPoint(QPointF p)
{
    return QStringLiteral("%1 %2").arg(qRound(p.x())).arg(qRound(p.y()));
}

} // namespace hushwend::test
