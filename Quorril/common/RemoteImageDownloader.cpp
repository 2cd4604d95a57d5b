/*
 * Fetches image bytes from a local file or an http(s) address and reports each outcome to the
 * caller's completion as a Result. Local files and refused addresses are handled at once. Network
 * requests use a private access manager with manual cookie and credential control, a transfer
 * timeout and a size-bounded body reader. The completion for a network request runs from the
 * reply's finished signal, and only while the caller's context object still exists.
 */
#include "RemoteImageDownloader.h"

#include "foundation/BoundedReplyReader.h"

#include <QFile>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace quorril {

RemoteImageDownloader::RemoteImageDownloader(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
    // This policy refuses a redirect from https down to http.
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_network->setCookieJar(nullptr);
}

RemoteImageDownloader &RemoteImageDownloader::shared()
{
    // Created on the first call and kept for the rest of the process.
    static auto *downloader = new RemoteImageDownloader;
    return *downloader;
}

bool RemoteImageDownloader::isSupported(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (url.isLocalFile())
        return true;
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

QNetworkReply *RemoteImageDownloader::fetch(const QUrl &url, QObject *context, Completion completion)
{
    if (url.isLocalFile()) {
        Result result;
        QFile file(url.toLocalFile());
        if (!file.open(QIODevice::ReadOnly)) {
            result.failure = file.errorString();
        } else if (file.size() > m_byteLimit) {
            result.failure = QStringLiteral("larger than %1 bytes").arg(m_byteLimit);
        } else {
            result.bytes = file.readAll();
            result.ok = true;
        }
        completion(result);
        return nullptr;
    }
    if (!isSupported(url)) {
        Result refused;
        // Only the scheme goes into the message, never the address.
        refused.failure = QStringLiteral("address refused (scheme %1)").arg(url.scheme());
        completion(refused);
        return nullptr;
    }

    QNetworkRequest request(url);
    request.setTransferTimeout(m_timeoutMs);
    // The manual cookie and authentication attributes stop stored cookies and cached credentials
    // from being sent or saved.
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    QNetworkReply *reply = m_network->get(request);
    // Copied, so a later setByteLimit changes neither this request's check nor its message.
    const qint64 limit = m_byteLimit;
    // Bounded while it arrives: a limit checked after Qt buffered the body comes too late.
    auto *body = new BoundedReplyReader(reply, limit);
    QPointer<QObject> guard(context);
    // The reply is the connection's context, so the handler is disconnected once the reply is
    // deleted.
    connect(reply, &QNetworkReply::finished, reply, [reply, body, guard, completion, limit] {
        // Scheduled first, so the reply is freed even when the guard returns early.
        reply->deleteLater();
        if (!guard)
            return;
        body->drain();
        Result result;
        // This is 0 when there is no HTTP status, which fails the 200–299 test; a 304 fails it
        // too.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!body->stopped() && reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299) {
            result.bytes = body->takeBody();
            result.ok = true;
        }
        // For a 404 this gives "HTTP 404, ContentNotFoundError".
        if (!result.ok) {
            // Not the reply's errorString(): it repeats the address with its signed query.
            result.failure = body->overLimit()
                ? QStringLiteral("larger than %1 bytes").arg(limit)
                : QStringLiteral("HTTP %1, %2")
                      .arg(status)
                      .arg(QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error())));
        }
        completion(result);
    });
    // Aborting the reply still emits finished, so the handler runs and reports a failure.
    return reply;
}

} // namespace quorril
