/*
 * Implements the REST client: each call builds a request with an address below the base URL, a
 * query or JSON body and an optional userToken header, then perform() sends it through a bounded
 * body reader and turns transport, HTTP and envelope problems into AppAPIError, after which unwrap
 * in the header decodes the envelope's data. The header's templates compose these steps, while the
 * public methods here only name paths, methods and parameters. Once sent, the reply is scheduled
 * for deletion when perform leaves, by return or by throw, if it still exists.
 */
#include "AppAPIClient.h"

#include "AppAPIConfiguration.h"
#include "ServiceLog.h"
#include "foundation/BoundedReplyReader.h"
#include "foundation/JsonCoding.h"
#include "foundation/SignalWait.h"

#include <QCoro/QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <memory>

namespace quorril {

namespace {
// Percent-encodes a query name or value: a space is encoded, "+" is not (the
// service reads the query without form decoding).
QByteArray encodeQueryComponent(const QString &text)
{
    // Example: "a b+c" becomes "a%20b+c"; the listed punctuation stays literal while "&", "=" and
    // "#" are escaped so they cannot split the query.
    return QUrl::toPercentEncoding(text, QByteArrayLiteral("!$'()*+,;:@/?"));
}


bool isTransportFailure(QNetworkReply::NetworkError error)
{
    // Connection, proxy and protocol errors; HTTP statuses are judged by the status itself.
    const int code = int(error);
    // Example: a 404 reply carries ContentNotFoundError (203), which lies outside both ranges, so
    // the status check reports it as httpStatus(404).
    return (code > 0 && code < 200) || (code >= 300 && code < 400);
}
} // namespace

AppAPIClient::AppAPIClient(TokenProvider tokenProvider, QUrl baseUrl, QObject *parent)
    : QObject(parent)
    , m_tokenProvider(std::move(tokenProvider))
    , m_baseUrl(baseUrl.isEmpty() ? AppAPIConfiguration::baseURL() : std::move(baseUrl))
    , m_network(new QNetworkAccessManager(this))
{
    m_network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

AppAPIClient::~AppAPIClient() = default;

QUrl AppAPIClient::endpointUrl(const QString &path) const
{
    // Paths must start with a slash; a bad path or base fails as invalidResponse before anything
    // is sent.
    if (!path.startsWith(QLatin1Char('/')) || !m_baseUrl.isValid())
        throw AppAPIError(AppAPIError::Kind::invalidResponse);
    QUrl url = m_baseUrl;
    QString basePath = url.path();
    // Example: base path "/app-api/" and path "/user/x" join as "/app-api/user/x", with no doubled
    // slash.
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    // Any query or fragment of the base is dropped; callers add their own query.
    url.setQuery(QString());
    url.setFragment(QString());
    if (!url.isValid())
        throw AppAPIError(AppAPIError::Kind::invalidResponse);
    return url;
}

QNetworkRequest AppAPIClient::baseRequest(const QUrl &url, const char *contentType, bool requiresAuthentication) const
{
    QNetworkRequest request(url);
    // Each request gives up after timeoutMs (30 s) without transfer progress.
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Content-Type", contentType);
    if (requiresAuthentication) {
        const std::optional<QString> token = m_tokenProvider ? m_tokenProvider() : std::nullopt;
        // A missing or empty token throws missingToken, so nothing is sent without it.
        if (!token || token->isEmpty())
            throw AppAPIError(AppAPIError::Kind::missingToken);
        request.setRawHeader("userToken", token->toUtf8());
    }
    return request;
}

QNetworkRequest AppAPIClient::buildQueryRequest(const QString &path, const QueryItems &queryItems,
                                                bool requiresAuthentication) const
{
    QUrl url = endpointUrl(path);
    if (!queryItems.isEmpty()) {
        QByteArray query;
        for (const auto &[name, value] : queryItems) {
            if (!query.isEmpty())
                query += '&';
            query += encodeQueryComponent(name) + '=' + encodeQueryComponent(value);
        }
        // StrictMode keeps the hand-encoded text as given instead of encoding it again.
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
        if (!url.isValid())
            throw AppAPIError(AppAPIError::Kind::invalidResponse);
    }
    // Query requests still declare a form content type, though any POST body is empty.
    return baseRequest(url, "application/x-www-form-urlencoded; charset=utf-8", requiresAuthentication);
}

QNetworkRequest AppAPIClient::buildJSONRequest(const QString &path, bool requiresAuthentication) const
{
    return baseRequest(endpointUrl(path), "application/json; charset=utf-8", requiresAuthentication);
}

QByteArray AppAPIClient::encodeBody(const QJsonObject &body)
{
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

void AppAPIClient::logFailure(const QString &method, const QString &path, const AppAPIError &error)
{
    qCWarning(lcService).noquote() << "REST" << method << path << "failed:" << error.description();
}

QCoro::Task<AppAPIClient::RawEnvelope> AppAPIClient::perform(QNetworkRequest request, QByteArray method,
                                                             QByteArray body)
{
    QNetworkReply *sent = nullptr;
    // GET and POST use their own calls; any other verb goes as a custom request with the body.
    if (method == "GET")
        sent = m_network->get(request);
    else if (method == "POST")
        sent = m_network->post(request, body);
    else
        sent = m_network->sendCustomRequest(request, method, body);
    // The reply dies with the client's network manager; the request then ends
    // as a network failure instead of waiting for ever.
    const QPointer<QNetworkReply> reply(sent);
    // Runs on every exit after sending, including throws, unless the reply is already gone.
    const auto release = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater();
    });
    // A body past the limit is refused while it arrives instead of being buffered whole.
    auto *reader = new BoundedReplyReader(sent, maximumBodySize);

    if (!sent->isFinished()) {
        // False means the reply was destroyed before finishing.
        const bool finished = co_await emittedOrGone(sent, &QNetworkReply::finished);
        if (!finished)
            throw AppAPIError(AppAPIError::Kind::networkUnavailable);
    }
    // Finished, but its network manager went away before this resumed.
    if (!reply)
        throw AppAPIError(AppAPIError::Kind::networkUnavailable);

    reader->drain();
    if (reader->stopped())
        throw AppAPIError(AppAPIError::Kind::invalidResponse);
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status at all also counts as unreachable.
    if (isTransportFailure(reply->error()) || !statusAttribute.isValid())
        throw AppAPIError(AppAPIError::Kind::networkUnavailable);
    const int status = statusAttribute.toInt();
    // 401 is checked before the 2xx range so it maps to authenticationRequired rather than a plain
    // HTTP status.
    if (status == 401)
        throw AppAPIError(AppAPIError::Kind::authenticationRequired);
    if (status < 200 || status > 299)
        throw AppAPIError::httpStatus(status);

    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(reader->body(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw AppAPIError(AppAPIError::Kind::invalidResponse);
    const QJsonObject object = document.object();
    // The envelope must be an object with an integral code and a msg that is absent, null or text;
    // data is passed on unchecked for unwrap.
    const auto code = Json::exactInteger(object.value(QString::fromLatin1("code")));
    const QJsonValue msg = object.value(QString::fromLatin1("msg"));
    if (!code || !(msg.isUndefined() || msg.isNull() || msg.isString()))
        throw AppAPIError(AppAPIError::Kind::invalidResponse);
    co_return RawEnvelope{*code, object.value(QString::fromLatin1("data"))};
}

QCoro::Task<EmailLoginPayload> AppAPIClient::login(QString email, QString code)
{
    // Built outside the co_await: GCC 12 cannot keep an initializer list alive across it.
    QueryItems items;
    // Sent without a token: this call is what returns one.
    items.append({QString::fromLatin1("email"), email});
    items.append({QString::fromLatin1("code"), code});
    co_return co_await request<EmailLoginPayload>(QString::fromLatin1("/user/registerAndLogin/email"),
                                                  QString::fromLatin1("POST"), items, false);
}

QCoro::Task<QList<VirtualCharacterInfo>> AppAPIClient::fetchVirtualCharacterInfos()
{
    // Requires the session token and sends no query.
    co_return co_await request<QList<VirtualCharacterInfo>>(QString::fromLatin1("/user/getAllUserVirtualHdInstanceInfos"),
                                                            QString::fromLatin1("GET"), QueryItems(), true);
}

QCoro::Task<SkipToNextMusicResponse> AppAPIClient::skipToNextMusicAndPlay(SkipToNextMusicRequest body)
{
    co_return co_await requestJSON<SkipToNextMusicResponse>(QString::fromLatin1("/ai/agent/skipToNextMusicAndPlay"),
                                                            QString::fromLatin1("POST"), body, true);
}

QCoro::Task<ZavuriConversationImageInfo> AppAPIClient::fetchZavuriConversationImage(ZavuriConversationImageKind kind,
                                                                                    QString deviceIMEI)
{
    // Any kind other than dailyAlmanac asks for the personal-fortune image.
    const QString path = kind == ZavuriConversationImageKind::dailyAlmanac
        ? QString::fromLatin1("/ai/agent/getZavuriDailyAlmanacImage")
        : QString::fromLatin1("/ai/agent/getZavuriDailyPersonalFortuneImage");
    QueryItems items;
    items.append({QString::fromLatin1("imei"), deviceIMEI});
    co_return co_await request<ZavuriConversationImageInfo>(path, QString::fromLatin1("GET"), items, true);
}

QCoro::Task<QList<BuddhaSutraAudio>> AppAPIClient::fetchAllBuddhaSutraRecitationAudios()
{
    // Pages through the listing with a default request body, from page 1 up to maximumPages.
    co_return co_await requestAllPages(QString::fromLatin1("/ai/agent/listBuddhaSutraRecitationAudios"),
                                       BuddhaSutraAudioRequest{}, &BuddhaSutraAudioPage::audios);
}

QString AppAPIClient::formatChatHistoryDate(const QDateTime &date)
{
    // The C locale keeps digits and separators fixed whatever the user's locale; the time is first
    // converted to local time.
    return QLocale::c().toString(date.toLocalTime(), QString::fromLatin1("yyyy-MM-dd HH:mm:ss"));
}

} // namespace quorril
