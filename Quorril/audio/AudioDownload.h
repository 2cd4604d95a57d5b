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

// Nothing longer is downloaded. An MP3 track: over two hours at 128 kbit/s.
constexpr qint64 maximumTrackBytes = qint64(128) << 20;
// A recitation of 24 kHz speech: about three hours.
constexpr qint64 maximumRecitationBytes = qint64(512) << 20;
// A download that makes no progress for this long while its reader waits fails.
constexpr int transferTimeoutMs = 60000;

// Only http and https addresses are fetched.
bool isPlayableAddress(const QUrl &url);
QNetworkAccessManager *makeNetworkManager(QObject *parent);
// Reloads past any cache, "Cache-Control: no-store", "Accept-Encoding: identity",
// no cookies. The time-out is the reader's (AudioTransfer): a reader that
// holds the download back is no stall.
QNetworkRequest makeRequest(const QUrl &url);
// True while the reply is only a redirect on the way to the answer.
bool isRedirect(QNetworkReply *reply);
// The announced length of an acceptable response (HTTP, status 200-299, a
// length of at least 1), or none.
std::optional<qint64> acceptedLength(QNetworkReply *reply);

} // namespace AudioDownload
} // namespace quorril
