#pragma once

#include "DroppedOutputGrace.h"
#include "MeditationAudioPlaying.h"
#include "PcmFilePlayer.h"
#include "platform/audio/PcmOutput.h"

#include <QObject>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>

namespace quorril {

class Clock;
class ClockTimer;


// Plays one message's speech at a time: 24 kHz PCM from memory while it is
// still arriving, or a stored WAV file. Main thread only; reports no errors,
// callers observe the published values.
class ConversationAudioPlayer final : public QObject, public MeditationAudioPlaying {
    Q_OBJECT
    Q_PROPERTY(QUuid messageID READ messageID NOTIFY stateChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY stateChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY stateChanged)
    Q_PROPERTY(double progress READ progress NOTIFY stateChanged)
    Q_PROPERTY(double duration READ duration NOTIFY stateChanged)
public:
    static constexpr double bytesPerSecond = 48000;
    // Speech handed to the output ahead of what has been heard; the rest stays
    // in the caller's buffer, so a long reply is not held twice.
    static constexpr qint64 scheduleAheadBytes = 10 * 48000;

    // Without an output the player plays through the default audio device.
    explicit ConversationAudioPlayer(std::unique_ptr<PcmOutput> output = {}, Clock *clock = nullptr,
                                     QObject *parent = nullptr);
    ~ConversationAudioPlayer() override;

    // Null when no message is loaded.
    QUuid messageID() const { return m_messageID; }
    bool isPlaying() const override { return m_isPlaying; }
    bool isPaused() const override { return m_isPaused; }
    double progress() const override { return m_progress; }
    double duration() const override { return m_duration; }
    QMetaObject::Connection onMeditationStateChanges(QObject *context, std::function<void()> handler) override;

    void toggleMemory(const QUuid &messageID, const GrowingPcm &pcmData, bool isFinal) override;
    void appendMemory(const QUuid &messageID, const GrowingPcm &pcmData, bool isFinal) override;
    void seekMemory(const QUuid &messageID, const GrowingPcm &pcmData, bool isFinal, double seconds);
    void toggleFile(const QUuid &messageID, const QUrl &url);
    void seekFile(const QUuid &messageID, const QUrl &url, double seconds);
    void stop() override;
    void pauseIfPlaying();

Q_SIGNALS:
    // Sent before any published value is assigned.
    void aboutToChange();
    // Sent after every assignment of a published value.
    void stateChanged();

private:
    bool isLoaded(const QUuid &messageID) const;
    // Pauses or resumes `messageID` when it is the loaded message and is
    // playing or paused; false when the caller has to (re)start it.
    bool pauseOrResumeLoaded(const QUuid &messageID);
    void pause();
    void resume();
    void startMemory(const QUuid &messageID, const GrowingPcm &pcm, bool isFinal);
    void loadMore(const GrowingPcm &pcm, bool isFinal);
    // Keeps the output's queue topped up to scheduleAheadBytes from the loaded speech.
    void scheduleAhead();
    void startProgressTimer();
    // Opens the output again after the sound server dropped it; false when it does not open.
    bool reopenDroppedOutput();
    void updateProgress();
    void updateMemoryProgress();
    void finishPlayback();
    bool openFile(const QUrl &url);

    template <typename T>
    void publish(T &field, T value)
    {
        Q_EMIT aboutToChange();
        field = value;
        Q_EMIT stateChanged();
    }

    std::unique_ptr<PcmOutput> m_output;
    std::unique_ptr<PcmFilePlayer> m_filePlayer;
    GrowingPcm m_memory;
    QUuid m_messageID;
    bool m_isPlaying = false;
    bool m_isPaused = false;
    double m_progress = 0;
    double m_duration = 0;
    qint64 m_scheduledByteCount = 0;
    qint64 m_lastObservedSampleTime = 0;
    bool m_isFinalData = false;
    Clock &m_clock;
    ClockTimer *m_progressTimer;
    DroppedOutputGrace m_outputGrace;
};

} // namespace quorril
