/*
 * Adapts the audio subsystem's player to the ConversationAudioPlaying interface. Every query and
 * playback call passes straight through to the owned player. Memory calls pass the growing PCM
 * data and whether it is final, and file calls pass a URL. Only setChangeHandler adds state of its
 * own: one signal connection.
 */
#pragma once

#include "ConversationAudioPlaying.h"
#include "audio/ConversationAudioPlayer.h"

#include <memory>

namespace quorril {

// The conversation's speech player: the audio subsystem's player behind the
// interface the conversation store drives.
class ConversationSpeechPlayer final : public ConversationAudioPlaying {
public:
    // Takes sole ownership of the player. The pointer must not be null, because every method
    // dereferences it without checking.
    explicit ConversationSpeechPlayer(std::unique_ptr<ConversationAudioPlayer> player);
    ~ConversationSpeechPlayer() override;

    // Gives direct access to the owned player for calls outside the interface.
    ConversationAudioPlayer &player() { return *m_player; }

    QUuid messageID() const override { return m_player->messageID(); }
    bool isPlaying() const override { return m_player->isPlaying(); }
    bool isPaused() const override { return m_player->isPaused(); }
    double progress() const override { return m_player->progress(); }
    double duration() const override { return m_player->duration(); }
    void toggleMemory(QUuid messageID, const GrowingPcm &pcmData, bool isFinal) override
    {
        m_player->toggleMemory(messageID, pcmData, isFinal);
    }
    void appendMemory(QUuid messageID, const GrowingPcm &pcmData, bool isFinal) override
    {
        m_player->appendMemory(messageID, pcmData, isFinal);
    }
    void seekMemory(QUuid messageID, const GrowingPcm &pcmData, bool isFinal, double seconds) override
    {
        m_player->seekMemory(messageID, pcmData, isFinal, seconds);
    }
    void toggleFile(QUuid messageID, const QUrl &url) override { m_player->toggleFile(messageID, url); }
    void seekFile(QUuid messageID, const QUrl &url, double seconds) override
    {
        m_player->seekFile(messageID, url, seconds);
    }
    void pauseIfPlaying() override { m_player->pauseIfPlaying(); }
    void stop() override { m_player->stop(); }
    void setChangeHandler(std::function<void()> handler) override;

private:
    std::unique_ptr<ConversationAudioPlayer> m_player;
    // The single live stateChanged connection, if any. It is disconnected on each setChangeHandler
    // call and in the destructor.
    QMetaObject::Connection m_connection;
};

} // namespace quorril
