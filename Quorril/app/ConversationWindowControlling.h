#pragma once

#include <QRectF>
#include <QString>
#include <optional>

namespace quorril {

class ConversationWindowControlling {
public:
    virtual ~ConversationWindowControlling() = default;
    virtual void showConversation(const std::optional<QRectF> &anchor) = 0;
    // Shows the conversation, then sends `text` as a typed question once no reply is in progress.
    virtual void showConversation(const QString &sending, const std::optional<QRectF> &anchor) = 0;
    virtual void hideAll() = 0;
    // The store's clearForSignOut().
    virtual void clearForSignOut() = 0;
    // Stops the store's speech player.
    virtual void stopSpeech() = 0;
    virtual void prepareForApplicationTermination() = 0;
    // Readies the window for its first show while the program is idle.
    virtual void prepareWhileIdle() {}
};

} // namespace quorril
