#include "foundation/AppNotificationCenter.h"
#include "foundation/CancellationToken.h"
#include "foundation/JsonCoding.h"
#include "foundation/ManualClock.h"
#include "foundation/PrivateFiles.h"
#include "foundation/ServiceEndpoints.h"

#include "TestSupport.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace quorril;
using namespace std::chrono_literals;

class TestFoundation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void notificationsReachObserversInRegistrationOrder()
    {
        AppNotificationCenter center;
        QStringList calls;
        auto context = std::make_unique<QObject>();
        center.addObserver("n", nullptr, [&](const AppNotification &n) { calls << "a:" + n.userInfo.value("k").toString(); });
        center.addObserver("n", context.get(), [&](const AppNotification &) { calls << "b"; });
        const auto token = center.addObserver("n", nullptr, [&](const AppNotification &) { calls << "c"; });
        center.addObserver("other", nullptr, [&](const AppNotification &) { calls << "x"; });

        center.post("n", {}, {{"k", 1}});
        QCOMPARE(calls, QStringList({"a:1", "b", "c"}));

        calls.clear();
        context.reset();
        center.removeObserver(token);
        center.post("n");
        QCOMPARE(calls, QStringList({"a:"}));

        calls.clear();
        center.postAsync("n");
        QVERIFY(calls.isEmpty());
        QTRY_COMPARE(calls, QStringList({"a:"}));
    }

    void manualClockRunsSleepsAndTimersInOrder()
    {
        ManualClock clock;
        const QDateTime start = clock.now();
        QStringList events;
        auto sleeper = [&](int ms, QString name) -> QCoro::Task<> {
            const bool elapsed = co_await clock.sleep(std::chrono::milliseconds(ms));
            events << name + (elapsed ? "" : "!") + "@" + QString::number(start.msecsTo(clock.now()));
        };
        auto a = sleeper(300, "a");
        auto b = sleeper(100, "b");
        ClockTimer *timer = clock.createTimer(this);
        connect(timer, &ClockTimer::timeout, this, [&] { events << "t@" + QString::number(start.msecsTo(clock.now())); });
        timer->start(150ms);
        clock.advance(320ms);
        QCOMPARE(events, QStringList({"b@100", "t@150", "a@300", "t@300"}));
        QCOMPARE(start.msecsTo(clock.now()), 320);
        timer->stop();
        QCOMPARE(clock.activeTimerCount(), 0);
    }

    void cancelledSleepEndsEarly()
    {
        ManualClock clock;
        CancellationToken token;
        std::optional<bool> result;
        auto task = [&]() -> QCoro::Task<> { result = co_await clock.sleep(10s, token); }();
        token.cancel();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(result, std::optional<bool>(false));
        QVERIFY(!hushwend::test::await(clock.sleep(1s, token)));
    }

    void referenceDatesAndExactIntegers()
    {
        QCOMPARE(Json::toReferenceSeconds(QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1), Qt::UTC)), 1.0);
        QCOMPARE(Json::fromReferenceSeconds(86400.5), QDateTime(QDate(2001, 1, 2), QTime(0, 0, 0, 500), Qt::UTC));

        const auto doc = QJsonDocument::fromJson(R"({"big":9007199254740993,"f":1.5,"s":"7","n":null,"b":true})");
        const QJsonObject o = doc.object();
        QCOMPARE(Json::exactInteger(o["big"]), std::optional<qint64>(9007199254740993LL));
        QCOMPARE(Json::exactInteger(o["f"]), std::optional<qint64>());
        QCOMPARE(Json::lossyString(o["big"]), std::optional<QString>("9007199254740993"));
        QCOMPARE(Json::lossyString(o["s"]), std::optional<QString>("7"));
        QCOMPARE(Json::lossyString(o["b"]), std::optional<QString>());

        Json::Reader lenient(o);
        QCOMPARE(lenient.lossyNumber("s"), std::optional<double>(7));
        QVERIFY(!lenient.string("n"));
        QVERIFY(!lenient.failed());
        Json::Reader strict(o);
        QVERIFY(!strict.string("big"));
        QVERIFY(strict.failed());
        Json::Reader required(o);
        required.requireString("missing");
        QVERIFY(required.failed());
    }

    void serviceAddressesArePlainOnlyOnLoopback_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://api.example.org/app-api" << true;
        QTest::newRow("wss") << "wss://chat.example.org:10143/x" << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:8080/app-api" << true;
        QTest::newRow("ws localhost") << "ws://localhost:1/x" << true;
        QTest::newRow("ws v6 loopback") << "ws://[::1]:1/x" << true;
        QTest::newRow("http remote") << "http://api.example.org/app-api" << false;
        QTest::newRow("ws private") << "ws://192.168.1.2/x" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
    }
    void serviceAddressesArePlainOnlyOnLoopback()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(ServiceEndpoints::isAllowed(QUrl(url)), allowed);
    }

    void privateFilesAndTheFoldersMadeForThemAreTheUsersAlone()
    {
        QTemporaryDir root;
        const QString file = root.filePath(QStringLiteral("a/b/c/data.json"));
        QVERIFY(PrivateFiles::writeAtomically(file, "{}"));
        QCOMPARE(hushwend::test::posixMode(file), 0600);
        for (const char *folder : {"a", "a/b", "a/b/c"})
            QCOMPARE(hushwend::test::posixMode(root.filePath(QString::fromLatin1(folder))), 0700);
    }
};

QTEST_GUILESS_MAIN(TestFoundation)
#include "tst_foundation.moc"
