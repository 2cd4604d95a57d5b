// Decoding rules of the service's records: lenient and strict fields, the
// misspelt lifetime key, defaults and what fails a whole reply.
#include "service/AccountRecords.h"
#include "service/ContentRecords.h"
#include "service/ServiceJson.h"

#include <QJsonDocument>
#include <QTest>

using namespace quorril;

namespace {
// Wrapping the text in brackets makes any JSON value, even a bare string or number, a valid
// document. The value comes back as element 0. Text that fails to parse yields an empty array,
// whose at(0) is an undefined value.
QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}
} // namespace

class TestServiceRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows for the challenge record. A missing or null field takes its default: 300 for the
    // lifetime and 90 for the retry. A field of the wrong type fails the whole record.
    void emailOTPChallenge_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<qint64>("alive");
        QTest::addColumn<qint64>("retry");
        QTest::newRow("only retrySeconds") << R"({"retrySeconds":60})" << true << 300ll << 60ll;
        QTest::newRow("empty object") << "{}" << true << 300ll << 90ll;
        // The lifetime is read only from the key "alvieSeconds". The next row shows that the
        // correctly spelt key leaves the default 300 in place.
        QTest::newRow("the service's spelling") << R"({"alvieSeconds":120,"retrySeconds":30})" << true << 120ll << 30ll;
        QTest::newRow("correct spelling is ignored") << R"({"aliveSeconds":120})" << true << 300ll << 90ll;
        QTest::newRow("nulls take the defaults") << R"({"alvieSeconds":null,"retrySeconds":null})" << true << 300ll << 90ll;
        QTest::newRow("lifetime as text") << R"({"alvieSeconds":"120"})" << false << 0ll << 0ll;
        QTest::newRow("not an object") << "[]" << false << 0ll << 0ll;
    }

    // The expected numbers are checked only when the row expects a record, since a failed decode
    // has no fields to read.
    void emailOTPChallenge()
    {
        QFETCH(QString, data);
        QFETCH(bool, decodes);
        const auto challenge = EmailOTPChallenge::fromJson(json(data.toUtf8()));
        QCOMPARE(challenge.has_value(), decodes);
        if (decodes) {
            QTEST(challenge->aliveSeconds, "alive");
            QTEST(challenge->retrySeconds, "retry");
        }
    }

    // The token must be text, and any text counts, including the empty string. register may be
    // absent, but when present it must be a boolean.
    void emailLoginPayload_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("token and register") << R"({"token":"t","register":true})" << true;
        QTest::newRow("register missing") << R"({"token":"t"})" << true;
        QTest::newRow("empty token is a token") << R"({"token":""})" << true;
        QTest::newRow("token missing") << R"({"register":false})" << false;
        QTest::newRow("token a number") << R"({"token":5})" << false;
        QTest::newRow("register a text") << R"({"token":"t","register":"yes"})" << false;
    }

    void emailLoginPayload()
    {
        QFETCH(QString, data);
        QTEST(EmailLoginPayload::fromJson(json(data.toUtf8())).has_value(), "decodes");
    }

    // Every field here is lenient, so a wrong type makes the field absent or empty instead of
    // failing the record. imei is kept verbatim as text, spaces included; a number becomes its
    // decimal text, and anything else is absent. id() takes instanceId when present, numbers
    // included, and otherwise the serial number, as "imei a number" shows.
    void virtualCharacterInfo_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<std::optional<QString>>("imei");
        QTest::addColumn<QString>("serialNumber");
        QTest::addColumn<QString>("id");
        using O = std::optional<QString>;
        QTest::newRow("all texts") << R"({"instanceId":"i","imei":" 86 ","serialNumber":"KXRVO104"})" << O(" 86 ")
                                   << "KXRVO104" << "i";
        QTest::newRow("imei a number") << R"({"imei":8612345,"serialNumber":"KXRVO108"})" << O("8612345")
                                       << "KXRVO108" << "KXRVO108";
        QTest::newRow("imei true") << R"({"imei":true})" << O() << "" << "";
        QTest::newRow("serial number missing") << R"({"instanceId":7})" << O() << "" << "7";
        QTest::newRow("wrong types everywhere") << R"({"instanceId":[],"imei":{},"serialNumber":false})" << O() << ""
                                                << "";
    }

    void virtualCharacterInfo()
    {
        QFETCH(QString, data);
        const auto info = VirtualCharacterInfo::fromJson(json(data.toUtf8()));
        QVERIFY(info);
        QTEST(info->imei, "imei");
        QTEST(info->serialNumber, "serialNumber");
        QTEST(info->id(), "id");
        // What is written reads back equal, and absent fields stay absent.
        QCOMPARE(VirtualCharacterInfo::fromJson(info->toJson()), info);
        // instanceId is written only when present, while serialNumber is written even when empty.
        QCOMPARE(info->toJson().contains("instanceId"), info->instanceId.has_value());
        QVERIFY(info->toJson().contains("serialNumber"));
    }

    // A list fails as a whole if any element is not an object, even though an empty object is a
    // valid element. A non-array fails too.
    void characterInfoList()
    {
        QCOMPARE(DataDecoder<QList<VirtualCharacterInfo>>::decode(json("[]"))->size(), 0);
        QCOMPARE(DataDecoder<QList<VirtualCharacterInfo>>::decode(json(R"([{"serialNumber":"a"},{}])"))->size(), 2);
        QVERIFY(!DataDecoder<QList<VirtualCharacterInfo>>::decode(json(R"([{"serialNumber":"a"},"b"])")));
        QVERIFY(!DataDecoder<QList<VirtualCharacterInfo>>::decode(json("{}")));
    }

    // tail supplies the page's required counters, so each row tests one thing. A fault in any
    // theme, such as a missing id or a text duration, fails the whole page.
    void meditationGuidancePage_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("decodes");
        const QString tail = R"(,"totalCount":1,"currentPage":1,"pageSize":200,"guidanceMeditationType":101})";
        QTest::newRow("numeric id, missing name") << R"({"guidances":[{"id":7}])" + tail << true;
        QTest::newRow("theme without id") << R"({"guidances":[{"core_mechanism":"x"}])" + tail << false;
        QTest::newRow("duration as text") << R"({"guidances":[{"id":"a","duration":"5"}])" + tail << false;
        QTest::newRow("totalCount missing")
            << R"({"guidances":[],"currentPage":1,"pageSize":200,"guidanceMeditationType":1})" << false;
    }

    void meditationGuidancePage()
    {
        QFETCH(QString, data);
        QFETCH(bool, decodes);
        const auto page = MeditationGuidancePage::fromJson(json(data.toUtf8()));
        QCOMPARE(page.has_value(), decodes);
        if (decodes) {
            // The numeric id 7 arrives as the text "7", and the missing name is an empty string
            // rather than a failure.
            QCOMPARE(page->guidances.first().id, QStringLiteral("7"));
            QCOMPARE(page->guidances.first().name, QString());
        }
    }

    // The name comes from core_mechanism, or else coreMechanism, and a number yields its text. It
    // is cut to 200 UTF-16 code units, or one fewer when the cut would split a surrogate pair.
    // Bidirectional formatting characters are stripped.
    void meditationGuidanceName_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("name");
        QTest::newRow("snake case") << R"({"id":"a","core_mechanism":"Breath"})" << "Breath";
        QTest::newRow("camel case") << R"({"id":"a","coreMechanism":"Breath"})" << "Breath";
        QTest::newRow("both: snake case wins") << R"({"id":"a","core_mechanism":"A","coreMechanism":"B"})" << "A";
        QTest::newRow("number") << R"({"id":"a","core_mechanism":12})" << "12";
        QTest::newRow("neither") << R"({"id":"a"})" << "";
        // Builds the record with QJsonDocument, so the name is escaped correctly whatever it
        // contains.
        const auto named = [](const QString &name) {
            return QString::fromUtf8(QJsonDocument(QJsonObject{{"id", "a"}, {"core_mechanism", name}}).toJson());
        };
        QTest::newRow("cut to 200") << named(QString(5000, 'n')) << QString(200, 'n');
        // The four-byte character after 199 letters takes code units 200 and 201, so a cut at 200
        // would split it. The character is dropped whole, leaving 199 letters.
        QTest::newRow("not inside a surrogate pair") << named(QString(199, 'n') + QString::fromUtf8("\xF0\x9F\x98\x8C"))
                                                     << QString(199, 'n');
        QTest::newRow("directional formatting removed")
            << named(QString::fromUtf16(u"\u202ECalm\u202C \u2066Sea\u2069")) << "Calm Sea";
    }

    void meditationGuidanceName()
    {
        QFETCH(QString, data);
        QFETCH(QString, name);
        const auto guidance = MeditationGuidance::fromJson(json(data.toUtf8()));
        QVERIFY(guidance);
        QCOMPARE(guidance->name, name);
    }

    // Both id and url are required. A numeric id is accepted, and an absent category decodes as an
    // empty string.
    void sutraAudio()
    {
        QVERIFY(!BuddhaSutraAudio::fromJson(json(R"({"id":"a"})")));          // url required
        QVERIFY(!BuddhaSutraAudio::fromJson(json(R"({"url":"u"})")));          // id required
        const auto audio = BuddhaSutraAudio::fromJson(json(R"({"id":3,"url":"u","englishName":"Heart"})"));
        QVERIFY(audio);
        QCOMPARE(audio->category, QString());
        const QJsonObject written = audio->toJson();
        // QJsonObject keeps its keys sorted, so this list shows that toJson writes all four
        // fields, including the empty category.
        QCOMPARE(written.keys(), (QStringList{"category", "englishName", "id", "url"}));
        QCOMPARE(BuddhaSutraAudio::fromJson(written), audio);
        // A default request omits category, unlike the audio record, which always writes it.
        QVERIFY(!BuddhaSutraAudioRequest{}.toJson().contains("category"));
    }

    // History entries use snake-case keys only; camel-case keys are ignored rather than rejected.
    // A numeric id and a numeric created_time become their decimal text, and a page without
    // totalCount still decodes.
    void chatHistoryItems()
    {
        const auto page = ChatHistoryPage::fromJson(json(
            R"({"history":[{"id":12,"user_message":"q","assistant_message":"a","created_time":20260101,"session_item_type":1},
                           {"userMessage":"camel case is not the key"}]})"));
        QVERIFY(page);
        QVERIFY(!page->totalCount);
        QCOMPARE(page->history.at(0).id, QStringLiteral("12"));
        QCOMPARE(page->history.at(0).createdTime, std::optional<QString>("20260101"));
        QVERIFY(!page->history.at(1).userMessage);
        // An entry without an id gets a fresh upper-case identifier on every decoding.
        const QString generated = page->history.at(1).id;
        QCOMPARE(generated, generated.toUpper());
        QCOMPARE(generated.size(), 36);
        // A second decoding of an entry without an id gives a different identifier, so generated
        // ids are not stable across decodings.
        QVERIFY(ChatHistoryPage::fromJson(json(R"({"history":[{}]})"))->history.first().id != generated);

        // A type mismatch inside any entry fails the whole page, and so does a page without a
        // history array.
        QVERIFY(!ChatHistoryPage::fromJson(json(R"({"history":[{"user_message":5}]})")));
        QVERIFY(!ChatHistoryPage::fromJson(json(R"({"history":[{"session_item_type":"1"}]})")));
        QVERIFY(!ChatHistoryPage::fromJson(json(R"({"totalCount":3})")));
    }
};

// Runs the test object under a core application, without a GUI application.
QTEST_GUILESS_MAIN(TestServiceRecords)
#include "tst_service_records.moc"
