#pragma once

#include "ZavuriConversationImageInfo.h"
#include "ZavuriConversationImageKind.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace quorril {

// The latest generated image of a kind for one device.
class ZavuriConversationImageProviding {
public:
    virtual ~ZavuriConversationImageProviding() = default;
    // Throws AppAPIError.
    virtual QCoro::Task<ZavuriConversationImageInfo> fetchZavuriConversationImage(ZavuriConversationImageKind kind,
                                                                                  QString deviceIMEI) = 0;
};

} // namespace quorril
