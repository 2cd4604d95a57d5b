#include "LocalService.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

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
};

QTEST_GUILESS_MAIN(TestLocalServiceReplies)
#include "tst_local_service_replies.moc"
