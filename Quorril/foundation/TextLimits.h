#pragma once

#include <QString>

namespace quorril::TextLimits {

// `text` cut to at most `maximum` UTF-16 units, never inside a surrogate pair.
// Text from the service or from stored files goes through it before a view
// lays it out: one enormous line would freeze the window.
QString cut(const QString &text, qsizetype maximum);

// `text` without explicit directional embeddings, overrides and isolates
// (U+202A-U+202E, U+2066-U+2069), so that it cannot reverse or reorder what
// is shown after it.
QString withoutDirectionalFormatting(QString text);

} // namespace quorril::TextLimits
