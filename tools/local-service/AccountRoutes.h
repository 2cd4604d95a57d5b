#pragma once

#include "RestTypes.h"

#include <QString>
#include <functional>
#include <optional>

namespace hushwend::local {

class LocalService;

// The account side of the stand-in service. E-mail codes are printed on the
// service's console (logLine) and kept in its state, where tests read them.
namespace Account {

// Device identities of the two canned character instances.
inline constexpr char aldricVennIMEI[] = "860000000000104"; // serial number KXRVO104
inline constexpr char corwinThaleIMEI[] = "860000000000108"; // serial number KXRVO108

// The last code mailed to `email`, if any.
std::optional<QString> lastEmailCode(LocalService &service, const QString &email);
// The e-mail address signed in with the request's "userToken", if that token is valid.
std::optional<QString> authorizedEmail(LocalService &service, const RestRequest &request);
// The envelope of a request whose token is missing or no longer valid.
RestReply sessionInvalid();
// The reply of `reply` when the request's token is valid, else sessionInvalid().
RestReply withToken(LocalService &service, const RestRequest &request, const std::function<RestReply()> &reply);

} // namespace Account
} // namespace hushwend::local
