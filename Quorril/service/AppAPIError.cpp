/*
 * Turns each REST error kind into what the program shows or logs: messageKey picks the localized
 * message for the user, description gives a log text that carries the numeric value, and what
 * gives a fixed C string for std::exception.
 */
#include "AppAPIError.h"

#include "l10n/L10nKey.h"

namespace quorril {

L10nKey AppAPIError::messageKey() const
{
    switch (m_kind) {
    case Kind::serverCode:
        // Only the four named envelope codes get their own message; any other code, e.g.
        // serverCode(9999), falls to the generic server error.
        switch (m_value) {
        case otpExpiredCode: return L10nKey::authOTPExpired;
        case otpIncorrectCode: return L10nKey::authOTPIncorrect;
        case otpTooFrequentCode: return L10nKey::authOTPTooFrequent;
        case invalidRequestCode: return L10nKey::authInvalidRequest;
        default: return L10nKey::authServerError;
        }
    // These are the same two kinds that isAuthenticationFailure reports, and both read as an
    // expired session.
    case Kind::authenticationRequired:
    case Kind::missingToken:
        return L10nKey::authSessionExpired;
    case Kind::networkUnavailable:
        return L10nKey::authNetworkError;
    case Kind::httpStatus:
    case Kind::invalidResponse:
    case Kind::missingData:
    case Kind::missingDeviceIdentifier:
        return L10nKey::authServerError;
    }
    // Reached only for a value outside the enumerators, since the switch names all eight kinds.
    return L10nKey::authServerError;
}

QString AppAPIError::description() const
{
    switch (m_kind) {
    // Only httpStatus and serverCode print their value, e.g. httpStatus(404).
    case Kind::httpStatus: return QStringLiteral("httpStatus(%1)").arg(m_value);
    case Kind::serverCode: return QStringLiteral("serverCode(%1)").arg(m_value);
    case Kind::authenticationRequired: return QStringLiteral("authenticationRequired");
    case Kind::invalidResponse: return QStringLiteral("invalidResponse");
    case Kind::networkUnavailable: return QStringLiteral("networkUnavailable");
    case Kind::missingData: return QStringLiteral("missingData");
    case Kind::missingToken: return QStringLiteral("missingToken");
    case Kind::missingDeviceIdentifier: return QStringLiteral("missingDeviceIdentifier");
    }
    return {};
}

// Returns string literals, which live for the whole program, so the pointer stays valid after the
// error object is destroyed.
const char *AppAPIError::what() const noexcept
{
    switch (m_kind) {
    case Kind::httpStatus: return "AppAPIError.httpStatus";
    case Kind::serverCode: return "AppAPIError.serverCode";
    case Kind::authenticationRequired: return "AppAPIError.authenticationRequired";
    case Kind::invalidResponse: return "AppAPIError.invalidResponse";
    case Kind::networkUnavailable: return "AppAPIError.networkUnavailable";
    case Kind::missingData: return "AppAPIError.missingData";
    case Kind::missingToken: return "AppAPIError.missingToken";
    case Kind::missingDeviceIdentifier: return "AppAPIError.missingDeviceIdentifier";
    }
    return "AppAPIError";
}

} // namespace quorril
