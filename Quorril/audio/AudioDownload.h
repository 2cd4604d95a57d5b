#pragma once

#include <QNetworkRequest>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QObject;

namespace quorril {

// What the two downloaders of remote audio share: a network manager that
// keeps no cookies, cache or credentials, the request, and the response check.
namespace AudioDownload {

// Everything is held in memory; nothing longer is downloaded (about three
// hours of 24 kHz speech, far beyond any track).
constexpr qint64 maximumBytes = qint64(512) << 20;
// A download that makes no progress for this long fails.
constexpr int transferTimeoutMs = 60000;

// Only http and https addresses are fetched.
bool isPlayableAddress(const QUrl &url);
QNetworkAccessManager *makeNetworkManager(QObject *parent);
// Reloads past any cache, "Cache-Control: no-store", "Accept-Encoding: identity",
// no cookies, 60 s without progress.
QNetworkRequest makeRequest(const QUrl &url);
// True while the reply is only a redirect on the way to the answer.
bool isRedirect(QNetworkReply *reply);
// The announced length of an acceptable response (HTTP, status 200-299, a
// length of at least 1), or none.
std::optional<qint64> acceptedLength(QNetworkReply *reply);

} // namespace AudioDownload
} // namespace quorril
