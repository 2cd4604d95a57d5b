/*
 * Tests SharedOpusDecoder, a pool that gives each stream UUID its own libopus decoder, takes it
 * back when the stream finishes and hands it out again. Packets come from libopus's own encoder,
 * and a private ReferenceDecoder decodes the same packet sequence alone. Matching its output shows
 * that the pool keeps one continuous state per stream, resets recycled decoders and survives
 * rejected packets. decoderIdentity and the active and available counts let the tests watch which
 * decoder a stream holds.
 */
#include "audio/SharedOpusDecoder.h"

#include <QTest>
#include <QtMath>

#include <opus.h>

#include <thread>

using namespace quorril;

namespace {

// Packets made by libopus's own encoder: 20 ms frames of a tone at 24 kHz mono.
QList<QByteArray> encodeTone(double frequency, int frames)
{
    int error = 0;
    OpusEncoder *encoder = opus_encoder_create(24000, 1, OPUS_APPLICATION_VOIP, &error);
    Q_ASSERT(encoder && error == OPUS_OK);
    QList<QByteArray> packets;
    // 480 samples is 20 ms at 24 kHz.
    constexpr int frameSize = 480;
    for (int f = 0; f < frames; ++f) {
        opus_int16 pcm[frameSize];
        for (int i = 0; i < frameSize; ++i)
            pcm[i] = opus_int16(8000 * std::sin(2 * M_PI * frequency * (f * frameSize + i) / 24000.0));
        unsigned char out[1500];
        const int length = opus_encode(encoder, pcm, frameSize, out, sizeof out);
        Q_ASSERT(length > 0);
        packets << QByteArray(reinterpret_cast<const char *>(out), length);
    }
    opus_encoder_destroy(encoder);
    return packets;
}

// A private decoder that sees the same packets: what one continuous decoder state yields.
class ReferenceDecoder {
public:
    ReferenceDecoder() { m_decoder = opus_decoder_create(24000, 1, &m_error); }
    ~ReferenceDecoder() { opus_decoder_destroy(m_decoder); }
    QByteArray decode(const QByteArray &packet)
    {
        // 2880 samples is 120 ms at 24 kHz, the longest duration one Opus packet can hold.
        opus_int16 pcm[2880];
        const int n = opus_decode(m_decoder, reinterpret_cast<const unsigned char *>(packet.constData()),
                                  int(packet.size()), pcm, 2880, 0);
        // A negative return is a libopus error and yields an empty array. Otherwise n samples
        // become n * 2 bytes of 16-bit PCM.
        return n < 0 ? QByteArray() : QByteArray(reinterpret_cast<const char *>(pcm), n * 2);
    }

private:
    int m_error = 0;
    OpusDecoder *m_decoder = nullptr;
};

// Code 3 (arbitrary frame count) announcing zero frames: libopus rejects it.
const QByteArray corruptPacket = QByteArray::fromHex("0300");

} // namespace

