/*
 * Tests of MemoryStreamingAudioResource against a ScriptedHttpServer. The server sends part of a
 * response and holds the rest back until release or releaseAll, which lets each test check
 * buffered-duration estimates and media-loading requests as bytes arrive. Requests are registered
 * through shouldWaitForLoadingOfRequestedResource, before or after start. They are answered from
 * the bytes in memory as far as they reach, then finished or failed when the transfer ends, is
 * cancelled or breaks. PCM is served with a 44-byte WAVE header in front, which the request
 * offsets include. Separate tests cover MP3 frame-header parsing, rejected responses, addresses
 * that are not web addresses, and PCM formats too large for a WAVE header.
 */
#include "audio/MemoryStreamingAudioResource.h"

#include "ScriptedHttpServer.h"

#include <QTest>
#include <QtEndian>

using namespace quorril;
using hushwend::test::ScriptedHttpServer;
using Kind = AudioStreamError::Kind;

// Allows optional<int> as a QTest data column.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {
// A request as a media player makes it, recording what it is given.
struct Requester {
    MediaLoadingRequest request;
    QByteArray received;
    Requester(bool info, std::optional<MediaLoadingRequest::DataRequest> data) : request(info, data)
    {
        // The lambda captures this, so a Requester must stay where it was built while the request
        // can still emit.
        QObject::connect(&request, &MediaLoadingRequest::dataReceived, [this](const QByteArray &d) { received += d; });
    }
};
MediaLoadingRequest::DataRequest range(qint64 offset, qint64 length)
{
    return {offset, length, false, 0};
}
MediaLoadingRequest::DataRequest toEnd(qint64 offset)
{
    return {offset, 0, true, 0};
}
// 128 kbit/s MPEG-1 Layer III frame headers after a tag without sync patterns.
QByteArray mp3Body(qsizetype tagBytes, qsizetype size)
{
    // A tag of 'T' bytes, then repeated 417-byte frames (a 4-byte header and 413 filler bytes),
    // cut to exactly size bytes.
    QByteArray body(tagBytes, 'T');
    while (body.size() < size)
        body += QByteArray::fromHex("FFFB9000") + QByteArray(413, '\x11');
    return body.left(size);
}
} // namespace

class TestMemoryStreamingAudioResource : public QObject {
    Q_OBJECT
    ScriptedHttpServer *server = nullptr;

private Q_SLOTS:
    void init()
    {
        server = new ScriptedHttpServer(this);
        QVERIFY(server->listen());
    }
    void cleanup() { delete server; }

