/*
 * Decides whether a theme name contains the search text. Both strings are folded: accents are
 * dropped, wide and narrow forms are mapped to their plain forms, case is folded and the result is
 * recomposed. Both are then split into grapheme clusters and searched with Knuth–Morris–Pratt,
 * comparing whole clusters. Folding must come before splitting, so that clusters compare as folded
 * strings.
 */
#include "MeditationThemeMatcher.h"

#include <QTextBoundaryFinder>

namespace quorril {

QString MeditationThemeMatcher::folded(const QString &text)
{
    // Decomposed first, so accents stand apart from their letters and can go.
    const QList<uint> decomposed = text.normalized(QString::NormalizationForm_D).toUcs4();
    QString result;
    result.reserve(text.size());
    for (const uint codePoint : decomposed) {
        // After decomposition an accented "é" is "e" plus a combining mark, and dropping the mark
        // leaves "e".
        if (QChar::category(codePoint) == QChar::Mark_NonSpacing)
            continue;
        const QChar::Decomposition tag = QChar::decompositionTag(codePoint);
        // Wide and narrow compatibility forms are replaced by their decomposition, so a fullwidth
        // letter matches its ordinary form.
        if (tag == QChar::Wide || tag == QChar::Narrow)
            result += QChar::decomposition(codePoint);
        else
            result += QString::fromUcs4(reinterpret_cast<const char32_t *>(&codePoint), 1);
    }
    // Case folding comes after stripping, and NFC puts what remains into one composed form for
    // comparison.
    return result.toCaseFolded().normalized(QString::NormalizationForm_C);
}

QStringList MeditationThemeMatcher::characters(const QString &text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // Each boundary after the start closes one cluster, and toNextBoundary returns -1 once the
    // text ends.
    while (finder.toNextBoundary() >= 0) {
        const qsizetype end = finder.position();
        result.append(text.mid(start, end - start));
        start = end;
    }
    return result;
}

QList<int> MeditationThemeMatcher::makePrefixTable(const QStringList &pattern)
{
    const qsizetype m = pattern.size();
    QList<int> table(m, 0);
    int k = 0;
    for (qsizetype j = 1; j < m; ++j) {
        // On a mismatch, fall back to the next shorter border. For pattern a,b,a,b the table is
        // 0,0,1,2.
        while (k > 0 && pattern[j] != pattern[k])
            k = table[k - 1];
        if (pattern[j] == pattern[k]) {
            ++k;
            table[j] = k;
        }
    }
    return table;
}

bool MeditationThemeMatcher::matches(const QString &name, const QString &query)
{
    // Trimming comes after folding, so a query of only white space matches every name.
    const QString trimmedQuery = folded(query).trimmed();
    if (trimmedQuery.isEmpty())
        return true;
    const QStringList text = characters(folded(name));
    const QStringList pattern = characters(trimmedQuery);
    const qsizetype m = pattern.size();
    // A name with fewer clusters than the query can't contain it.
    if (text.size() < m)
        return false;
    const QList<int> table = makePrefixTable(pattern);
    int k = 0;
    for (const QString &c : text) {
        // A mismatch reuses the matched border instead of rescanning the text, so each cluster of
        // the name is read once.
        while (k > 0 && c != pattern[k])
            k = table[k - 1];
        if (c == pattern[k] && ++k == m)
            return true;
    }
    return false;
}

} // namespace quorril
