// The REST client against the local service on loopback: both request forms,
// the envelope and the error mapping, and the paged sutra catalogue.
#include "ContentRoutes.h"
#include "LocalService.h"
#include "AwaitResult.h"
#include "LogCapture.h"
#include "TestSupport.h"
#include "service/AppAPIClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>

using namespace quorril;
using hushwend::local::LocalService;
using hushwend::local::RestReply;
using hushwend::test::awaitResult;
using hushwend::test::failureOf;

// Lets RestReply be used as a QTest data column in errorMapping_data.
Q_DECLARE_METATYPE(hushwend::local::RestReply)

namespace {
// A path with no route of its own. Each test scripts a reply for it.
const QString kProbe = QStringLiteral("/probe");

// Builds a plain HTTP reply from a status and a literal body, for bodies that the envelope helpers
// `success` and `failure` cannot produce.
RestReply raw(const QByteArray &body, int status = 200)
{
    return RestReply::http(status, body);
}
} // namespace

// The local service and the client are created once for the whole run. The client's token getter
// reads m_token on every request, so a test changes the token by assigning m_token.
class TestAppAPIClient : public QObject {
    Q_OBJECT

    LocalService m_service;
    std::optional<QString> m_token = QStringLiteral("token-123");
    std::unique_ptr<AppAPIClient> m_client;

private Q_SLOTS:
    // The service must be listening before the client is built from its base URL; a failed start
    // stops the whole test case.
    void initTestCase()
    {
        QVERIFY(m_service.start());
        m_client = std::make_unique<AppAPIClient>([this] { return m_token; }, m_service.restBaseUrl());
    }

    // Clears scripted replies and recorded requests and restores the token, so each test sees only
    // its own traffic.
    void init()
    {
        m_service.clearScripts();
        m_service.clearReceived();
        m_token = QStringLiteral("token-123");
    }

    // `kind` holds the expected AppAPIError::Kind as an int. `value` is the HTTP status for
    // httpStatus, the server code for serverCode, and 0 otherwise.
    void errorMapping_data()
    {
        QTest::addColumn<RestReply>("reply");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("value");
        using K = AppAPIError::Kind;
        // Code 1 marks success in this envelope: rows with code 1 fail only when data is null,
        // missing or badly typed, while 0 and 2211 come back as server codes.
        const QByteArray goodEnvelope = R"({"code":1,"msg":"ok","data":{"retrySeconds":60}})";

        // Status 401 means authenticationRequired even with a valid envelope; 500 becomes
        // httpStatus with 500 as the value, whatever the body says.
        QTest::newRow("401 with a well-formed envelope") << raw(goodEnvelope, 401) << int(K::authenticationRequired) << 0ll;
        QTest::newRow("500 whatever its body") << raw(goodEnvelope, 500) << int(K::httpStatus) << 500ll;
        QTest::newRow("204 without a body") << raw("", 204) << int(K::invalidResponse) << 0ll;
        QTest::newRow("body is not JSON") << raw("<html>") << int(K::invalidResponse) << 0ll;
        QTest::newRow("body is a JSON array") << raw("[1]") << int(K::invalidResponse) << 0ll;
        QTest::newRow("code 1, data null") << raw(R"({"code":1,"data":null})") << int(K::missingData) << 0ll;
        QTest::newRow("code 1, no data key") << raw(R"({"code":1,"msg":"ok"})") << int(K::missingData) << 0ll;
        // Server code 2227 maps to authenticationRequired, like HTTP 401; other codes, 0 included,
        // become serverCode with the code as the value.
        QTest::newRow("code 2227") << RestReply::failure(2227, "expired") << int(K::authenticationRequired) << 0ll;
        QTest::newRow("code 2211") << RestReply::failure(2211, "x") << int(K::serverCode) << 2211ll;
        QTest::newRow("code 0") << RestReply::failure(0, "x") << int(K::serverCode) << 0ll;
        // Types are checked strictly: a code written as the string "1", a numeric msg, a string
        // retrySeconds and a fractional 1.5 are each invalidResponse.
        QTest::newRow("code written as text") << raw(R"({"code":"1","data":{}})") << int(K::invalidResponse) << 0ll;
        QTest::newRow("code missing") << raw(R"({"msg":"ok","data":{}})") << int(K::invalidResponse) << 0ll;
        QTest::newRow("msg is a number") << raw(R"({"code":1,"msg":5,"data":{}})") << int(K::invalidResponse) << 0ll;
        // The shape of data is checked even when the code reports an error, so a string there
        // makes the reply invalid instead of serverCode 2212.
        QTest::newRow("error code with data of the wrong shape")
            << raw(R"({"code":2212,"data":"oops"})") << int(K::invalidResponse) << 0ll;
        QTest::newRow("success with a wrongly typed field")
            << raw(R"({"code":1,"data":{"retrySeconds":"60"}})") << int(K::invalidResponse) << 0ll;
        // maximumBodySize spaces in front of a valid envelope. The padded JSON would parse, so
        // only the size limit can reject it.
        QTest::newRow("body beyond the size limit")
            << raw(QByteArray(AppAPIClient::maximumBodySize, ' ') + goodEnvelope) << int(K::invalidResponse) << 0ll;
        QTest::newRow("success with a fractional integer")
            << raw(R"({"code":1,"data":{"retrySeconds":1.5}})") << int(K::invalidResponse) << 0ll;
    }

