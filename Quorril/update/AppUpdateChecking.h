#pragma once

#include "AppUpdateError.h"
#include "AppUpdateInfo.h"

#include <QCoro/QCoroTask>
#include <variant>

namespace quorril {

// The release the service offers (noUpdate when none), or why the check failed.
using AppUpdateCheckResult = std::variant<AppUpdateInfo, AppUpdateError>;

// Asks the version service whether a newer release exists.
class AppUpdateChecking {
public:
    virtual ~AppUpdateChecking() = default;
    virtual QCoro::Task<AppUpdateCheckResult> check(QString currentVersion) = 0;
};

} // namespace quorril
