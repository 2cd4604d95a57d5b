#include "AppUpdateAPIClient.h"

#include "foundation/BoundedReplyReader.h"
#include "foundation/JsonCoding.h"
#include "foundation/SignalWait.h"

#include <QCoro/QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>

namespace quorril {

AppUpdateAPIClient::AppUpdateAPIClient(QUrl baseURL)
    : m_baseURL(std::move(baseURL))
{
    m_network.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

QNetworkRequest AppUpdateAPIClient::makeRequest(const QString &currentVersion) const
{
    QUrl url = m_baseURL;
    QString path = url.path();
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/config/getVersion"));
    QNetworkRequest request(url);
    request.setTransferTimeout(15'000);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("os", "Hushwend-Linux");
    request.setRawHeader("appVersion", currentVersion.toUtf8());
    return request;
}

QCoro::Task<AppUpdateInfo> AppUpdateAPIClient::check(QString currentVersion)
{
    QNetworkReply *sent = m_network.get(makeRequest(currentVersion));
    const QPointer<QNetworkReply> reply(sent);
    const auto release = qScopeGuard([reply] { delete reply.data(); });
    auto *body = new BoundedReplyReader(sent, maximumBodySize);
    // The reply dies with this client's network manager: the check then fails
    // instead of waiting for ever.
    if (!sent->isFinished()) {
        const bool finished = co_await emittedOrGone(sent, &QNetworkReply::finished);
        if (!finished)
            throw AppUpdateError{AppUpdateError::Kind::networkUnavailable};
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // No HTTP response at all: the transfer itself failed.
        throw AppUpdateError{AppUpdateError::Kind::networkUnavailable};
    }
    const int code = status.toInt();
    if (code < 200 || code > 299)
        throw AppUpdateError{AppUpdateError::Kind::httpStatus, code};
    body->drain();
    // The service answered, but with a body stopped at a limit: ours, or the one
    // Qt's decompression keeps (a content error). That is no version record, and
    // no sign of a network that is down.
    const int error = int(reply->error());
    const bool contentFailure = error >= int(QNetworkReply::ContentAccessDenied)
        && error <= int(QNetworkReply::UnknownContentError);
    if (body->stopped() || contentFailure)
        throw AppUpdateError{AppUpdateError::Kind::invalidResponse};
    if (reply->error() != QNetworkReply::NoError)
        throw AppUpdateError{AppUpdateError::Kind::networkUnavailable};
    co_return decodeResponse(body->body());
}

AppUpdateInfo AppUpdateAPIClient::decodeResponse(const QByteArray &body)
{
    const AppUpdateError invalid{AppUpdateError::Kind::invalidResponse};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw invalid;
    Json::Reader envelope(document.object());
    const std::optional<qint64> code = envelope.integer(QStringLiteral("code"));
    envelope.string(QStringLiteral("msg")); // unused, but one of another type fails the envelope
    const std::optional<QJsonObject> data = envelope.object(QStringLiteral("data"));
    const std::optional<AppUpdateInfo> info = data ? AppUpdateInfo::fromJson(*data) : AppUpdateInfo::noUpdate();
    // The envelope as a whole must decode, whatever its code says.
    if (!code || envelope.failed() || !info)
        throw invalid;
    if (*code != 1)
        throw AppUpdateError{AppUpdateError::Kind::serverCode, int(*code)};
    return *info;
}

} // namespace quorril
