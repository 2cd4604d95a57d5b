/*
 * Turns a failure into a short log label. The store's own errors use their kind name, service and
 * stream errors use the labels their own types give, and anything else is "unknown".
 */
#include "MusicPlayerError.h"

#include "platform/audio/AudioStreamError.h"
#include "service/AppAPIError.h"

namespace quorril {

QString MusicPlayerError::description() const
{
    switch (m_kind) {
    case Kind::noTrack: return QStringLiteral("noTrack");
    case Kind::missingTrackURL: return QStringLiteral("missingTrackURL");
    case Kind::unsupportedType: return QStringLiteral("unsupportedType");
    case Kind::playbackFailed: return QStringLiteral("playbackFailed");
    }
    return {};
}

QString describeMusicFailure(const std::exception &error)
{
    // Tried in this order; the first type the error is an instance of decides the label.
    if (const auto *music = dynamic_cast<const MusicPlayerError *>(&error))
        return music->description();
    if (const auto *api = dynamic_cast<const AppAPIError *>(&error))
        return api->description();
    if (const auto *stream = dynamic_cast<const AudioStreamError *>(&error))
        return stream->kindName();
    return QStringLiteral("unknown");
}

} // namespace quorril
