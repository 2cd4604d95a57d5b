#include "LocalService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace hushwend::local;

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
        service.scriptReply("GET", "/config/getVersion", held);

        QNetworkAccessManager network;
        const QUrl url(service.restBaseUrl().toString() + "/config/getVersion");
        QNetworkReply *first = network.get(QNetworkRequest(url));
        QTRY_COMPARE(service.receivedRequests().size(), 1);
        first->abort();
        first->deleteLater();
        QTest::qWait(250);

        QNetworkReply *second = network.get(QNetworkRequest(url));
        QSignalSpy finished(second, &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(second->error(), QNetworkReply::NoError);
        QVERIFY(second->readAll().contains("\"code\":1"));
        second->deleteLater();
    }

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
        service.state().insert("account.tokens", QJsonObject{{"token-1", "someone@example.org"}});
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(service.restBaseUrl().toString() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("userToken", "token-1");
        const QJsonObject body{{"page", page}, {"pageSize", pageSize}, {"guidanceMeditationType", 101},
                               {"deviceId", "860000000000104"}, {"dateStr", "2100-01-01 00:00:00"}};
        QNetworkReply *reply = network.post(request, QJsonDocument(body).toJson());
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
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
        QNetworkReply *huge = network.post(request, QByteArray(LocalService::maximumRequestSize + 1024 * 1024, ' '));
        QSignalSpy hugeFinished(huge, &QNetworkReply::finished);
        QVERIFY(hugeFinished.wait(60000)); // 17 MiB through a loaded machine (and a sanitizer)
        QVERIFY(huge->error() != QNetworkReply::NoError);
        QVERIFY(service.receivedRequests().isEmpty());
        huge->deleteLater();

        QNetworkReply *next = network.get(QNetworkRequest(url));
        QSignalSpy finished(next, &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(next->error(), QNetworkReply::NoError);
        next->deleteLater();
    }
};

QTEST_GUILESS_MAIN(TestLocalServiceReplies)
#include "tst_local_service_replies.moc"
