/*
 * Checks WavEncoder's 44-byte header against a hand-built layout, WavPCMExtractor's chunk walk
 * over valid and malformed RIFF files, and MP3Encoder's input limits and output buffer sizing. The
 * helpers build little-endian fields and chunks whose declared length can differ from the body
 * given. This models truncated files and oversized lengths.
 */
#include "audio/MP3Encoder.h"
#include "audio/WavEncoder.h"
#include "audio/WavPCMExtractor.h"

#include <QTest>
#include <QtEndian>

using namespace quorril;

namespace {
QByteArray le32(uint32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}
QByteArray le16(uint16_t v)
{
    char b[2];
    qToLittleEndian(v, b);
    return QByteArray(b, 2);
}
// The declared length is passed separately from the body, so a chunk can claim more or fewer bytes
// than it holds.
QByteArray chunk(const QByteArray &id, const QByteArray &body, uint32_t declaredLength)
{
    return id + le32(declaredLength) + body;
}
// A PCM fmt chunk for 1 channel, 16000 Hz, 32000 bytes per second, block align 2 and 16 bits.
const QByteArray fmtChunk = chunk("fmt ", le16(1) + le16(1) + le32(16000) + le32(32000) + le16(2) + le16(16), 16);
} // namespace

class TestWavMp3Codecs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wavHeaderLayout()
    {
        const QByteArray wav = WavEncoder::encode(QByteArray("\x01\x02\x03\x04", 4), 24000, 1, 16);
        // The RIFF size of 40 is 36 header bytes after the size field plus 4 data bytes. The byte
        // rate is 24000 × 1 × 2 = 48000.
        const QByteArray expected = "RIFF" + le32(40) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(1)
                                    + le32(24000) + le32(48000) + le16(2) + le16(16) + "data" + le32(4)
                                    + QByteArray("\x01\x02\x03\x04", 4);
        QCOMPARE(wav, expected);

        const QByteArray empty = WavEncoder::encode({}, 24000, 1, 16);
        QCOMPARE(empty.size(), 44);
        // Offset 4 is the RIFF size, and offset 40 is the data chunk length.
        QCOMPARE(qFromLittleEndian<uint32_t>(empty.constData() + 4), 36u);
        QCOMPARE(qFromLittleEndian<uint32_t>(empty.constData() + 40), 0u);
        // Three channels of 12 bits: byte rate and block align drop the remainder of /8.
        const QByteArray odd = WavEncoder::encode({}, 11025, 3, 12);
        // 11025 × 3 × 12 is 396900, and dividing by 8 gives 49612, with the .5 dropped. Block
        // align 36 / 8 gives 4.
        QCOMPARE(qFromLittleEndian<uint32_t>(odd.constData() + 28), 11025u * 3 * 12 / 8);
        QCOMPARE(qFromLittleEndian<uint16_t>(odd.constData() + 32), uint16_t(3 * 12 / 8));
        // 70000 channels does not fit the 16-bit channel field, so the encoder returns an empty
        // array.
        QVERIFY(WavEncoder::encode({}, 24000, 70000, 16).isEmpty());
    }

    void chunkWalk_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QByteArray>("pcm");
        const QByteArray pcm = QByteArray("abcdefgh");
        const QByteArray riff = "RIFF" + le32(0) + "WAVE";
        QTest::newRow("written by the encoder") << WavEncoder::encode(pcm, 24000, 1, 16) << true << pcm;
        // 43 bytes is one short of the smallest header, so extraction fails.
        QTest::newRow("43 bytes") << WavEncoder::encode({}, 24000, 1, 16).left(43) << false << QByteArray();
        QTest::newRow("not RIFF") << "RIFX" + WavEncoder::encode(pcm, 24000, 1, 16).mid(4) << false << QByteArray();
        QTest::newRow("not WAVE") << WavEncoder::encode(pcm, 24000, 1, 16).replace(8, 4, "AVI ") << false
                                  << QByteArray();
        QTest::newRow("odd filler chunk and its pad byte skipped")
            << riff + fmtChunk + chunk("LIST", "abc", 3) + QByteArray(1, '\0') + chunk("data", pcm, 8) << true << pcm;
        // The data chunk claims 100 bytes but only 8 follow, so extraction fails.
        QTest::newRow("data runs past the end (truncated file)")
            << riff + fmtChunk + chunk("data", pcm, 100) << false << QByteArray();
        QTest::newRow("no data chunk") << riff + fmtChunk + chunk("LIST", QByteArray(20, 'x'), 20) << false
                                       << QByteArray();
        QTest::newRow("chunk header cut off") << riff + fmtChunk + chunk("LIST", QByteArray(12, 'x'), 12) + "da"
                                              << false << QByteArray();
        QTest::newRow("empty data") << WavEncoder::encode({}, 24000, 1, 16) << true << QByteArray("");
        // A length near 4 GiB must not wrap the offset back into the buffer and land on the "data"
        // bytes that follow.
        QTest::newRow("length near 4 GiB") << riff + fmtChunk + chunk("LIST", "", 0xFFFFFFF0u) + "data"
                                           << false << QByteArray();
    }
    void chunkWalk()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, found);
        QFETCH(QByteArray, pcm);
        const auto result = WavPCMExtractor::pcmData(file);
        QCOMPARE(result.has_value(), found);
        if (found)
            QCOMPARE(*result, pcm);
    }

    void mp3EncoderLimits_data()
    {
        QTest::addColumn<QByteArray>("pcm");
        QTest::addColumn<qint64>("sampleRate");
        QTest::addColumn<qint64>("bitrate");
        QTest::addColumn<bool>("encodes");
        QTest::newRow("empty") << QByteArray() << 16000ll << 96ll << false;
        // 3 bytes is not a whole number of 16-bit samples, while 2 bytes is one sample.
        QTest::newRow("3 bytes") << QByteArray(3, '\0') << 16000ll << 96ll << false;
        QTest::newRow("one sample") << QByteArray(2, '\0') << 16000ll << 96ll << true;
        QTest::newRow("rate beyond 32 bits") << QByteArray(2, '\0') << (1ll << 32) << 96ll << false;
        QTest::newRow("unsupported rate") << QByteArray(2000, '\0') << 7ll << 96ll << false;
    }
    void mp3EncoderLimits()
    {
        QFETCH(QByteArray, pcm);
        QFETCH(qint64, sampleRate);
        QFETCH(qint64, bitrate);
        QFETCH(bool, encodes);
        const auto mp3 = MP3Encoder::encodeMonoPCM(pcm, sampleRate, bitrate);
        QCOMPARE(mp3.has_value(), encodes);
        if (encodes)
            QVERIFY(!mp3->isEmpty());
    }

    void mp3OutputBufferSize()
    {
        // The expected values fit n × 5 / 4 + 7200 in integer arithmetic. For example, 960000
        // gives 1200000 + 7200, and 1 gives 1 + 7200.
        QCOMPARE(MP3Encoder::outputBufferSize(1), 7201);
        QCOMPARE(MP3Encoder::outputBufferSize(0), 7200);
        QCOMPARE(MP3Encoder::outputBufferSize(960000), 1'207'200);
    }
};

QTEST_GUILESS_MAIN(TestWavMp3Codecs)
#include "tst_wav_mp3_codecs.moc"
