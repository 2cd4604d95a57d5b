#include "AppVersion.h"

#include <QCoreApplication>

namespace quorril::AppVersion {

QString current()
{
    // main() sets the application version to the project version; tests may set another.
    const QString version = QCoreApplication::applicationVersion();
    if (!version.isEmpty())
        return version;
    const QString built = QStringLiteral(HUSHWEND_VERSION);
    return built.isEmpty() ? QStringLiteral("1.0.0") : built;
}

QList<qint64> components(const QString &version)
{
    QList<qint64> result;
    for (const QString &piece : version.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        qsizetype end = 0;
        while (end < piece.size() && piece.at(end).isNumber())
            ++end;
        const QStringView run = QStringView(piece).left(end);
        bool allAscii = !run.isEmpty();
        for (QChar c : run)
            allAscii = allAscii && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        bool ok = false;
        const qint64 value = allAscii ? run.toLongLong(&ok) : 0;
        result.append(ok ? value : 0);
    }
    return result;
}

int compare(const QString &a, const QString &b)
{
    const QList<qint64> left = components(a);
    const QList<qint64> right = components(b);
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qint64 l = left.value(i, 0);
        const qint64 r = right.value(i, 0);
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

} // namespace quorril::AppVersion
