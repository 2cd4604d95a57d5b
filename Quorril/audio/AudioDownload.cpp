/*
 * Holds the helpers shared by the audio downloaders. The network manager gets a cookie jar that
 * neither offers nor stores cookies, and it has no cache. Each request asks for a fresh, unencoded
 * body and handles cookies and credentials manually. On each reply, isRedirect tells a hop on the
 * way to the answer apart from the answer itself. acceptedLength then lets only a 2xx HTTP answer
 * that announces a positive body length through.
 */
#include "AudioDownload.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>

namespace quorril::AudioDownload {

namespace {
// Accepts no cookie and offers none.
class NoCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    // An empty list means no cookie is ever sent.
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    // Returning false reports that no cookie was stored.
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};
} // namespace

bool isPlayableAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

QNetworkAccessManager *makeNetworkManager(QObject *parent)
{
    auto *manager = new QNetworkAccessManager(parent);
    // The jar is parented to the manager, so both are deleted together.
    manager->setCookieJar(new NoCookieJar(manager));
    manager->setCache(nullptr);
    // Redirects are followed unless they go from https to http.
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    return manager;
}

QNetworkRequest makeRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setRawHeader("Cache-Control", "no-store");
    // With no content encoding, Content-Length counts the body bytes exactly as they arrive.
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

bool isRedirect(QNetworkReply *reply)
{
    // A missing status converts to 0, so a non-HTTP reply is never treated as a redirect.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // For example, a 302 with a Location header is true, and a 302 without one is false.
    return status >= 300 && status < 400 && reply->hasRawHeader("Location");
}

std::optional<qint64> acceptedLength(QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || status.toInt() < 200 || status.toInt() > 299)
        return std::nullopt;
    bool ok = false;
    // A missing header fails the conversion; the check below then rejects it, and also rejects a
    // length of 0.
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    if (!ok || length < 1)
        return std::nullopt;
    return length;
}

} // namespace quorril::AudioDownload
