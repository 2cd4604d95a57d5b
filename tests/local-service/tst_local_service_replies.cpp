/*
 * Starts LocalService on loopback and talks to it over HTTP with QNetworkAccessManager, checking
 * how it copes with hostile or odd use. The cases are a client hanging up before a delayed reply,
 * a restart that keeps sign-ins through a state folder, paging values out of range, and a body
 * over maximumRequestSize. The helpers follow the service's sign-in flow: request an e-mailed
 * code, read it back with Account::lastEmailCode, and trade it for a token that later requests
 * send in the userToken header.
 */
#include "AccountRoutes.h"
#include "LocalService.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <limits>

using namespace hushwend::local;

namespace {
// The reply envelope of one request over loopback.
QJsonObject call(LocalService &service, const QByteArray &method, const QString &path, const QUrlQuery &query,
                 const QByteArray &token = {}, const QJsonObject &body = {})
{
    // A manager per call. After a 5-second timeout an empty object is returned, so a caller
    // reading "code" then gets 0.
    QNetworkAccessManager network;
    QUrl url(service.restBaseUrl().toString() + path);
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!token.isEmpty())
        request.setRawHeader("userToken", token);
    // Any method other than "GET" is sent as a POST with `body` as JSON.
    QNetworkReply *reply = method == "GET" ? network.get(request) : network.post(request, QJsonDocument(body).toJson());
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait(5000))
        return {};
    // readAll still works after deleteLater, because deletion waits for the event loop.
    reply->deleteLater();
    return QJsonDocument::fromJson(reply->readAll()).object();
}

// Signs `email` in by its mailed code; the token, or none.
QByteArray signIn(LocalService &service, const QString &email, bool *registered = nullptr)
{
    // The reply to the code request is ignored; the code is read from the service instead.
    call(service, "POST", "/user/sendCodeByEmail", QUrlQuery{{"email", email}});
    const QString code = Account::lastEmailCode(service, email).value_or(QString());
    const QJsonObject data =
        call(service, "POST", "/user/registerAndLogin/email", QUrlQuery{{"email", email}, {"code", code}})
            .value("data").toObject();
    // "register" tells whether this sign-in created the account.
    if (registered)
        *registered = data.value("register").toBool();
    return data.value("token").toString().toUtf8();
}
} // namespace

