#pragma once

#include "AppUpdateError.h"
#include "AppUpdateInfo.h"

#include <QCoro/QCoroTask>

namespace quorril {

// Asks the version service whether a newer release exists.
class AppUpdateChecking {
public:
    virtual ~AppUpdateChecking() = default;
    // The release the service offers (noUpdate when none); throws AppUpdateError when the check fails.
    virtual QCoro::Task<AppUpdateInfo> check(QString currentVersion) = 0;
};

} // namespace quorril
