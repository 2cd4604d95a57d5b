/*
 * Reads the running version and compares version strings. compare cuts each string at its first
 * dash, compares the dotted numbers from components with missing places counted as 0, and only on
 * a tie compares the pre-release tags from preRelease. Tags are compared dot by dot, with digit
 * runs ordered as numbers, and a release ranks above any of its pre-releases.
 */
#include "AppVersion.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace quorril::AppVersion {

QString current()
{
    // main() sets the application version to the project version; tests may set another.
    const QString version = QCoreApplication::applicationVersion();
    // An empty application version falls back to the compiled-in string, and that to 1.0.0.
    if (!version.isEmpty())
        return version;
    const QString built = QStringLiteral(HUSHWEND_VERSION);
    return built.isEmpty() ? QStringLiteral("1.0.0") : built;
}

QList<qint64> components(const QString &version)
{
    QList<qint64> result;
    // Empty pieces are dropped: "1..2" gives [1, 2].
    for (const QString &piece : version.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        qsizetype end = 0;
        // QChar::isNumber also accepts non-ASCII numeric characters, so the run is checked for 0
        // to 9 below.
        while (end < piece.size() && piece.at(end).isNumber())
            ++end;
        const QStringView run = QStringView(piece).left(end);
        bool allAscii = !run.isEmpty();
        for (QChar c : run)
            allAscii = allAscii && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        bool ok = false;
        // An empty run, a run with any non-ASCII digit, or one that overflows qint64 reads as 0:
        // "10rc" gives 10, "beta" gives 0.
        const qint64 value = allAscii ? run.toLongLong(&ok) : 0;
        result.append(ok ? value : 0);
    }
    return result;
}

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Texts with their runs of digits compared as numbers: rc2 before rc10.
int compareNaturally(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isAsciiDigit(a[i]) && isAsciiDigit(b[j])) {
            const qsizetype startA = i;
            const qsizetype startB = j;
            while (i < a.size() && isAsciiDigit(a[i]))
                ++i;
            while (j < b.size() && isAsciiDigit(b[j]))
                ++j;
            QStringView runA = a.mid(startA, i - startA);
            QStringView runB = b.mid(startB, j - startB);
            // Leading zeros are stripped down to one digit, so "007" and "7" tie. A longer run is
            // the larger number: in "rc2" against "rc10", 2 is shorter than 10, giving -1.
            while (runA.size() > 1 && runA.front() == QLatin1Char('0'))
                runA = runA.mid(1);
            while (runB.size() > 1 && runB.front() == QLatin1Char('0'))
                runB = runB.mid(1);
            if (runA.size() != runB.size())
                return runA.size() < runB.size() ? -1 : 1;
            if (const int order = runA.compare(runB))
                return order < 0 ? -1 : 1;
            // Equal runs are passed: i and j already point just after them.
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // When one text is a prefix of the other, the longer one is greater.
    return i < a.size() ? 1 : (j < b.size() ? -1 : 0);
}

// Pre-release tags, dot by dot: numbers as numbers and below words, a longer tag after its own start.
int comparePreReleases(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() == b.isEmpty() ? 0 : (a.isEmpty() ? 1 : -1);
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::min(left.size(), right.size()); ++i) {
        // Numeric identifiers rank below words: "1" against "alpha" gives -1.
        const bool leftNumber = !left[i].isEmpty() && std::all_of(left[i].begin(), left[i].end(), isAsciiDigit);
        const bool rightNumber = !right[i].isEmpty() && std::all_of(right[i].begin(), right[i].end(), isAsciiDigit);
        if (leftNumber != rightNumber)
            return leftNumber ? -1 : 1;
        if (const int order = compareNaturally(left[i], right[i]))
            return order;
    }
    // When all shared identifiers are equal, fewer identifiers is older: "rc.1" comes before
    // "rc.1.1".
    return left.size() == right.size() ? 0 : (left.size() < right.size() ? -1 : 1);
}

} // namespace

QString preRelease(const QString &version)
{
    const qsizetype dash = version.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return {};
    // Everything after the first dash, up to a plus: "2.0.0-rc.1+b5" gives "rc.1".
    QString tag = version.mid(dash + 1);
    const qsizetype build = tag.indexOf(QLatin1Char('+'));
    if (build >= 0)
        tag.truncate(build);
    return tag;
}

int compare(const QString &a, const QString &b)
{
    // The numbers before a pre-release tag: "2.0-rc.1" is 2.0, not 2.0.1.
    const auto core = [](const QString &version) {
        const qsizetype dash = version.indexOf(QLatin1Char('-'));
        return dash < 0 ? version : version.left(dash);
    };
    const QList<qint64> left = components(core(a));
    const QList<qint64> right = components(core(b));
    // The longer list sets the count and value() supplies 0 past the end, so "1.2" equals "1.2.0".
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qint64 l = left.value(i, 0);
        const qint64 r = right.value(i, 0);
        if (l != r)
            return l < r ? -1 : 1;
    }
    // A release candidate comes before its release, so that its users are offered the release.
    return comparePreReleases(preRelease(a), preRelease(b));
}

} // namespace quorril::AppVersion