    void errorMapping()
    {
        QFETCH(RestReply, reply);
        QFETCH(int, kind);
        QFETCH(qint64, value);
        m_service.scriptReply("GET", kProbe, reply);
        // Captures the service log only around this one request, so the count of one line covers
        // just this call.
        hushwend::test::LogCapture log("hushwend.service");
        const auto error = failureOf<AppAPIError>(m_client->request<EmailOTPChallenge>(kProbe, "GET", {}, false));
        QVERIFY(error);
        QCOMPARE(int(error->kind()), kind);
        QCOMPARE(error->value(), value);
        // One line per failed call, naming the call and the error.
        QCOMPARE(log.messages().size(), 1);
        // The log line has the form "METHOD path failed: description", with the error's own
        // description.
        QVERIFY2(log.text().contains("GET /probe failed: " + error->description()), qPrintable(log.text()));
    }

    // The server's message repeats the email, and the request sends the email, a code and the
    // token. None of them may reach the log, neither raw nor percent-encoded; only the mapped
    // error serverCode(2212) is logged.
    void failureLogLeavesOutQueryAndToken()
    {
        m_service.scriptReply("POST", kProbe, RestReply::failure(2212, "wrong code for sage@example.com"));
        hushwend::test::LogCapture log("hushwend.service");
        const auto error = failureOf<AppAPIError>(m_client->request<EmailOTPChallenge>(
            kProbe, "POST", {{"email", "sage@example.com"}, {"code", "482913"}}, true));
        QVERIFY(error);
        QCOMPARE(log.messages().size(), 1);
        for (const char *secret : {"sage@example.com", "sage%40example.com", "482913", "token-123"})
            QVERIFY2(!log.text().contains(QLatin1String(secret)), qPrintable(log.text()));
        QVERIFY2(log.text().contains("serverCode(2212)"), qPrintable(log.text()));
    }

    // Extra envelope keys and a null msg are accepted. aliveSeconds is not in the reply, so the
    // 300 must come from EmailOTPChallenge's own default.
    void successReturnsTheData()
    {
        m_service.scriptReply("GET", kProbe, raw(R"({"code":1,"msg":null,"extra":true,"data":{"retrySeconds":60}})"));
        const auto challenge = awaitResult(m_client->request<EmailOTPChallenge>(kProbe, "GET", {}, false));
        QCOMPARE(challenge.aliveSeconds, 300);
        QCOMPARE(challenge.retrySeconds, 60);
    }

