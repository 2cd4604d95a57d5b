#pragma once

#include "ContentRecords.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

namespace quorril {

// Pages of the chat history of one device, listed as of `snapshotDate`.
class ConversationHistoryProviding {
public:
    virtual ~ConversationHistoryProviding() = default;
    // Throws AppAPIError.
    virtual QCoro::Task<ChatHistoryPage> fetchChatHistoryPage(QString deviceIMEI, QDateTime snapshotDate,
                                                              qint64 page) = 0;
};

} // namespace quorril
