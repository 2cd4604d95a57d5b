#pragma once

#include "GrowingPcm.h"

#include <QMetaObject>
#include <QUuid>

#include <functional>

class QObject;

namespace quorril {

// How the meditation store drives its speech player.
class MeditationAudioPlaying {
public:
    virtual ~MeditationAudioPlaying() = default;

    virtual bool isPlaying() const = 0;
    virtual bool isPaused() const = 0;
    virtual double progress() const = 0;
    virtual double duration() const = 0;
    // Calls `handler` each time the player is about to change any of the four values.
    virtual QMetaObject::Connection onMeditationStateChanges(QObject *context, std::function<void()> handler) = 0;

    // `pcmData` is the whole speech so far; the player shares it instead of copying it.
    virtual void toggleMemory(const QUuid &messageID, const GrowingPcm &pcmData, bool isFinal) = 0;
    virtual void appendMemory(const QUuid &messageID, const GrowingPcm &pcmData, bool isFinal) = 0;
    virtual void stop() = 0;
};

} // namespace quorril