    void transportFailureIsNetworkUnavailable()
    {
        // Listens on a free loopback port and closes it at once, so the client's connection to
        // that port is refused and maps to networkUnavailable.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        // The token getter returns nothing, but the request does not ask for authentication, so
        // only the transport can fail.
        AppAPIClient client([] { return std::nullopt; }, QUrl(QStringLiteral("http://127.0.0.1:%1/app-api").arg(port)));
        const auto error = failureOf<AppAPIError>(client.request<EmailOTPChallenge>(kProbe, "GET", {}, false));
        QVERIFY(error);
        QCOMPARE(error->kind(), AppAPIError::Kind::networkUnavailable);
    }

    // The scripted reply waits 60 s. The test waits until the service has received the request,
    // then destroys the client, and the pending co_await must end with networkUnavailable.
    void requestEndsWhenItsClientGoesAway()
    {
        RestReply held = RestReply::success(QJsonObject{{"retrySeconds", 60}});
        held.delayMs = 60'000; // never answered within the test
        m_service.scriptReply("GET", kProbe, held);
        auto client = std::make_unique<AppAPIClient>([this] { return m_token; }, m_service.restBaseUrl());
        std::optional<AppAPIError::Kind> failure;
        auto requester = [&]() -> QCoro::Task<> {
            try {
                co_await client->request<EmailOTPChallenge>(kProbe, "GET", {}, false);
            } catch (const AppAPIError &error) {
                failure = error.kind();
            }
        };
        // Keeps the started coroutine alive in `task` while the test waits for its result.
        auto task = requester();
        QTRY_COMPARE(m_service.receivedRequests(kProbe).size(), 1);
        client.reset();
        QTRY_COMPARE(failure, std::optional(AppAPIError::Kind::networkUnavailable));
    }

    // The query form puts parameters in the URL even for POST and leaves the body empty. The
    // expected encoding keeps the "+" as typed and sends a space as %20.
    void queryFormPost()
    {
        m_service.scriptReply("POST", kProbe, RestReply::success(QJsonObject{}));
        awaitResult(m_client->request<EmailOTPChallenge>(kProbe, "POST",
                                                   {{"email", "first+tag@example.com"}, {"note", "two words"}}, false));
        const auto received = m_service.receivedRequests(kProbe);
        QCOMPARE(received.size(), 1);
        const auto &request = received.first();
        QCOMPARE(request.method, QStringLiteral("POST"));
        QCOMPARE(request.query.query(QUrl::FullyEncoded),
                 QStringLiteral("email=first+tag@example.com&note=two%20words"));
        QVERIFY(request.body.isEmpty());
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        // With authentication off, no token header is sent at all.
        QVERIFY2(!request.headers.contains("usertoken"), "a request without authentication carries no token");
    }

