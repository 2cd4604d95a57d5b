#pragma once

#include "audio/MemoryStreamingAudioResource.h"
#include "platform/audio/StreamingMediaPlayer.h"
#include "service/ContentRecords.h"

#include <QObject>
#include <exception>
#include <memory>

namespace quorril::music_detail {

// One streamed track: its in-memory download and the player reading from it.
// The player goes first, since it hands its request back to the download.
class StreamedTrack final : public QObject {
    Q_OBJECT
public:
    StreamedTrack(const QUrl &address, StreamingMediaPlayer::OutputFactory outputs, QObject *parent = nullptr)
        : QObject(parent),
          resource(std::make_unique<MemoryStreamingAudioResource>(address, MemoryStreamingAudioFormat::mp3())),
          player(std::make_unique<StreamingMediaPlayer>(*resource, std::move(outputs)))
    {
    }
    ~StreamedTrack() override
    {
        player.reset();
        resource.reset();
    }

    std::unique_ptr<MemoryStreamingAudioResource> resource;
    std::unique_ptr<StreamingMediaPlayer> player;
};

// The one running fetch of the sutra catalogue, shared by every caller that
// arrives while it runs. It outlives the store while callers still wait.
class SutraCatalogFetch final : public QObject {
    Q_OBJECT
public:
    bool done = false;
    QList<BuddhaSutraAudio> result;
    std::exception_ptr error;

Q_SIGNALS:
    void finished();
};

} // namespace quorril::music_detail
