#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quorril {

// Whether a theme name matches the search text: the trimmed query occurs in
// the name, comparing user-perceived characters with case, accents and
// character width ignored.
class MeditationThemeMatcher {
public:
    MeditationThemeMatcher() = delete;

    static bool matches(const QString &name, const QString &query);

    // Case, diacritic and width folding, then canonical composition.
    static QString folded(const QString &text);
    // The text's user-perceived characters (grapheme clusters).
    static QStringList characters(const QString &text);
    // Entry j: the longest proper prefix of pattern[0...j] that is also its suffix.
    static QList<int> makePrefixTable(const QStringList &pattern);
};

} // namespace quorril
