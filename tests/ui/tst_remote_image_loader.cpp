/*
 * Tests the conversation image loader, its shared cache and the downloader against a loopback HTTP
 * server of the test's own, which scripts replies per path and counts requests. A ManualClock
 * handed to each loader decides when retry pauses end, so tests step time instead of sleeping.
 * qWaitFor is still needed because network replies arrive through the event loop. init empties the
 * shared cache and the request counts, so no load can be served by an earlier test's result.
 */
#include "LogCapture.h"
#include "TestSupport.h"
#include "common/RemoteImageDownloader.h"
#include "ui/ConversationRemoteImageCache.h"
#include "ui/ConversationRemoteImageLoader.h"
#include "ManualClock.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace quorril;
using namespace std::chrono_literals;
using State = ConversationRemoteImageLoader::State;

namespace {
// A scripted answer: the status code, the body, and a delay in milliseconds before it is sent.
struct Reply {
    int status = 200;
    QByteArray body;
    int delayMs = 0;
};

// A loopback HTTP server that answers GET <path> with a scripted reply,
// optionally late, and counts the requests per path. A client that hangs up
// before a late reply is simply not answered.
class ImageServer : public QObject {
public:
    // Each accepted socket is parented to the server object, so it is deleted with it at the
    // latest, and it deletes itself once the client disconnects.
    ImageServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // Listens on a loopback port chosen by the system. url then builds addresses with that port.
    bool start() { return m_server.listen(QHostAddress::LocalHost); }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    void route(const QString &path, Reply reply) { m_routes[path] = reply; }
    int requests(const QString &path) const { return m_counts.value(path); }
    void reset() { m_counts.clear(); }

private:
    void serve(QTcpSocket *socket)
    {
        // Data is buffered per socket because one request may arrive over several readyRead
        // signals.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        // The path is the second space-separated word of the request line, e.g. "GET
        // /images/ok.png HTTP/1.1" gives "/images/ok.png".
        const QString path = QString::fromLatin1(buffer.split(' ').value(1));
        // The buffer is dropped once the headers are complete, so the map does not keep the socket
        // pointer after the reply.
        m_buffers.remove(socket);
        ++m_counts[path];
        // An unrouted path gets a 404 with a short body and no delay.
        const Reply reply = m_routes.value(path, Reply{404, "no route", 0});
        // The guard turns null if the socket is deleted during the delay, e.g. after the client
        // hung up, and the late reply is then skipped.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(reply.delayMs, this, [guard, reply] {
            if (!guard || guard->state() != QAbstractSocket::ConnectedState)
                return;
            // Content-Length and "Connection: close" let the client read the body to its end. The
            // reason phrase is only X.
            guard->write("HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\nContent-Length: "
                         + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body);
            guard->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QHash<QString, Reply> m_routes;
    QHash<QString, int> m_counts;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// Encodes a 4 by 3 image filled with one colour as PNG. Tests check that size, and the colour of
// pixel (0, 0) after decoding.
QByteArray pngBytes(QColor color)
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

class TestRemoteImageLoader : public QObject {
    Q_OBJECT
    ImageServer m_server;

    QUrl imageUrl(const QString &name) const { return m_server.url(QStringLiteral("/images/") + name); }
    int requestsFor(const QString &name) const { return m_server.requests(QStringLiteral("/images/") + name); }
    void route(const QString &name, Reply reply) { m_server.route(QStringLiteral("/images/") + name, reply); }
    // Runs the event loop for up to five seconds. A false result means the state never came.
    static bool waitForState(ConversationRemoteImageLoader &loader, State state)
    {
        return QTest::qWaitFor([&] { return loader.state() == state; }, 5000);
    }
    // Loads, lets both pauses between the three tries pass, and waits for the failure.
    static bool loadUntilFailed(ConversationRemoteImageLoader &loader, ManualClock &clock)
    {
        loader.load();
        if (!QTest::qWaitFor([&] { return loader.attempt() == 1; }, 5000))
            return false;
        // The first pause is 400 ms and the second 800 ms. The third try fails with no pause after
        // it.
        clock.advance(400ms);
        if (!QTest::qWaitFor([&] { return loader.attempt() == 2; }, 5000))
            return false;
        clock.advance(800ms);
        return waitForState(loader, State::failed);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }
    void init()
    {
        // The cache is shared process-wide, so it must be emptied here. Otherwise a URL loaded in
        // an earlier test would be served without a request.
        ConversationRemoteImageCache::shared().clear();
        m_server.reset();
    }

    void loadsThenServesFromCacheWithoutRequest()
    {
        route(QStringLiteral("ok.png"), Reply{200, pngBytes(Qt::red)});
        ManualClock clock;
        ConversationRemoteImageLoader first(imageUrl(QStringLiteral("ok.png")), clock);
        first.load();
        // For an image that is not cached, load sets loading synchronously and the reply comes
        // later.
        QCOMPARE(first.state(), State::loading);
        QVERIFY(waitForState(first, State::loaded));
        QCOMPARE(first.image().size(), QSize(4, 3));
        QCOMPARE(requestsFor(QStringLiteral("ok.png")), 1);

        ConversationRemoteImageLoader second(imageUrl(QStringLiteral("ok.png")), clock);
        QSignalSpy states(&second, &ConversationRemoteImageLoader::stateChanged);
        second.load();
        QCOMPARE(second.state(), State::loaded); // at once, never loading
        // A cache hit emits exactly one stateChanged, straight to loaded.
        QCOMPARE(states.size(), 1);
        QCOMPARE(requestsFor(QStringLiteral("ok.png")), 1);
    }

    void failingBodiesAreTriedThreeTimesWithPauses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("404") << 404 << QByteArray("missing");
        // A 200 whose body does not decode as an image must fail just as an error status does.
        QTest::newRow("html page with 200") << 200 << QByteArray("<html>error</html>");
    }
    void failingBodiesAreTriedThreeTimesWithPauses()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // The name holds the status, so the two rows use different paths and keep separate counts.
        const QString name = QStringLiteral("bad-%1").arg(status);
        route(name, Reply{status, body});
        ManualClock clock;
        ConversationRemoteImageLoader loader(imageUrl(name), clock);
        loader.load();
        QVERIFY(QTest::qWaitFor([&] { return loader.attempt() == 1; }, 5000));
        QCOMPARE(loader.state(), State::loading); // pausing
        // At 399 ms the pause is not over and no second request has been sent. The next
        // millisecond ends it.
        clock.advance(399ms);
        QCOMPARE(requestsFor(name), 1);
        clock.advance(1ms);
        QVERIFY(QTest::qWaitFor([&] { return loader.attempt() == 2; }, 5000));
        QCOMPARE(requestsFor(name), 2);
        // The second pause is 800 ms: 799 ms sends nothing, and the 800th millisecond starts the
        // third and last try.
        clock.advance(799ms);
        QCOMPARE(requestsFor(name), 2);
        clock.advance(1ms);
        QVERIFY(waitForState(loader, State::failed));
        QCOMPARE(requestsFor(name), 3);
        // Failures are not cached.
        QVERIFY(ConversationRemoteImageCache::shared().image(imageUrl(name)).isNull());

        // Shown again after failing: one more try, and failing again needs no pause.
        loader.load();
        QCOMPARE(loader.state(), State::loading);
        QVERIFY(waitForState(loader, State::failed));
        // Only one more request is sent, so the total goes from 3 to 4.
        QCOMPARE(requestsFor(name), 4);
    }

