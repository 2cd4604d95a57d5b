#pragma once

#include "GrowingPcm.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace quorril {

// The PCM of one spoken reply as it accumulates (24 kHz mono 16-bit).
struct TtsPcmStreamSession {
    static constexpr qint64 bytesPerSecond = 48000;
    static constexpr qint64 playableByteCount = 30 * bytesPerSecond;

    QUuid messageID;
    QDateTime createdAt;
    GrowingPcm pcmData;
    std::optional<QString> chatItemID;
    bool isFinished = false;

    // Playable from 30 seconds or once finished, never while empty.
    bool isPlayable() const
    {
        return !pcmData.isEmpty() && (pcmData.size() >= playableByteCount || isFinished);
    }
    void append(QByteArrayView chunk) { pcmData.append(chunk); }
};

} // namespace quorril