    // With authentication on and no parameters, the URL carries no query and the token goes in the
    // userToken header.
    void queryFormGetWithToken()
    {
        m_service.scriptReply("GET", kProbe, RestReply::success(QJsonObject{}));
        awaitResult(m_client->request<EmailOTPChallenge>(kProbe, "GET", {}, true));
        const auto request = m_service.receivedRequests(kProbe).value(0);
        QVERIFY(request.query.isEmpty());
        QCOMPARE(request.header("userToken"), QByteArray("token-123"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
    }

    // Both an absent token and an empty string count as missing, for each request form.
    void missingTokenSendsNothing_data()
    {
        QTest::addColumn<bool>("jsonForm");
        QTest::addColumn<std::optional<QString>>("token");
        QTest::newRow("query form, no token") << false << std::optional<QString>();
        QTest::newRow("query form, empty token") << false << std::optional<QString>(QString());
        QTest::newRow("JSON form, no token") << true << std::optional<QString>();
        QTest::newRow("JSON form, empty token") << true << std::optional<QString>(QString());
    }

    void missingTokenSendsNothing()
    {
        QFETCH(bool, jsonForm);
        QFETCH(std::optional<QString>, token);
        m_token = token;
        const auto error = jsonForm
            ? failureOf<AppAPIError>(m_client->requestJSON<ChatHistoryPage>(kProbe, "POST", ChatHistoryRequest{}, true))
            : failureOf<AppAPIError>(m_client->request<EmailOTPChallenge>(kProbe, "GET", {}, true));
        QVERIFY(error);
        QCOMPARE(error->kind(), AppAPIError::Kind::missingToken);
        // No request may reach the service at any path: the client fails before sending.
        QVERIFY(m_service.receivedRequests().isEmpty());
    }

    // The JSON form sends its fields in the body. loadType 0 and pageSize 10 are sent although the
    // test never sets them, and keys() lists the keys alphabetically, as QJsonObject does.
    void jsonForm()
    {
        m_service.scriptReply("POST", kProbe, RestReply::success(QJsonObject{{"history", QJsonArray()}}));
        ChatHistoryRequest body;
        body.deviceId = QStringLiteral("860000000000108");
        // formatChatHistoryDate writes the date as "yyyy-MM-dd HH:mm:ss"; for 2026-03-04 05:06:07
        // that is "2026-03-04 05:06:07", as checked below.
        body.dateStr = AppAPIClient::formatChatHistoryDate(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
        body.page = 2;
        const auto page = awaitResult(m_client->requestJSON<ChatHistoryPage>(kProbe, "POST", body, true));
        QVERIFY(page.history.isEmpty());
        // The reply has no totalCount, so the page's totalCount stays empty.
        QVERIFY(!page.totalCount);

        const auto request = m_service.receivedRequests(kProbe).value(0);
        QVERIFY(request.query.isEmpty());
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("userToken"), QByteArray("token-123"));
        const QJsonObject json = request.jsonBody();
        QCOMPARE(json.keys(), (QStringList{"dateStr", "deviceId", "loadType", "page", "pageSize"}));
        QCOMPARE(json.value("dateStr").toString(), QStringLiteral("2026-03-04 05:06:07"));
        QCOMPARE(json.value("loadType").toInt(), 0);
        QCOMPARE(json.value("page").toInt(), 2);
        QCOMPARE(json.value("pageSize").toInt(), 10);
    }

    void jsonFormWithoutAuthenticationSendsNoToken()
    {
        m_service.scriptReply("POST", kProbe, RestReply::success(QJsonObject{{"history", QJsonArray()}}));
        awaitResult(m_client->requestJSON<ChatHistoryPage>(kProbe, "POST", ChatHistoryRequest{}, false));
        QVERIFY(!m_service.receivedRequests(kProbe).value(0).headers.contains("usertoken"));
    }

    // Pages hold 200 tracks. An empty catalogue and one with exactly 200 each take one request,
    // since the total is reached; 450 tracks take three (200, 200, 50).
    void sutraCataloguePages_data()
    {
        QTest::addColumn<int>("catalogueSize");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("tracks");
        QTest::newRow("empty") << 0 << 1 << 0;
        QTest::newRow("one page") << 5 << 1 << 5;
        QTest::newRow("exactly one full page") << 200 << 1 << 200;
        QTest::newRow("450 tracks") << 450 << 3 << 450;
    }

    void sutraCataloguePages()
    {
        QFETCH(int, catalogueSize);
        QFETCH(int, requests);
        QFETCH(int, tracks);
        m_service.state().insert(hushwend::local::Content::sutraCountKey, catalogueSize);
        const QString path = QStringLiteral("/ai/agent/listBuddhaSutraRecitationAudios");
        for (int page = 1; page <= requests; ++page) {
            QJsonArray audios;
            // Page p carries ids from (p-1)*200 up to min(size, p*200)-1; for 450 tracks, page 3
            // holds ids 400 to 449.
            for (int i = (page - 1) * 200; i < qMin(catalogueSize, page * 200); ++i)
                audios.append(QJsonObject{{"id", i}, {"url", "http://127.0.0.1/s.pcm"}});
            m_service.scriptReply("POST", path, RestReply::success(QJsonObject{
                {"audios", audios}, {"totalCount", catalogueSize}, {"currentPage", page}, {"pageSize", 200}}));
        }
        const auto all = awaitResult(m_client->fetchAllBuddhaSutraRecitationAudios());
        QCOMPARE(all.size(), tracks);
        if (tracks > 0)
            QCOMPARE(all.last().id, QString::number(tracks - 1));
        const auto received = m_service.receivedRequests(path);
        QCOMPARE(received.size(), requests);
        for (int i = 0; i < received.size(); ++i) {
            const QJsonObject body = received.at(i).jsonBody();
            // Each request body holds only page, counted from 1, and pageSize 200.
            QCOMPARE(body.keys(), (QStringList{"page", "pageSize"}));
            QCOMPARE(body.value("page").toInt(), i + 1);
            QCOMPARE(body.value("pageSize").toInt(), 200);
        }
        m_service.state().remove(hushwend::local::Content::sutraCountKey);
    }

    // Page 2 is empty although totalCount says 450, and fetching stops there with the 200 tracks
    // from page 1.
    void sutraCatalogueStopsAtAnEmptyPage()
    {
        const QString path = QStringLiteral("/ai/agent/listBuddhaSutraRecitationAudios");
        QJsonArray full;
        for (int i = 0; i < 200; ++i)
            full.append(QJsonObject{{"id", i}, {"url", "u"}});
        const auto page = [](const QJsonArray &audios, int number) {
            return RestReply::success(QJsonObject{{"audios", audios}, {"totalCount", 450}, {"currentPage", number}, {"pageSize", 200}});
        };
        m_service.scriptReply("POST", path, page(full, 1));
        m_service.scriptReply("POST", path, page(QJsonArray(), 2));
        QCOMPARE(awaitResult(m_client->fetchAllBuddhaSutraRecitationAudios()).size(), 200);
        QCOMPARE(m_service.receivedRequests(path).size(), 2);
    }

    // A page that repeats the same item stops fetching after the second request with one track.
    // Pages with a new item each time stop at maximumPages requests.
    void endlessCatalogueIsNotFollowed_data()
    {
        QTest::addColumn<bool>("repeatsItself");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("tracks");
        QTest::newRow("the same item on every page") << true << 2 << 1;
        QTest::newRow("a new item on every page") << false << int(AppAPIClient::maximumPages)
                                                  << int(AppAPIClient::maximumPages);
    }

    void endlessCatalogueIsNotFollowed()
    {
        // One item a page and a total that never comes.
        QFETCH(bool, repeatsItself);
        QFETCH(int, requests);
        QFETCH(int, tracks);
        const QString path = QStringLiteral("/ai/agent/listBuddhaSutraRecitationAudios");
        // Twenty more replies are scripted than maximumPages, so fetching stops because of the
        // client's limit, not because the scripted replies run out.
        for (int page = 1; page <= AppAPIClient::maximumPages + 20; ++page) {
            const QJsonArray audios{QJsonObject{{"id", repeatsItself ? 1 : page}, {"url", "u"}}};
            m_service.scriptReply("POST", path, RestReply::success(QJsonObject{
                {"audios", audios}, {"totalCount", 1e12}, {"currentPage", page}, {"pageSize", 200}}));
        }
        QCOMPARE(awaitResult(m_client->fetchAllBuddhaSutraRecitationAudios()).size(), tracks);
        QCOMPARE(m_service.receivedRequests(path).size(), requests);
    }

    // A 502 on page 2 fails the whole fetch with httpStatus 502, and the 200 tracks already
    // received are not returned.
    void failedPageFailsTheCatalogue()
    {
        const QString path = QStringLiteral("/ai/agent/listBuddhaSutraRecitationAudios");
        QJsonArray full;
        for (int i = 0; i < 200; ++i)
            full.append(QJsonObject{{"id", i}, {"url", "u"}});
        m_service.scriptReply("POST", path, RestReply::success(QJsonObject{
            {"audios", full}, {"totalCount", 450}, {"currentPage", 1}, {"pageSize", 200}}));
        m_service.scriptReply("POST", path, RestReply::http(502));
        const auto error = failureOf<AppAPIError>(m_client->fetchAllBuddhaSutraRecitationAudios());
        QVERIFY(error);
        QCOMPARE(error->kind(), AppAPIError::Kind::httpStatus);
        QCOMPARE(error->value(), 502);
    }

    void imageRequestPathAndQuery_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("path");
        QTest::newRow("almanac") << int(ZavuriConversationImageKind::dailyAlmanac)
                                 << QStringLiteral("/ai/agent/getZavuriDailyAlmanacImage");
        QTest::newRow("personal fortune") << int(ZavuriConversationImageKind::dailyPersonalFortune)
                                          << QStringLiteral("/ai/agent/getZavuriDailyPersonalFortuneImage");
    }

    // expiresInSeconds sent as the string "-30" is read as -30. The device id goes in the "imei"
    // query value with its spaces kept, and a null data field gives missingData.
    void imageRequestPathAndQuery()
    {
        QFETCH(int, kind);
        QFETCH(QString, path);
        m_service.scriptReply("GET", path, RestReply::success(QJsonObject{{"imageUrl", "https://img.example/a.png"},
                                                                          {"expiresInSeconds", "-30"}}));
        const auto info = awaitResult(m_client->fetchZavuriConversationImage(ZavuriConversationImageKind(kind), " 42 "));
        QCOMPARE(info.imageURL, std::optional<QString>("https://img.example/a.png"));
        QCOMPARE(info.expiresInSeconds, std::optional<qint64>(-30));
        const auto request = m_service.receivedRequests(path).value(0);
        QCOMPARE(request.query.queryItemValue("imei"), QStringLiteral(" 42 "));
        QCOMPARE(request.header("userToken"), QByteArray("token-123"));

        m_service.scriptReply("GET", path, RestReply::success(QJsonValue::Null));
        QCOMPARE(failureOf<AppAPIError>(m_client->fetchZavuriConversationImage(ZavuriConversationImageKind(kind), "42"))->kind(),
                 AppAPIError::Kind::missingData);
    }

    // The request body keeps the device id's spaces and sends the other three fields as given.
    // Response fields missing from the reply stay empty, and a "result" sent as the string "true"
    // is an invalidResponse.
    void musicRequestBody()
    {
        const QString path = QStringLiteral("/ai/agent/skipToNextMusicAndPlay");
        m_service.scriptReply("POST", path, RestReply::success(QJsonObject{}));
        SkipToNextMusicRequest body{QStringLiteral(" 7 "), 6, QStringLiteral("aldric_venn"), 1};
        const auto response = awaitResult(m_client->skipToNextMusicAndPlay(body));
        QVERIFY(!response.result && !response.nextUrl && !response.usedFallback);
        const QJsonObject json = m_service.receivedRequests(path).value(0).jsonBody();
        QCOMPARE(json, (QJsonObject{{"deviceId", " 7 "}, {"opusVoiceChatRequestType", 6}, {"roleName", "aldric_venn"},
                                    {"audioQueryType", 1}}));

        m_service.scriptReply("POST", path, RestReply::success(QJsonObject{{"result", "true"}}));
        QCOMPARE(failureOf<AppAPIError>(m_client->skipToNextMusicAndPlay(body))->kind(), AppAPIError::Kind::invalidResponse);
    }
};

// A non-GUI application object is enough here, since these tests only use the network.
QTEST_GUILESS_MAIN(TestAppAPIClient)
#include "tst_app_api_client.moc"