    void failureLogLeavesOutTheSignedQuery()
    {
        hushwend::test::LogCapture log("hushwend.ui");
        ManualClock clock;
        ConversationRemoteImageLoader loader(imageUrl(QStringLiteral("signed.png?Signature=s3cr3t")), clock);
        QVERIFY(loadUntilFailed(loader, clock));
        // The failure log must name the URL without its query: the plain path appears and the
        // signature value does not.
        QVERIFY2(log.text().contains(imageUrl(QStringLiteral("signed.png")).toString()), qPrintable(log.text()));
        QVERIFY2(!log.text().contains(QLatin1String("s3cr3t")), qPrintable(log.text()));
    }

    void staleResultIsDroppedWhenTheUrlChanges()
    {
        // The slow reply waits 300 ms, which is long enough for the URL to change while its
        // request is in flight.
        route(QStringLiteral("slow.png"), Reply{200, pngBytes(Qt::blue), 300});
        route(QStringLiteral("fast.png"), Reply{200, pngBytes(Qt::green)});
        ManualClock clock;
        ConversationRemoteImageLoader loader(imageUrl(QStringLiteral("slow.png")), clock);
        loader.load();
        // Waiting for the server to count the request makes sure the slow download is really under
        // way before the switch.
        QVERIFY(QTest::qWaitFor([&] { return requestsFor(QStringLiteral("slow.png")) == 1; }, 5000));
        loader.updateURL(imageUrl(QStringLiteral("fast.png")));
        // Changing the URL resets the try count to 0.
        QCOMPARE(loader.attempt(), 0);
        QVERIFY(waitForState(loader, State::loaded));
        QCOMPARE(loader.image().pixelColor(0, 0), QColor(Qt::green));
        QTest::qWait(500); // the slow reply would have arrived by now
        QCOMPARE(loader.image().pixelColor(0, 0), QColor(Qt::green));
        // The dropped result is not put in the cache either.
        QVERIFY(ConversationRemoteImageCache::shared().image(imageUrl(QStringLiteral("slow.png"))).isNull());

        QSignalSpy urls(&loader, &ConversationRemoteImageLoader::urlChanged);
        // Setting the same URL again emits no urlChanged.
        loader.updateURL(imageUrl(QStringLiteral("fast.png")));
        QCOMPARE(urls.size(), 0);
    }

