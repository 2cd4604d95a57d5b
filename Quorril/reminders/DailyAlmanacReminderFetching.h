#pragma once

#include "service/ZavuriConversationImageInfo.h"
#include "service/ZavuriConversationImageKind.h"
#include "foundation/CancellationToken.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace quorril {

// The content of one reminder occurrence.
struct DailyAlmanacReminderFetchResult {
    QString text; // cleaned, never empty
    std::optional<ZavuriConversationImageInfo> imageInfo;
    QByteArray imageData; // empty when there is no image or its download failed
};

// Obtains reminder content over the chat service, one fetch at a time.
class DailyAlmanacReminderFetching {
public:
    virtual ~DailyAlmanacReminderFetching() = default;
    // Throws TextChatSocketException, or TextChatCancelled once `token` fired.
    // A picture that has not arrived by `imageDeadline` (the occurrence) is
    // left out, so that the text is not held back for it.
    virtual QCoro::Task<DailyAlmanacReminderFetchResult> fetch(QString prompt, ZavuriConversationImageKind imageKind,
                                                               QDateTime imageDeadline, CancellationToken token) = 0;
    // Frees the chat socket of the running fetch and forgets the chat client.
    virtual QCoro::Task<> cancel() = 0;
};

// Whether the chat service is free for a reminder: the conversation and the
// meditation share it and go first.
class ReminderSocketIdleChecking {
public:
    virtual ~ReminderSocketIdleChecking() = default;
    virtual bool isSocketIdle() const = 0;
};

class AppReminderSocketIdleChecker final : public ReminderSocketIdleChecking {
public:
    static AppReminderSocketIdleChecker &shared();
    bool isSocketIdle() const override;
};

} // namespace quorril
