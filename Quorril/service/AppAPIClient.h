#pragma once

#include "AccountRecords.h"
#include "AppAPIError.h"
#include "ContentRecords.h"
#include "ServiceJson.h"
#include "ZavuriConversationImageInfo.h"
#include "ZavuriConversationImageKind.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace quorril {

// The program's one door to the REST service. Each request is built, sent and
// decoded from scratch; every failure leaves as one AppAPIError. The session
// token goes only to the configured service: redirects must stay on its origin.
class AppAPIClient : public QObject {
    Q_OBJECT
public:
    using TokenProvider = std::function<std::optional<QString>()>;
    using QueryItems = QList<QPair<QString, QString>>;

    // `baseUrl` ends in /app-api; by default AppAPIConfiguration::baseURL().
    explicit AppAPIClient(TokenProvider tokenProvider, QUrl baseUrl = {}, QObject *parent = nullptr);
    ~AppAPIClient() override;

    QUrl baseUrl() const { return m_baseUrl; }

    // Parameters travel in the address's query; a POST has an empty body.
    template <typename T>
    QCoro::Task<T> request(QString path, QString method, QueryItems queryItems, bool requiresAuthentication)
    {
        try {
            const QNetworkRequest request = buildQueryRequest(path, queryItems, requiresAuthentication);
            const QByteArray body = method == QLatin1String("POST") ? QByteArray("") : QByteArray();
            const RawEnvelope envelope = co_await perform(request, method.toLatin1(), body);
            co_return unwrap<T>(envelope);
        } catch (const AppAPIError &error) {
            logFailure(method, path, error);
            throw;
        }
    }

    // The body record (anything with toJson()) travels as a JSON body.
    template <typename T, typename Body>
    QCoro::Task<T> requestJSON(QString path, QString method, Body body, bool requiresAuthentication)
    {
        try {
            const QNetworkRequest request = buildJSONRequest(path, requiresAuthentication);
            const RawEnvelope envelope = co_await perform(request, method.toLatin1(), encodeBody(body.toJson()));
            co_return unwrap<T>(envelope);
        } catch (const AppAPIError &error) {
            logFailure(method, path, error);
            throw;
        }
    }

    // Pages through a listing from page 1, posting `body` with its page set,
    // until the items reach the page's totalCount. An empty page ends the list
    // even when totalCount promises more.
    template <typename Page, typename Item, typename Body>
    QCoro::Task<QList<Item>> requestAllPages(QString path, Body body, QList<Item> Page::*items)
    {
        // A service that keeps promising more is not followed for ever: the
        // listing ends at a page that brings no item not seen before, and at
        // a ceiling far above any real catalogue.
        QList<Item> all;
        QSet<QString> seen;
        for (body.page = 1; body.page <= maximumPages; ++body.page) {
            const Page received = co_await requestJSON<Page>(path, QString::fromLatin1("POST"), body, true);
            bool broughtNew = false;
            for (const Item &item : received.*items) {
                if (!seen.contains(item.id)) {
                    seen.insert(item.id);
                    all.append(item);
                    broughtNew = true;
                }
            }
            if (!broughtNew || all.size() >= received.totalCount)
                break;
        }
        co_return all;
    }

    QCoro::Task<EmailLoginPayload> login(QString email, QString code);
    QCoro::Task<QList<VirtualCharacterInfo>> fetchVirtualCharacterInfos();
    QCoro::Task<SkipToNextMusicResponse> skipToNextMusicAndPlay(SkipToNextMusicRequest request);
    QCoro::Task<ZavuriConversationImageInfo> fetchZavuriConversationImage(ZavuriConversationImageKind kind,
                                                                          QString deviceIMEI);
    QCoro::Task<QList<BuddhaSutraAudio>> fetchAllBuddhaSutraRecitationAudios();

    // The `dateStr` of chat-history requests: local time, "yyyy-MM-dd HH:mm:ss".
    static QString formatChatHistoryDate(const QDateTime &date);

    static constexpr int timeoutMs = 30'000;
    static constexpr qint64 maximumPages = 100;
    // Every reply of this service is small; a larger body fails as an invalid response.
    static constexpr qint64 maximumBodySize = 16 * 1024 * 1024;

private:
    struct RawEnvelope {
        qint64 code = 0;
        QJsonValue data;
    };

    QUrl endpointUrl(const QString &path) const;
    QNetworkRequest baseRequest(const QUrl &url, const char *contentType, bool requiresAuthentication) const;
    QNetworkRequest buildQueryRequest(const QString &path, const QueryItems &queryItems,
                                      bool requiresAuthentication) const;
    QNetworkRequest buildJSONRequest(const QString &path, bool requiresAuthentication) const;
    static QByteArray encodeBody(const QJsonObject &body);
    // The method, the path (never the query, which can hold an address or a
    // one-time code) and the error's kind.
    static void logFailure(const QString &method, const QString &path, const AppAPIError &error);
    QCoro::Task<RawEnvelope> perform(QNetworkRequest request, QByteArray method, QByteArray body);

    // The data is decoded before the code is looked at: data of the wrong shape
    // fails the reply whatever its code.
    template <typename T>
    static T unwrap(const RawEnvelope &envelope)
    {
        std::optional<T> data;
        if (!envelope.data.isNull() && !envelope.data.isUndefined()) {
            data = DataDecoder<T>::decode(envelope.data);
            if (!data)
                throw AppAPIError(AppAPIError::Kind::invalidResponse);
        }
        if (envelope.code == 1) {
            if (!data)
                throw AppAPIError(AppAPIError::Kind::missingData);
            return std::move(*data);
        }
        if (envelope.code == 2227)
            throw AppAPIError(AppAPIError::Kind::authenticationRequired);
        throw AppAPIError::serverCode(envelope.code);
    }

    TokenProvider m_tokenProvider;
    QUrl m_baseUrl;
    QNetworkAccessManager *m_network;
};

} // namespace quorril
