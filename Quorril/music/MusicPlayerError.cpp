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

namespace {
QString describe(const AudioStreamError &error)
{
    switch (error.kind()) {
    case AudioStreamError::Kind::invalidResponse: return QStringLiteral("invalidResponse");
    case AudioStreamError::Kind::audioTooLarge: return QStringLiteral("audioTooLarge");
    case AudioStreamError::Kind::unsupportedAddress: return QStringLiteral("unsupportedAddress");
    case AudioStreamError::Kind::transport: return QStringLiteral("transport");
    case AudioStreamError::Kind::cancelled: return QStringLiteral("cancelled");
    case AudioStreamError::Kind::emptyResponse: return QStringLiteral("emptyResponse");
    case AudioStreamError::Kind::invalidPCMData: return QStringLiteral("invalidPCMData");
    case AudioStreamError::Kind::invalidMediaData: return QStringLiteral("invalidMediaData");
    case AudioStreamError::Kind::outputFailed: return QStringLiteral("outputFailed");
    }
    return QStringLiteral("audioStream");
}
} // namespace

QString describeMusicFailure(const std::exception &error)
{
    if (const auto *music = dynamic_cast<const MusicPlayerError *>(&error))
        return music->description();
    if (const auto *api = dynamic_cast<const AppAPIError *>(&error))
        return api->description();
    if (const auto *stream = dynamic_cast<const AudioStreamError *>(&error))
        return describe(*stream);
    return QStringLiteral("unknown");
}

} // namespace quorril
