#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QUrl>

// Defines a subsystem's log category in its <Subsystem>Log.h. Inline, so a
// subsystem made of several libraries still has exactly one category.
#define HUSHWEND_LOGGING_CATEGORY(function, categoryName)                                                             \
    inline const QLoggingCategory &function()                                                                        \
    {                                                                                                                \
        static const QLoggingCategory category(categoryName);                                                        \
        return category;                                                                                             \
    }

namespace quorril {

HUSHWEND_LOGGING_CATEGORY(lcFoundation, "hushwend.foundation")

// What a log line may show of an address: never its query (signed addresses
// carry their signature there, REST calls an address or a code), user name
// or fragment; of an address that is not a location (data:…), only the scheme.
inline QString loggableAddress(const QUrl &url)
{
    if (url.host().isEmpty() && !url.isLocalFile())
        return url.scheme() + QStringLiteral(":…");
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
}

} // namespace quorril
