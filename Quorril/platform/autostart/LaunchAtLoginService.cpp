#include "LaunchAtLoginService.h"

#include "platform/PlatformLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace quorril {

namespace {
bool fail(QString *error, const QString &reason)
{
    qCWarning(lcPlatform).noquote() << "autostart entry not changed:" << reason;
    if (error)
        *error = reason;
    return false;
}

QString configHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative value.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

QString sanitisedAppId(const QString &appId)
{
    QString id;
    for (const QChar c : appId)
        id += (c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.') ? c : QChar(u'_');
    qsizetype leadingDots = 0;
    while (leadingDots < id.size() && id.at(leadingDots) == u'.')
        ++leadingDots;
    id.remove(0, leadingDots);
    return id.isEmpty() ? QStringLiteral("hushwend") : id;
}
} // namespace

LaunchAtLoginService::LaunchAtLoginService(QString appId, QString executable)
    : m_appId(sanitisedAppId(appId))
    , m_executable(std::move(executable))
{
    if (m_executable.isEmpty() && QCoreApplication::instance())
        m_executable = QCoreApplication::applicationFilePath();
}

QString LaunchAtLoginService::entryPath() const
{
    return configHome() + QStringLiteral("/autostart/") + m_appId + QStringLiteral(".desktop");
}

QString LaunchAtLoginService::execLine(const QString &executable)
{
    // Desktop entry quoting: the whole argument in double quotes with ", `, $
    // and \ escaped by a backslash; the value itself then escapes backslashes
    // again, and a literal % is written %%.
    QString quoted;
    for (const QChar c : executable) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted = QStringLiteral("\"") + quoted + QStringLiteral("\"");
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    quoted.replace(QStringLiteral("%"), QStringLiteral("%%"));
    return quoted;
}

LaunchAtLoginService::Status LaunchAtLoginService::status() const
{
    if (m_executable.isEmpty())
        return Status::notFound;
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return Status::notRegistered;
    bool inEntry = false;
    bool hidden = false;
    bool disabled = false;
    bool ours = false;
    const QString expectedExec = execLine(m_executable);
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Hidden"))
            hidden = value == QLatin1String("true");
        else if (key == QLatin1String("X-GNOME-Autostart-enabled"))
            disabled = value == QLatin1String("false");
        else if (key == QLatin1String("Exec"))
            ours = value == expectedExec;
    }
    return (ours && !hidden && !disabled) ? Status::enabled : Status::notRegistered;
}

bool LaunchAtLoginService::registerApp(QString *error)
{
    if (m_executable.isEmpty() || !QFileInfo(m_executable).isAbsolute())
        return fail(error, QStringLiteral("program path unknown"));
    const QString path = entryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(error, QStringLiteral("cannot create %1").arg(QFileInfo(path).absolutePath()));
    QByteArray content;
    content += "[Desktop Entry]\n";
    content += "Type=Application\n";
    content += "Name=Hushwend\n";
    content += "Exec=" + execLine(m_executable).toUtf8() + "\n";
    content += "Terminal=false\n";
    content += "X-GNOME-Autostart-enabled=true\n";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        return fail(error, file.errorString());
    return true;
}

bool LaunchAtLoginService::unregisterApp(QString *error)
{
    QFile file(entryPath());
    if (!file.exists())
        return true;
    if (!file.remove())
        return fail(error, file.errorString());
    return true;
}

} // namespace quorril