    void missingFileFailsAndOtherSchemesAreRefused_data()
    {
        // Each row must end in failed through the same tries and pauses that a network failure
        // goes through.
        QTest::addColumn<QUrl>("url");
        QTest::newRow("missing file") << QUrl::fromLocalFile(QStringLiteral("/nonexistent/hushwend.png"));
        QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://127.0.0.1/x.png"));
        QTest::newRow("data") << QUrl(QStringLiteral("data:image/png;base64,AAAA"));
    }
    void missingFileFailsAndOtherSchemesAreRefused()
    {
        QFETCH(QUrl, url);
        ManualClock clock;
        ConversationRemoteImageLoader loader(url, clock);
        QVERIFY(loadUntilFailed(loader, clock));
    }

    void localFileLoads()
    {
        // The file is written into a temporary folder, which is removed when dir goes out of
        // scope.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("reminder.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pngBytes(Qt::yellow));
        file.close();
        ManualClock clock;
        ConversationRemoteImageLoader loader(QUrl::fromLocalFile(path), clock);
        loader.load();
        QVERIFY(waitForState(loader, State::loaded));
    }

    void downloadsAreBoundedInSize()
    {
        route(QStringLiteral("huge.png"), Reply{200, pngBytes(Qt::red)});
        RemoteImageDownloader downloader;
        // The 16-byte limit is smaller than the PNG body, so the fetch must end with ok false
        // instead of returning the image.
        downloader.setByteLimit(16);
        bool done = false;
        RemoteImageDownloader::Result result;
        // The callback stores the result, and done ends the wait below.
        downloader.fetch(imageUrl(QStringLiteral("huge.png")), this, [&](const auto &r) {
            result = r;
            done = true;
        });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 5000));
        QVERIFY(!result.ok);
    }

    void cacheIsBoundedInBytes()
    {
        // Room for exactly two 100 by 100 ARGB32 images at 4 bytes a pixel, which is 80000 bytes.
        ConversationRemoteImageCache cache(100 * 100 * 4 * 2);
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(Qt::red);
        // Five inserts of 40000 bytes each overflow the limit. copy gives each insert its own
        // image data.
        for (int i = 0; i < 5; ++i)
            cache.insert(QUrl(QStringLiteral("https://example.invalid/%1.png").arg(i)), image.copy());
        QVERIFY(cache.totalBytes() <= cache.byteLimit());
        // The newest entry is kept and the first one inserted is gone.
        QVERIFY(!cache.image(QUrl(QStringLiteral("https://example.invalid/4.png"))).isNull());
        QVERIFY(cache.image(QUrl(QStringLiteral("https://example.invalid/0.png"))).isNull());
    }
};

QTEST_MAIN(TestRemoteImageLoader)
#include "tst_remote_image_loader.moc"
