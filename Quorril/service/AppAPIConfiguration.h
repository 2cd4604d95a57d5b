#pragma once

#include <QUrl>

namespace quorril {

// Where the REST service lives: every request path is appended below
// `baseURL()`, which ends in /app-api without a trailing slash.
namespace AppAPIConfiguration {

// The REST address from ServiceEndpoints (https, or http on loopback only).
QUrl baseURL();

} // namespace AppAPIConfiguration
} // namespace quorril
