#pragma once

#include <QString>

#include <optional>

namespace quorril {

// Picks the meditation's theme out of the reply text of a meditation asked
// for without a theme: the first non-blank text between 〖 and 〗, which may
// arrive split over several chunks. The topic is cut to a line's length and
// loses directional formatting; the text kept while a bracket is open is
// bounded too.
struct MeditationTopicParser {
    static constexpr qsizetype maximumTopicLength = 200;
    static constexpr qsizetype maximumOpenText = 4096;

    std::optional<QString> topic;
    QString buffer;

    // The topic when this chunk completes the first one; none otherwise.
    std::optional<QString> append(const QString &chunk);
};

} // namespace quorril
