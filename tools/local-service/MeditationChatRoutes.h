#pragma once

#include "ChatEndpoint.h"

#include <QString>

#include <optional>

namespace hushwend::local {

class LocalService;

// Spoken meditation guidance on the chat endpoint: a question that asks to
// start meditating gets a long reply of sentences and Opus speech, themed
// when the question names a theme, else on a theme of the service's choice
// named in 〖〗 brackets. Tests change the replies through the state keys.
namespace Meditation {

inline constexpr char packetGapKey[] = "meditation.packetGapMs";     // between speech packets (default 8)
inline constexpr char themedSecondsKey[] = "meditation.themedSeconds"; // themed reply length (default 45)
inline constexpr char randomSecondsKey[] = "meditation.randomSeconds"; // random reply length (default 40)
inline constexpr char shortRepliesKey[] = "meditation.shortReplies";   // this many next replies last 20 s
inline constexpr int shortSeconds = 20;

struct Request {
    std::optional<QString> theme; // none: the service picks one
    bool chinese = false;
};

// Whether a chat question asks for a meditation, and on which theme.
std::optional<Request> parse(const QString &question);
// The reply: sentences, each followed by its speech, padded with quiet to
// exactly `seconds` of audio, then the stop message.
ChatEndpoint::Timeline reply(const Request &request, int seconds, int packetGapMs, int serial = 0);

} // namespace Meditation
} // namespace hushwend::local
