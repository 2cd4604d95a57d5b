/*
 * Table-driven checks of the conversation value types and decoding helpers. They cover audio
 * playability, image address normalization, pixel-size parsing, image info decoding and round
 * trip, lossy string decoding, joining streamed sentences into a reply, message equality, and
 * raw-value enum lookups. Each _data slot adds rows that QTest feeds one by one into the slot of
 * the same name. No store, file or network is involved.
 */
#include "conversation/ConversationMessage.h"
#include "conversation/ReplyText.h"
#include "service/LossyDecoding.h"

#include <QJsonDocument>
#include <QTest>

using namespace quorril;

namespace {
// JSON written with single quotes, to keep the tables readable.
QJsonObject parse(const char *json)
{
    // Every single quote becomes a double quote, so the test JSON cannot hold an apostrophe inside
    // a string. Text that fails to parse gives an empty object.
    return QJsonDocument::fromJson(QByteArray(json).replace('\'', '"')).object();
}
} // namespace

class TestConversationModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Receiving and failed speech cannot be played while ready and complete can; a failed
    // attachment becomes playable once it has a saved file.
    void playable_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("hasFile");
        QTest::addColumn<bool>("playable");
        QTest::newRow("receiving") << int(ConversationAudioState::receiving) << false << false;
        QTest::newRow("ready") << int(ConversationAudioState::ready) << false << true;
        QTest::newRow("complete") << int(ConversationAudioState::complete) << false << true;
        QTest::newRow("failed") << int(ConversationAudioState::failed) << false << false;
        QTest::newRow("failed with file") << int(ConversationAudioState::failed) << true << true;
    }
    void playable()
    {
        QFETCH(int, state);
        QFETCH(bool, hasFile);
        QFETCH(bool, playable);
        ConversationAudioAttachment audio{ConversationAudioState(state), 1.0, std::nullopt, false};
        // Only the "failed with file" row gets a file; every other row has none.
        if (hasFile)
            audio.fileURL = QUrl::fromLocalFile(QStringLiteral("/x.wav"));
        QCOMPARE(audio.isPlayable(), playable);
    }

    // Only http and https are kept: the address is trimmed, its scheme lowercased, and any other
    // scheme, a missing scheme, blanks or no value give nothing.
    void normalizedImageURL_data()
    {
        QTest::addColumn<QVariant>("imageURL");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trimmed") << QVariant(QStringLiteral(" https://img.example/a.png\n"))
                                 << QStringLiteral("https://img.example/a.png");
        QTest::newRow("capital scheme") << QVariant(QStringLiteral("HTTPS://img.example/a.png"))
                                        << QStringLiteral("https://img.example/a.png");
        QTest::newRow("http") << QVariant(QStringLiteral("http://img.example/a")) << QStringLiteral("http://img.example/a");
        QTest::newRow("ftp") << QVariant(QStringLiteral("ftp://img.example/a")) << QString();
        QTest::newRow("file") << QVariant(QStringLiteral("file:///etc/passwd")) << QString();
        QTest::newRow("no scheme") << QVariant(QStringLiteral("img.example/a.png")) << QString();
        QTest::newRow("blanks") << QVariant(QStringLiteral("   ")) << QString();
        QTest::newRow("absent") << QVariant() << QString();
    }
    void normalizedImageURL()
    {
        QFETCH(QVariant, imageURL);
        QFETCH(QString, expected);
        ZavuriConversationImageInfo info;
        // An invalid variant leaves imageURL unset, which keeps "absent" a separate case from
        // "blanks".
        if (imageURL.isValid())
            info.imageURL = imageURL.toString();
        // An empty expected string stands for "no address".
        const auto url = info.normalizedImageURL();
        QCOMPARE(url.has_value(), !expected.isEmpty());
        if (url)
            QCOMPARE(url->toString(), expected);
    }

    // Sizes are trimmed and may use a capital X, a doubled x or a leading plus. Zero, negative,
    // missing, three-part, fractional, otherwise separated and empty sizes give no value.
    void pixelSize_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        QTest::newRow("plain") << "1024x1536" << qint64(1024) << qint64(1536);
        QTest::newRow("blanks and capital") << " 1024 X 1536 " << qint64(1024) << qint64(1536);
        QTest::newRow("double x") << "1024xx1536" << qint64(1024) << qint64(1536);
        QTest::newRow("plus") << "+8x8" << qint64(8) << qint64(8);
        // Each bad input is also its row name; width 0 marks a row where pixelSize must return
        // nothing.
        for (const char *bad : {"0x8", "-8x8", "1024x", "x1536", "8x8x8", "1024*1536", "10.5x8", ""})
            QTest::newRow(bad) << QString::fromLatin1(bad) << qint64(0) << qint64(0);
    }
    void pixelSize()
    {
        QFETCH(QString, size);
        QFETCH(qint64, width);
        QFETCH(qint64, height);
        ZavuriConversationImageInfo info;
        info.imageSize = size;
        const auto pixels = info.pixelSize();
        // A positive expected width stands for "a size comes back".
        QCOMPARE(pixels.has_value(), width > 0);
        if (pixels) {
            QCOMPARE(pixels->width, width);
            QCOMPARE(pixels->height, height);
        }
    }

    // A numeric userId is kept as text and a plain digit string for expiresInSeconds becomes a
    // number. Unknown keys such as "extra" are ignored, and absent keys stay absent.
    void imageInfoDecoding()
    {
        auto info = ZavuriConversationImageInfo::fromJson(
            parse("{'userId':123,'imageUrl':'https://x/a','expiresInSeconds':'600','extra':[1]}"));
        QVERIFY(info);
        QCOMPARE(info->userID, std::optional<QString>(QStringLiteral("123")));
        QCOMPARE(info->expiresInSeconds, std::optional<qint64>(600));
        QVERIFY(!info->generatedTime && !info->imageType && !info->imageSize);

        // A digit string with a leading space is not read as a number; the field is dropped but
        // decoding still succeeds.
        QVERIFY(!ZavuriConversationImageInfo::fromJson(parse("{'expiresInSeconds':' 600'}"))->expiresInSeconds);
        QVERIFY(!ZavuriConversationImageInfo::fromJson(parse("{'expiresInSeconds':600.5}"))->expiresInSeconds);
        // A boolean userId is dropped rather than turned into text.
        QVERIFY(!ZavuriConversationImageInfo::fromJson(parse("{'userId':true}"))->userID);
        // A numeric generatedTime is kept as its text form.
        QCOMPARE(ZavuriConversationImageInfo::fromJson(parse("{'generatedTime':1.5}"))->generatedTime,
                 std::optional<QString>(QStringLiteral("1.5")));
        // A wrong type for imageUrl or imageSize rejects the whole object, unlike the fields above
        // that are merely dropped.
        QVERIFY(!ZavuriConversationImageInfo::fromJson(parse("{'imageUrl':5}")));
        QVERIFY(!ZavuriConversationImageInfo::fromJson(parse("{'imageSize':{}}")));
        // A value that is not an object gives no info at all.
        QVERIFY(!ZavuriConversationImageInfo::fromJson(QJsonValue(QStringLiteral("x"))));
        // A null imageUrl counts as absent, not as a wrong type.
        QVERIFY(ZavuriConversationImageInfo::fromJson(parse("{'imageUrl':null}")));

        // A default info encodes to an empty object, so absent fields are left out rather than
        // written as null.
        QVERIFY(ZavuriConversationImageInfo().toJson().isEmpty());
        ZavuriConversationImageInfo full{QStringLiteral("u"), QStringLiteral("https://x"), QStringLiteral("t"), 60,
                                         QStringLiteral("png"), QStringLiteral("2x3")};
        // A fully populated value survives encoding and decoding unchanged.
        QCOMPARE(ZavuriConversationImageInfo::fromJson(full.toJson()), std::optional(full));
    }

    // Strings come back as they are, even when empty. Numbers come back as text in the form the
    // rows show, including "1e+20" for a value too large for a 64-bit integer. Booleans, null,
    // arrays and a missing key give nothing.
    void lossyString_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("string") << QByteArray("{'k':'abc'}") << QVariant(QStringLiteral("abc"));
        QTest::newRow("empty string") << QByteArray("{'k':''}") << QVariant(QString(""));
        QTest::newRow("negative") << QByteArray("{'k':-7}") << QVariant(QStringLiteral("-7"));
        QTest::newRow("fraction") << QByteArray("{'k':3.5}") << QVariant(QStringLiteral("3.5"));
        QTest::newRow("short double") << QByteArray("{'k':0.1}") << QVariant(QStringLiteral("0.1"));
        QTest::newRow("out of range") << QByteArray("{'k':1e20}") << QVariant(QStringLiteral("1e+20"));
        QTest::newRow("bool") << QByteArray("{'k':true}") << QVariant();
        QTest::newRow("null") << QByteArray("{'k':null}") << QVariant();
        QTest::newRow("missing") << QByteArray("{}") << QVariant();
        QTest::newRow("array") << QByteArray("{'k':[1]}") << QVariant();
    }
    void lossyString()
    {
        QFETCH(QByteArray, json);
        QFETCH(QVariant, expected);
        // Every row reads the key "k".
        const auto value = decodeLossyString(parse(json.constData()), QStringLiteral("k"));
        QCOMPARE(value.has_value(), expected.isValid());
        if (value)
            QCOMPARE(*value, expected.toString());
    }

    // Streamed sentences come without the space that followed each one in
    // the reply as the service keeps it.
    void replySentencesJoinAsTheKeptReply_data()
    {
        // The rows expect a space between two sentences only when neither side of the join is an
        // ideograph, kana or full-width stop, and none when the join already has whitespace. Empty
        // sentences are skipped. A character beyond the basic plane counts as an ideograph too,
        // even though it is two UTF-16 units.
        QTest::addColumn<QStringList>("sentences");
        QTest::addColumn<QString>("reply");
        QTest::newRow("english") << QStringList{"Rest before sleep?", "Breathe slowly.", "Then rest."}
                                 << "Rest before sleep? Breathe slowly. Then rest.";
        QTest::newRow("chinese") << QStringList{"今日宜静心读书，忌急躁远行。", "黄历图正在为你生成。"}
                                 << "今日宜静心读书，忌急躁远行。黄历图正在为你生成。";
        QTest::newRow("japanese") << QStringList{"ゆっくり休んで。", "カタカナ"} << "ゆっくり休んで。カタカナ";
        // No space goes before a sentence that starts with an ideograph, even after Latin text.
        QTest::newRow("chinese after english") << QStringList{"Rest.", "深呼吸。"} << "Rest.深呼吸。";
        // No space goes after a full-width stop, even when Latin text follows.
        QTest::newRow("english after a full-width stop") << QStringList{"好！", "OK."} << "好！OK.";
        // U+2000B, written as a surrogate pair.
        QTest::newRow("ideograph beyond the basic plane first") << QStringList{"Rest.", "𠀋好。"} << "Rest.𠀋好。";
        // The last character of the earlier sentence is a surrogate pair here, so the check has to
        // look at the whole code point, not the final unit.
        QTest::newRow("ideograph beyond the basic plane last") << QStringList{"好𠀋", "Rest."} << "好𠀋Rest.";
        // Sentences that bring their own leading or trailing whitespace, including a newline, get
        // no extra space.
        QTest::newRow("spaces of their own") << QStringList{"Calm is ", "a lake.", " Quiet", "\nnow"}
                                             << "Calm is a lake. Quiet\nnow";
        // Empty sentences add nothing, not even a space, so only "One." and "Two." are joined.
        QTest::newRow("empty sentences") << QStringList{"", "One.", "", "Two."} << "One. Two.";
    }
    void replySentencesJoinAsTheKeptReply()
    {
        QFETCH(QStringList, sentences);
        // appendSentence edits text in place, starting from empty.
        QString text;
        for (const QString &sentence : sentences)
            ReplyText::appendSentence(text, sentence);
        // QTEST compares against the row's "reply" column.
        QTEST(text, "reply");
    }

    void messageEquality()
    {
        ConversationMessage a{QUuid::createUuid(), ConversationMessage::Role::user, QStringLiteral("hi"),
                              QDateTime::currentDateTimeUtc(), false, false, ConversationMessage::Source::live,
                              std::nullopt, std::nullopt, std::nullopt};
        ConversationMessage b = a;
        QCOMPARE(a, b);
        // Flipping showsTimestamp alone makes the copies unequal, so equality covers that field.
        b.showsTimestamp = true;
        QVERIFY(!(a == b));
    }

    // Lookups need the exact raw spelling: a different case gives nothing.
    void enumerationRawValues()
    {
        QCOMPARE(conversationImageState(QStringLiteral("ready")), std::optional(ConversationImageState::ready));
        QVERIFY(!conversationImageState(QStringLiteral("Ready")));
        QCOMPARE(zavuriConversationImageKind(QStringLiteral("zavuri_daily_almanac_image")),
                 std::optional(ZavuriConversationImageKind::dailyAlmanac));
        QCOMPARE(zavuriImageGenerationMethod(QStringLiteral("image_generation_failed")),
                 std::optional(ZavuriImageGenerationMethod::failed));
        QVERIFY(!zavuriImageGenerationMethod(QStringLiteral("IMAGE_GENERATION_FAILED")));
    }
};

QTEST_GUILESS_MAIN(TestConversationModel)
#include "tst_conversation_model.moc"
