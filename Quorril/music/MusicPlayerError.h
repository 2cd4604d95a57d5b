#pragma once

#include <QString>
#include <exception>

namespace quorril {

// The music store's own failures.
class MusicPlayerError : public std::exception {
public:
    enum class Kind {
        noTrack,         // the service or the playlist yielded no track
        missingTrackURL, // a streamed track without a usable address
        unsupportedType, // a streamed load was asked for sutra recitation
        playbackFailed,  // the player failed without an error of its own
    };

    explicit MusicPlayerError(Kind kind) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    QString description() const;
    const char *what() const noexcept override { return "music player failed"; }

private:
    Kind m_kind;
};

// A failure as the music log writes it: the error's kind (and HTTP status or
// service code), never an address or a message that could carry one.
QString describeMusicFailure(const std::exception &error);
} // namespace quorril