class TestSharedOpusDecoder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesEachStreamWithItsOwnContinuousState()
    {
        SharedOpusDecoder pool;
        const auto low = encodeTone(220, 25);
        const auto high = encodeTone(1250, 25);
        ReferenceDecoder lowReference, highReference;
        const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
        // Interleaving the two streams packet by packet means a shared decoder state would mix the
        // tones and break both comparisons.
        for (int i = 0; i < low.size(); ++i) {
            const QByteArray pcmA = pool.decode(low[i], a);
            const QByteArray pcmB = pool.decode(high[i], b);
            QCOMPARE(pcmA.size(), 960); // 480 samples of 20 ms
            QCOMPARE(pcmA, lowReference.decode(low[i]));
            QCOMPARE(pcmB, highReference.decode(high[i]));
        }
        QCOMPARE(pool.activeDecoderCount(), 2);
        QVERIFY(pool.decoderIdentity(a) != pool.decoderIdentity(b));
    }

    void recyclesFinishedDecodersLastReturnedFirst()
    {
        SharedOpusDecoder pool;
        const auto packets = encodeTone(440, 3);
        const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
        pool.decode(packets[0], a);
        pool.decode(packets[0], b);
        const void *decoderA = pool.decoderIdentity(a);
        const void *decoderB = pool.decoderIdentity(b);
        // Finishing returns a first and b second, so b is on top of the free list.
        pool.finishStream(a);
        pool.finishStream(b);
        QCOMPARE(pool.activeDecoderCount(), 0);
        QCOMPARE(pool.availableDecoderCount(), 2);

        // A recycled decoder was reset: a new stream decodes as from a fresh state.
        const QUuid c = QUuid::createUuid();
        ReferenceDecoder fresh;
        QCOMPARE(pool.decode(packets[1], c), fresh.decode(packets[1]));
        // Last returned first: c gets b's decoder, and the next new stream, d, gets a's.
        QCOMPARE(pool.decoderIdentity(c), decoderB);
        QCOMPARE(pool.availableDecoderCount(), 1);
        const QUuid d = QUuid::createUuid();
        pool.decode(packets[0], d);
        QCOMPARE(pool.decoderIdentity(d), decoderA);
        QCOMPARE(pool.availableDecoderCount(), 0);
    }

    void finishingAnUnknownOrFinishedStreamChangesNothing()
    {
        SharedOpusDecoder pool;
        const QUuid a = QUuid::createUuid();
        pool.finishStream(a);
        QCOMPARE(pool.availableDecoderCount(), 0);
        pool.decode(encodeTone(440, 1)[0], a);
        pool.finishStream(a);
        // The second finish of the same stream adds nothing, so the free list holds one decoder,
        // not two.
        pool.finishStream(a);
        QCOMPARE(pool.availableDecoderCount(), 1);
        QCOMPARE(pool.activeDecoderCount(), 0);
    }

    void rejectedPacketKeepsTheStreamsDecoder()
    {
        SharedOpusDecoder pool;
        const auto packets = encodeTone(330, 4);
        const QUuid a = QUuid::createUuid();
        ReferenceDecoder reference;
        QCOMPARE(pool.decode(packets[0], a), reference.decode(packets[0]));
        const void *decoder = pool.decoderIdentity(a);
        try {
            pool.decode(corruptPacket, a);
            QFAIL("a corrupt packet decoded");
        } catch (const OpusDecodingError &error) {
            QCOMPARE(error.kind(), OpusDecodingError::Kind::decodingFailed);
            QVERIFY(error.code() < 0);
            QCOMPARE(error.message(), QString::fromUtf8(opus_strerror(error.code())));
            // The thrown error must equal one rebuilt from its own code and message, with the
            // message taken from opus_strerror.
            QCOMPARE(error, OpusDecodingError::decodingFailed(error.code(), error.message()));
        }
        QCOMPARE(pool.decoderIdentity(a), decoder);
        // The reference also sees the corrupt packet, so both decoders have had the same input
        // when the remaining packets are compared.
        reference.decode(corruptPacket);
        for (int i = 1; i < packets.size(); ++i)
            QCOMPARE(pool.decode(packets[i], a), reference.decode(packets[i]));
    }

    void oversizedPacketFailsBeforeTouchingThePool()
    {
        SharedOpusDecoder pool;
        static const char byte = 0;
        // Only the length is looked at: the view's bytes are never read.
        const QByteArrayView huge(&byte, SharedOpusDecoder::maxPacketBytes + 1);
        try {
            pool.decode(huge, QUuid::createUuid());
            QFAIL("an oversized packet was accepted");
        } catch (const OpusDecodingError &error) {
            QCOMPARE(error, OpusDecodingError::packetTooLarge());
        }
        // No decoder was taken from the pool, so the size check runs before any decoder is
        // assigned to the stream.
        QCOMPARE(pool.activeDecoderCount(), 0);
    }

    void emptyPacketReachesTheCodec()
    {
        SharedOpusDecoder pool;
        const QUuid a = QUuid::createUuid();
        pool.decode(encodeTone(440, 1)[0], a);
        // libopus treats an empty packet as a lost one and conceals it.
        const QByteArray concealed = pool.decode(QByteArrayView(), a);
        // The concealed output must be whole 16-bit samples, at most one 120 ms frame, and the
        // stream keeps its decoder.
        QVERIFY(concealed.size() % 2 == 0);
        QVERIFY(concealed.size() <= 2880 * 2);
        QCOMPARE(pool.activeDecoderCount(), 1);
    }

    void concurrentStreamsFromSeveralThreads()
    {
        SharedOpusDecoder pool;
        const auto packets = encodeTone(500, 50);
        QByteArray expected;
        {
            ReferenceDecoder reference;
            for (const auto &p : packets)
                expected += reference.decode(p);
        }
        // Each thread appends only to its own element, and the elements are read after every join.
        QList<QByteArray> results(4);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                const QUuid stream = QUuid::createUuid();
                for (const auto &p : packets)
                    results[t] += pool.decode(p, stream);
                pool.finishStream(stream);
            });
        }
        for (auto &thread : threads)
            thread.join();
        for (const auto &result : results)
            QCOMPARE(result, expected);
        // The four streams each finish, so at most four decoders can have been created and
        // returned.
        QVERIFY(pool.availableDecoderCount() <= 4);
    }
};

QTEST_GUILESS_MAIN(TestSharedOpusDecoder)
#include "tst_shared_opus_decoder.moc"
