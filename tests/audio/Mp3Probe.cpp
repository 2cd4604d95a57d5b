/*
 * Test helpers for checking MP3 output with mpg123. haveMpg123 looks for the command on the search
 * path. decodeWithMpg123 writes the bytes to a temporary file, has mpg123 write signed 16-bit mono
 * samples at the given rate to its standard output, and returns them. It returns an empty array if
 * the file cannot be written, the command runs past 30 s, or it exits with an error.
 */
#include "Mp3Probe.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QFile>

namespace hushwend::test {

bool haveMpg123()
{
    return !QStandardPaths::findExecutable("mpg123").isEmpty();
}

QByteArray decodeWithMpg123(const QByteArray &mp3, int rate)
{
    QTemporaryDir dir;
    QFile in(dir.filePath("in.mp3"));
    if (!in.open(QIODevice::WriteOnly))
        return {};
    in.write(mp3);
    in.close();
    QProcess mpg123;
    mpg123.start("mpg123", {"-q", "-m", "-r", QString::number(rate), "-e", "s16", "-s", in.fileName()});
    if (!mpg123.waitForFinished(30000) || mpg123.exitCode() != 0)
        return {};
    return mpg123.readAllStandardOutput();
}

} // namespace hushwend::test