    void firstFrameHeader_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<std::optional<int>>("kbps");
        QTest::addColumn<int>("offset");
        QTest::newRow("MPEG-1 index 9") << QByteArray::fromHex("FFFB9000") << std::optional(128) << 0;
        QTest::newRow("MPEG-2") << QByteArray::fromHex("FFF39000") << std::optional(80) << 0;
        QTest::newRow("MPEG-2.5") << QByteArray::fromHex("FFE39000") << std::optional(80) << 0;
        QTest::newRow("free format skipped") << QByteArray::fromHex("FFFB00FFFB9000") << std::optional(128) << 3;
        QTest::newRow("bad index skipped") << QByteArray::fromHex("FFFBF0FFF3A000") << std::optional(96) << 3;
        QTest::newRow("reserved version skipped") << QByteArray::fromHex("FFEB9000") << std::optional<int>() << 0;
        QTest::newRow("layer II skipped") << QByteArray::fromHex("FFFD9000") << std::optional<int>() << 0;
        QTest::newRow("three bytes") << QByteArray::fromHex("FFFB90") << std::optional<int>() << 0;
        QTest::newRow("header beyond 128 KiB") << QByteArray(131072, '\0') + QByteArray::fromHex("FFFB9000")
                                               << std::optional<int>() << 0;
    }
    // mp3AudioInfo returns the bitrate and offset of the first usable frame header. In the
    // "skipped" rows an unusable candidate at offset 0 is passed over and the header 3 bytes later
    // is found. Where no usable header is found, it returns nothing.
    void firstFrameHeader()
    {
        QFETCH(QByteArray, data);
        QFETCH(std::optional<int>, kbps);
        QFETCH(int, offset);
        const auto info = MemoryStreamingAudioResource::mp3AudioInfo(data);
        QCOMPARE(info.has_value(), kbps.has_value());
        if (info) {
            QCOMPARE(info->bitrateKbps, *kbps);
            QCOMPARE(info->firstFrameOffset, offset);
        }
    }

    void mp3EstimateReachesThirtySecondsAfterTheTag()
    {
        // The estimate counts bytes after the 4096-byte tag. The first 484095 bytes give (484095 -
        // 4096) * 8 / 128000 = 29.9999375 s. Releasing one more byte makes it exactly 30 s.
        const QByteArray body = mp3Body(4096, 600000);
        server->setResponse("/track.mp3", {200, body, true, {}, 484095});
        MemoryStreamingAudioResource resource(server->url("/track.mp3"), MemoryStreamingAudioFormat::mp3());
        // Each call returns a new memory-audio URL ending in .mp3.
        const QUrl a = resource.assetURL(), b = resource.assetURL();
        QVERIFY(a != b);
        QCOMPARE(a.scheme(), "memory-audio");
        QVERIFY(a.path().endsWith(".mp3"));
        resource.start();
        QTRY_COMPARE(resource.estimatedBufferedDuration(), (484095 - 4096) * 8 / 128000.0);
        QVERIFY(!resource.hasBufferedThirtySeconds());
        server->release(1);
        QTRY_VERIFY(resource.hasBufferedThirtySeconds());
        QVERIFY(!resource.isDownloadFinished());
        server->releaseAll();
        QTRY_VERIFY(resource.isDownloadFinished());
        QVERIFY(!resource.error());

        // The request must not be cached, must not be compressed, and must carry no cookie or
        // authorization header.
        const auto &headers = server->requestHeaders.first();
        QCOMPARE(headers.value("cache-control"), "no-store");
        QCOMPARE(headers.value("accept-encoding"), "identity");
        QVERIFY(!headers.contains("cookie") && !headers.contains("authorization"));
    }

    void mp3WithoutFrameHeaderEstimatesNothing()
    {
        // Without a frame header there is no bitrate, so the estimate stays 0. The download still
        // finishes without error.
        server->setResponse("/noise.mp3", {200, QByteArray(200000, 'x')});
        MemoryStreamingAudioResource resource(server->url("/noise.mp3"), MemoryStreamingAudioFormat::mp3());
        resource.start();
        QTRY_VERIFY(resource.isDownloadFinished());
        QCOMPARE(resource.estimatedBufferedDuration(), 0.0);
        QVERIFY(!resource.error());
    }

    void requestsAreServedAsBytesArrive()
    {
        QByteArray pcm(2'000'000, '\0');
        // Bytes follow a 251-byte cycle, so a misplaced range compares unequal.
        for (qsizetype i = 0; i < pcm.size(); ++i)
            pcm[i] = char(i % 251);
        server->setResponse("/sutra.pcm", {200, pcm, true, {}, 100});
        MemoryStreamingAudioResource resource(server->url("/sutra.pcm"),
                                              MemoryStreamingAudioFormat::pcm(24000, 1, 16));
        // Four requests wait from before start: the 44-byte header, content information only, 100
        // bytes at offset 144, and everything to the end.
        Requester header(true, range(0, 44));
        Requester infoOnly(true, std::nullopt);
        Requester middle(false, range(144, 100));
        Requester all(false, toEnd(0));
        for (Requester *r : {&header, &infoOnly, &middle, &all})
            QVERIFY(resource.shouldWaitForLoadingOfRequestedResource(&r->request));
        QVERIFY(!header.request.isFinished()); // nothing before the response
        resource.start();

        QTRY_VERIFY(header.request.isFinished());
        QVERIFY(infoOnly.request.isFinished());
        // 2,000,000 body bytes plus the 44-byte WAVE header, offered as audio/wav with byte-range
        // access.
        QCOMPARE(infoOnly.request.contentInformation().contentLength, 2'000'044);
        QCOMPARE(infoOnly.request.contentInformation().contentType, "audio/wav");
        QVERIFY(infoOnly.request.contentInformation().byteRangeAccessSupported);
        QCOMPARE(header.received.size(), 44);
        // The RIFF size at offset 4 is the total minus 8. The byte rate at 28 is 24000 * 1 * 2.
        // The block size at 32 is 2 bytes.
        QCOMPARE(qFromLittleEndian<uint32_t>(header.received.constData() + 4), 2'000'036u);
        QCOMPARE(qFromLittleEndian<uint32_t>(header.received.constData() + 28), 48000u);
        QCOMPARE(qFromLittleEndian<uint16_t>(header.received.constData() + 32), 2);

        // Offset 144 is received byte 100: the request waits, then fills piecewise.
        QTRY_COMPARE(all.received.size(), 144);
        QVERIFY(middle.received.isEmpty() && !middle.request.isFinished());
        server->release(50);
        QTRY_COMPARE(middle.received, pcm.mid(100, 50));
        // This brings the body to 1,440,000 bytes, 30 s at 48000 bytes per second, so the estimate
        // is exactly 30.0.
        server->release(1'440'000 - 150);
        QTRY_VERIFY(middle.request.isFinished());
        QCOMPARE(middle.received, pcm.mid(100, 100));
        QTRY_VERIFY(resource.hasBufferedThirtySeconds());
        QCOMPARE(resource.estimatedBufferedDuration(), 30.0);

        // Everything announced is in memory, yet a request to the end waits for the end.
        server->release(pcm.size());
        QTRY_COMPARE(all.received.size(), 2'000'044);
        // All bytes have arrived, but a request to the end finishes only once the download itself
        // has finished.
        QVERIFY(!all.request.isFinished() || resource.isDownloadFinished());
        server->releaseAll();
        QTRY_VERIFY(all.request.isFinished());
        QCOMPARE(all.received.mid(44), pcm);

        // After the end, new requests are answered from memory at once.
        Requester late(false, range(1000, 10));
        // Once the download has finished, the request is answered and finished inside this call.
        resource.shouldWaitForLoadingOfRequestedResource(&late.request);
        QVERIFY(late.request.isFinished());
        QCOMPARE(late.received, all.received.mid(1000, 10));
    }

    void unacceptableResponses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("announce");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("pcm");
        QTest::addColumn<std::optional<int>>("error");
        const auto invalid = std::optional(int(Kind::invalidResponse));
        const auto tooLarge = std::optional(int(Kind::audioTooLarge));
        // Any 2xx status is accepted. A 3xx or 4xx status, a missing length or a zero length is
        // invalid.
        QTest::newRow("200") << 200 << true << 10ll << false << std::optional<int>();
        QTest::newRow("299") << 299 << true << 10ll << false << std::optional<int>();
        QTest::newRow("300") << 300 << true << 10ll << false << invalid;
        QTest::newRow("404") << 404 << true << 10ll << false << invalid;
        QTest::newRow("no length") << 200 << false << 10ll << false << invalid;
        QTest::newRow("length 0") << 200 << true << 0ll << false << invalid;
        // 4,294,967,252 is 2^32 - 44. With the 44-byte header it no longer fits the WAVE header's
        // 32-bit sizes.
        QTest::newRow("PCM beyond the WAVE header") << 200 << true << 4'294'967'252ll << true << tooLarge;
        // 600 MiB is over the memory cap.
        QTest::newRow("beyond the memory cap") << 200 << true << (600ll << 20) << false << tooLarge;
    }
    void unacceptableResponses()
    {
        QFETCH(int, status);
        QFETCH(bool, announce);
        QFETCH(qint64, length);
        QFETCH(bool, pcm);
        QFETCH(std::optional<int>, error);
        server->setResponse("/a", {status, QByteArray(10, 'a'), announce, length, 0});
        MemoryStreamingAudioResource resource(server->url("/a"), pcm ? MemoryStreamingAudioFormat::pcm(24000, 1, 16)
                                                                     : MemoryStreamingAudioFormat::mp3());
        Requester waiting(true, toEnd(0));
        resource.shouldWaitForLoadingOfRequestedResource(&waiting.request);
        resource.start();
        if (!error) {
            // An accepted response first hands the waiting request its content information, then
            // finishes once all bytes are released.
            QTRY_VERIFY(waiting.request.contentInformation().contentLength > 0);
            server->releaseAll();
            QTRY_VERIFY(resource.isDownloadFinished());
            QVERIFY(!resource.error());
            return;
        }
        QTRY_VERIFY(resource.isDownloadFinished());
        QVERIFY(waiting.request.isFinished());
        QCOMPARE(int(waiting.request.error()->kind()), *error);
        QTest::qWait(50); // the aborted transfer's own report changes nothing
        QCOMPARE(int(resource.error()->kind()), *error);
    }

    void cancelFailsWaitingRequestsAndDropsTheBytes()
    {
        server->setResponse("/t.mp3", {200, mp3Body(0, 50000), true, {}, 1000});
        MemoryStreamingAudioResource resource(server->url("/t.mp3"), MemoryStreamingAudioFormat::mp3());
        Requester waiting(false, toEnd(0));
        resource.shouldWaitForLoadingOfRequestedResource(&waiting.request);
        resource.start();
        QTRY_COMPARE(waiting.received.size(), 1000);
        // Cancelling finishes the download and fails the waiting request with cancelled. It also
        // drops the bytes, so the estimate falls back to 0.
        resource.cancel();
        QVERIFY(resource.isDownloadFinished());
        QCOMPARE(resource.error()->kind(), Kind::cancelled);
        QCOMPARE(waiting.request.error()->kind(), Kind::cancelled);
        QCOMPARE(resource.estimatedBufferedDuration(), 0.0);
    }

    void brokenTransferFailsAfterDeliveringWhatArrived()
    {
        server->setResponse("/t.mp3", {200, mp3Body(0, 50000), true, {}, 2000});
        MemoryStreamingAudioResource resource(server->url("/t.mp3"), MemoryStreamingAudioFormat::mp3());
        Requester waiting(false, toEnd(0));
        Requester forgotten(false, toEnd(0));
        resource.shouldWaitForLoadingOfRequestedResource(&waiting.request);
        resource.shouldWaitForLoadingOfRequestedResource(&forgotten.request);
        // A request cancelled by the player before start is never failed or finished later.
        resource.didCancelLoadingRequest(&forgotten.request);
        resource.start();
        QTRY_COMPARE(waiting.received.size(), 2000);
        // The 2000 bytes already delivered stay delivered. The aborted connection then fails both
        // the resource and the waiting request with transport.
        server->abortConnection();
        QTRY_VERIFY(resource.isDownloadFinished());
        QCOMPARE(resource.error()->kind(), Kind::transport);
        QCOMPARE(waiting.request.error()->kind(), Kind::transport);
        QVERIFY(!forgotten.request.isFinished());
    }

    void aBodyEndingShortOfItsLengthIsBroken()
    {
        // The reply ends without a network error after 5000 of 50000
        // announced bytes (its chunked coding ends there), which must not
        // pass for a complete file.
        const QByteArray part = mp3Body(0, 5000);
        // A single chunk of 5000 bytes followed by the terminating zero-length chunk.
        const QByteArray chunked = QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n0\r\n\r\n";
        server->setResponse("/t.mp3", {200, chunked, true, 50000, -1, "Transfer-Encoding: chunked\r\n"});
        MemoryStreamingAudioResource resource(server->url("/t.mp3"), MemoryStreamingAudioFormat::mp3());
        Requester waiting(false, toEnd(0));
        resource.shouldWaitForLoadingOfRequestedResource(&waiting.request);
        resource.start();
        QTRY_VERIFY(resource.isDownloadFinished());
        QCOMPARE(waiting.received.size(), 5000);
        QVERIFY(resource.error());
        QCOMPARE(resource.error()->kind(), Kind::transport);
        QCOMPARE(waiting.request.error()->kind(), Kind::transport);
    }

    void onlyWebAddressesAreFetched()
    {
        // A file address is refused inside start with unsupportedAddress, and no request reaches
        // the server.
        MemoryStreamingAudioResource resource(QUrl("file:///etc/passwd"), MemoryStreamingAudioFormat::mp3());
        resource.start();
        QVERIFY(resource.isDownloadFinished());
        QCOMPARE(resource.error()->kind(), Kind::unsupportedAddress);
        QCOMPARE(server->requestCount(), 0);
    }

    void pcmFormatMustFitAWaveHeader_data()
    {
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bitsPerSample");
        QTest::addColumn<bool>("fits");
        QTest::newRow("speech") << 24000 << 1 << 16 << true;
        QTest::newRow("no samples per second") << 0 << 1 << 16 << false;
        QTest::newRow("no channels") << 24000 << 0 << 16 << false;
        QTest::newRow("no bits") << 24000 << 1 << 0 << false;
        QTest::newRow("negative rate") << -1 << 1 << 8 << false;
        QTest::newRow("channels beyond 16 bits") << 8000 << 65536 << 8 << false;
        QTest::newRow("bits beyond 16 bits") << 8000 << 1 << 65536 << false;
        // The block size is channels * bits / 8. 65535 * 8 / 8 = 65535 fits in 16 bits; 65535 * 16
        // / 8 = 131070 does not.
        QTest::newRow("block of 65,535 bytes") << 1 << 65535 << 8 << true;
        QTest::newRow("block beyond 16 bits") << 1 << 65535 << 16 << false;
        // The byte rate 2,000,000,000 * 2 * 2 = 8e9 is past 2^32.
        QTest::newRow("byte rate beyond 32 bits") << 2'000'000'000 << 2 << 16 << false;
    }
    void pcmFormatMustFitAWaveHeader()
    {
        QFETCH(int, sampleRate);
        QFETCH(int, channels);
        QFETCH(int, bitsPerSample);
        QFETCH(bool, fits);
        server->setResponse("/a.pcm", {200, QByteArray(10, 'a'), true, {}, 0});
        MemoryStreamingAudioResource resource(server->url("/a.pcm"),
                                              MemoryStreamingAudioFormat::pcm(sampleRate, channels, bitsPerSample));
        Requester waiting(true, toEnd(0));
        resource.shouldWaitForLoadingOfRequestedResource(&waiting.request);
        resource.start();
        // An unfit format fails inside start with invalidResponse, fails the waiting request the
        // same way, and sends no request to the server.
        QCOMPARE(resource.isDownloadFinished(), !fits);
        if (fits) {
            QVERIFY(!resource.error());
            return;
        }
        QCOMPARE(resource.error()->kind(), Kind::invalidResponse);
        QCOMPARE(waiting.request.error()->kind(), Kind::invalidResponse);
        QCOMPARE(server->requestCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMemoryStreamingAudioResource)
#include "tst_memory_streaming_audio_resource.moc"
