#pragma once

#include "service/ZavuriConversationImageInfo.h"
#include "service/ZavuriConversationImageKind.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

namespace quorril {

enum class ConversationAudioState { receiving, ready, complete, failed };

// The speech of a reply.
struct ConversationAudioAttachment {
    ConversationAudioState state = ConversationAudioState::receiving;
    double duration = 0;
    std::optional<QUrl> fileURL;
    bool isTextExpanded = false;

    // A stored file can always be played; speech in memory once 30 s are
    // buffered or all of it has arrived.
    bool isPlayable() const
    {
        return fileURL.has_value() || state == ConversationAudioState::ready
            || state == ConversationAudioState::complete;
    }

    bool operator==(const ConversationAudioAttachment &) const = default;
};

enum class ConversationImageState { generating, ready, failed };

QString rawValue(ConversationImageState state);
std::optional<ConversationImageState> conversationImageState(const QString &rawValue);

// A generated image shown in a row.
struct ConversationImageAttachment {
    ZavuriConversationImageKind kind = ZavuriConversationImageKind::dailyPersonalFortune;
    ConversationImageState state = ConversationImageState::generating;
    std::optional<ZavuriConversationImageInfo> info;

    bool operator==(const ConversationImageAttachment &) const = default;
};

// One row of the conversation. The conversation store is its only writer.
struct ConversationMessage {
    enum class Role { user, zenMaster };
    enum class Source { greeting, history, live };

    QUuid id;
    Role role = Role::user;
    QString text;
    QDateTime createdAt;
    bool isStreaming = false;
    bool showsTimestamp = false;
    Source source = Source::live;
    std::optional<ConversationAudioAttachment> audio;
    std::optional<ConversationImageAttachment> image;
    std::optional<QString> serverItemID;

    bool operator==(const ConversationMessage &) const = default;
};

} // namespace quorril