class TestLocalServiceReplies : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A client that hangs up before a held-back reply is sent must not take
    // the service down; the next request is still answered.
    void delayedReplyAfterClientHungUp()
    {
        LocalService service;
        QVERIFY(service.start());
        RestReply held = RestReply::success();
        held.delayMs = 100;
        // Makes GET /config/getVersion answer success only after 100 ms.
        service.scriptReply("GET", "/config/getVersion", held);

        QNetworkAccessManager network;
        const QUrl url(service.restBaseUrl().toString() + "/config/getVersion");
        QNetworkReply *first = network.get(QNetworkRequest(url));
        // Waits until the service holds the request, so the abort lands while the reply is pending
        // rather than before it arrives.
        QTRY_COMPARE(service.receivedRequests().size(), 1);
        first->abort();
        first->deleteLater();
        // 250 ms is past the 100 ms delay, so the held reply is sent to a closed connection.
        QTest::qWait(250);

        QNetworkReply *second = network.get(QNetworkRequest(url));
        QSignalSpy finished(second, &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(second->error(), QNetworkReply::NoError);
        // Code 1 is the success envelope.
        QVERIFY(second->readAll().contains("\"code\":1"));
        second->deleteLater();
    }

    // Accounts and their sign-ins outlive a restart of a service given the
    // same state folder, which only its owner can read; a service without
    // one starts with none.
    void signInSurvivesRestartWithItsStateFolder()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/service";
        const QString email = "someone@example.org";
        const QString instances = "/user/getAllUserVirtualHdInstanceInfos";
        QByteArray token;
        {
            LocalService service;
            QVERIFY(service.setStateFolder(folder));
            QVERIFY(service.start());
            bool registered = false;
            token = signIn(service, email, &registered);
            QVERIFY(!token.isEmpty());
            QVERIFY(registered);
        }
        // Only the owner may read the folder (0700) and the state file (0600).
        QCOMPARE(hushwend::test::posixMode(folder), 0700);
        QCOMPARE(hushwend::test::posixMode(folder + "/state.json"), 0600);

        LocalService restarted;
        QVERIFY(restarted.setStateFolder(folder));
        QVERIFY(restarted.start());
        // The token from before the restart is still accepted.
        QCOMPARE(call(restarted, "GET", instances, {}, token).value("code").toInt(), 1);
        // Starts at true so the test sees signIn set it to false: the account already existed.
        bool registered = true;
        QVERIFY(!signIn(restarted, email, &registered).isEmpty());
        QVERIFY(!registered);

        LocalService withoutFolder;
        QVERIFY(withoutFolder.start());
        // A service without the folder does not know the token and answers 2227 instead of 1.
        QCOMPARE(call(withoutFolder, "GET", instances, {}, token).value("code").toInt(), 2227);
    }

    // Switching the language keeps the selected theme: it has one identifier in both.
    void meditationThemesHaveOneIdentifierInBothLanguages()
    {
        LocalService service;
        QVERIFY(service.start());
        const QByteArray token = signIn(service, "someone@example.org");
        QHash<int, QJsonArray> themes;
        // The list for type 1 is read as the Chinese one and the list for type 101 as the English
        // one, one page of up to 200 each.
        for (const int type : {1, 101}) {
            const QJsonObject body{{"page", 1}, {"pageSize", 200}, {"guidanceMeditationType", type}};
            themes[type] = call(service, "POST", "/ai/agent/listMeditationGuidancesByMeditationType", {}, token, body)
                               .value("data").toObject().value("guidances").toArray();
        }
        QVERIFY(!themes[1].isEmpty());
        QCOMPARE(themes[1].size(), themes[101].size());
        for (qsizetype i = 0; i < themes[1].size(); ++i) {
            const QJsonObject chinese = themes[1].at(i).toObject(), english = themes[101].at(i).toObject();
            QCOMPARE(chinese.value("id"), english.value("id"));
            // Equal ids at each index, but different text, so the two lists really are in
            // different languages.
            QVERIFY(chinese.value("core_mechanism") != english.value("core_mechanism"));
        }
    }

    // Each row expects an HTTP status. Page and page size must be at least 1. Values at INT64_MAX,
    // and 2^62 for both (product 2^124, past 64 bits), must be refused with 400 rather than
    // overflow.
    void listingsRefusePagesOutOfRange_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("page");
        QTest::addColumn<QJsonValue>("pageSize");
        QTest::addColumn<int>("status");
        const QString sutras = "/ai/agent/listBuddhaSutraRecitationAudios";
        const QString themes = "/ai/agent/listMeditationGuidancesByMeditationType";
        const QString history = "/ai/agent/queryUserChatHistory";
        QTest::newRow("first page") << sutras << QJsonValue(1) << QJsonValue(200) << 200;
        QTest::newRow("page 0") << sutras << QJsonValue(0) << QJsonValue(200) << 400;
        QTest::newRow("page size 0") << themes << QJsonValue(1) << QJsonValue(0) << 400;
        QTest::newRow("page at INT64_MAX") << sutras << QJsonValue(std::numeric_limits<qint64>::max()) << QJsonValue(200) << 400;
        QTest::newRow("page size at INT64_MAX") << themes << QJsonValue(1) << QJsonValue(std::numeric_limits<qint64>::max()) << 400;
        QTest::newRow("page and size at 2^62") << history << QJsonValue(qint64(1) << 62) << QJsonValue(qint64(1) << 62) << 400;
        QTest::newRow("negative page") << history << QJsonValue(-3) << QJsonValue(10) << 400;
    }

    void listingsRefusePagesOutOfRange()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, page);
        QFETCH(QJsonValue, pageSize);
        QFETCH(int, status);
        LocalService service;
        QVERIFY(service.start());
        // Puts a token straight into the service state, skipping the e-mail sign-in.
        service.state().insert("account.tokens", QJsonObject{{"token-1", "someone@example.org"}});
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(service.restBaseUrl().toString() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("userToken", "token-1");
        // One body for every row, carrying the fields any of the three paths may read.
        const QJsonObject body{{"page", page}, {"pageSize", pageSize}, {"guidanceMeditationType", 101},
                               {"deviceId", "860000000000104"}, {"dateStr", "2100-01-01 00:00:00"}};
        QNetworkReply *reply = network.post(request, QJsonDocument(body).toJson());
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        // Checks the HTTP status, not the envelope's code.
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        reply->deleteLater();
    }

    // A request past the size limit is cut off; the service goes on answering.
    void oversizedRequestIsCutOff()
    {
        LocalService service;
        QVERIFY(service.start());
        QNetworkAccessManager network;
        const QUrl url(service.restBaseUrl().toString() + "/config/getVersion");
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // 1 MiB of spaces past maximumRequestSize.
        QNetworkReply *huge = network.post(request, QByteArray(LocalService::maximumRequestSize + 1024 * 1024, ' '));
        QSignalSpy hugeFinished(huge, &QNetworkReply::finished);
        QVERIFY(hugeFinished.wait(60000)); // 17 MiB through a loaded machine (and a sanitizer)
        QVERIFY(huge->error() != QNetworkReply::NoError);
        // The body is cut off before it is recorded as a request.
        QVERIFY(service.receivedRequests().isEmpty());
        huge->deleteLater();

        // The same manager's next request must still be answered.
        QNetworkReply *next = network.get(QNetworkRequest(url));
        QSignalSpy finished(next, &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(next->error(), QNetworkReply::NoError);
        next->deleteLater();
    }
};

QTEST_GUILESS_MAIN(TestLocalServiceReplies)
#include "tst_local_service_replies.moc"
