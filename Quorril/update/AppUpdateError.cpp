/*
 * Maps each error kind to three texts: a log description that appends the payload for httpStatus
 * and serverCode, a fixed what() name prefixed with "AppUpdateError.", and the key of the failure
 * text.
 */
#include "AppUpdateError.h"

namespace quorril {

QString AppUpdateError::description() const
{
    switch (kind) {
    // For example, kind httpStatus with payload 503 gives "httpStatus(503)".
    case Kind::httpStatus: return QStringLiteral("httpStatus(%1)").arg(payload);
    case Kind::serverCode: return QStringLiteral("serverCode(%1)").arg(payload);
    case Kind::networkUnavailable: return QStringLiteral("networkUnavailable");
    case Kind::invalidResponse: return QStringLiteral("invalidResponse");
    case Kind::invalidDownload: return QStringLiteral("invalidDownload");
    case Kind::invalidArchive: return QStringLiteral("invalidArchive");
    case Kind::invalidApplication: return QStringLiteral("invalidApplication");
    case Kind::invalidSignature: return QStringLiteral("invalidSignature");
    case Kind::authorizationDenied: return QStringLiteral("authorizationDenied");
    case Kind::installationFailed: return QStringLiteral("installationFailed");
    }
    // Reached only for a value outside the enumerators, such as one cast from an int.
    return {};
}

const char *AppUpdateError::what() const noexcept
{
    switch (kind) {
    case Kind::httpStatus: return "AppUpdateError.httpStatus";
    case Kind::serverCode: return "AppUpdateError.serverCode";
    case Kind::networkUnavailable: return "AppUpdateError.networkUnavailable";
    case Kind::invalidResponse: return "AppUpdateError.invalidResponse";
    case Kind::invalidDownload: return "AppUpdateError.invalidDownload";
    case Kind::invalidArchive: return "AppUpdateError.invalidArchive";
    case Kind::invalidApplication: return "AppUpdateError.invalidApplication";
    case Kind::invalidSignature: return "AppUpdateError.invalidSignature";
    case Kind::authorizationDenied: return "AppUpdateError.authorizationDenied";
    case Kind::installationFailed: return "AppUpdateError.installationFailed";
    }
    return "AppUpdateError";
}

QString AppUpdateError::failureTextKey() const
{
    switch (kind) {
    // A bad status, a bad envelope code and an undecodable reply all report as one failed check;
    // only an unreachable network gets its own key.
    case Kind::httpStatus:
    case Kind::serverCode:
    case Kind::invalidResponse: return QStringLiteral("appUpdateCheckFailed");
    case Kind::networkUnavailable: return QStringLiteral("appUpdateNetworkError");
    case Kind::invalidDownload: return QStringLiteral("appUpdateDownloadFailed");
    case Kind::invalidArchive: return QStringLiteral("appUpdateArchiveFailed");
    // A malformed application and a bad signature share the validation key.
    case Kind::invalidApplication:
    case Kind::invalidSignature: return QStringLiteral("appUpdateValidationFailed");
    case Kind::authorizationDenied: return QStringLiteral("appUpdateAuthorizationFailed");
    case Kind::installationFailed: return QStringLiteral("appUpdateInstallFailed");
    }
    // An out-of-range kind falls back to the install-failure key.
    return QStringLiteral("appUpdateInstallFailed");
}

} // namespace quorril
