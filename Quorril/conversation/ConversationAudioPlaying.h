#pragma once

#include "audio/GrowingPcm.h"

#include <QUrl>
#include <QUuid>

#include <functional>

namespace quorril {

// What the conversation store needs of its speech player: in-memory speech of
// the reply being received, stored speech files, and the player's state for
// the message list. The player never reports errors; it publishes its state.
class ConversationAudioPlaying {
public:
    virtual ~ConversationAudioPlaying() = default;

    virtual QUuid messageID() const = 0;
    virtual bool isPlaying() const = 0;
    virtual bool isPaused() const = 0;
    virtual double progress() const = 0;
    virtual double duration() const = 0;

    // The speech is the message's whole speech so far; the player keeps a copy
    // that shares its bytes, so handing it over again as it grows copies nothing.
    virtual void toggleMemory(QUuid messageID, const GrowingPcm &pcmData, bool isFinal) = 0;
    // Extends playback only while this message is the one being played.
    virtual void appendMemory(QUuid messageID, const GrowingPcm &pcmData, bool isFinal) = 0;
    virtual void seekMemory(QUuid messageID, const GrowingPcm &pcmData, bool isFinal, double seconds) = 0;
    virtual void toggleFile(QUuid messageID, const QUrl &url) = 0;
    virtual void seekFile(QUuid messageID, const QUrl &url, double seconds) = 0;
    virtual void pauseIfPlaying() = 0;
    virtual void stop() = 0;

    // Called on the main thread each time any of the published values changes.
    virtual void setChangeHandler(std::function<void()> handler) = 0;
};

} // namespace quorril
