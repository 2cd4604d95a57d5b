// The stored forms of the fortune records: the request that fortune reminders
// keep, the two forms' drafts and saved topics per device, and the defaults.
// Runs under TZ=Asia/Shanghai.
#include "fortune/DailyFortuneFormDefaults.h"
#include "fortune/DailyFortuneFormDraft.h"
#include "fortune/DailyFortuneRequest.h"
#include "fortune/FortuneTellingFormDraft.h"
#include "foundation/Preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace quorril;

namespace {

// A UTC instant from ISO text ending in Z; the stored records keep instants, so these values are
// the same under any TZ.
QDateTime utc(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

// Parses JSON text to an object; QJsonDocument::object gives an empty object when the text is not
// one.
QJsonObject object(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// A draft with every field set: birthDate 1989-12-31T16:00Z is local midnight of 1990-01-01 at
// Shanghai's +8 hours, and birthTime 04:30Z is 12:30 local.
DailyFortuneFormDraft dailyDraft()
{
    DailyFortuneFormDraft draft;
    draft.gender = DailyFortuneGender::female;
    draft.birthDate = utc("1989-12-31T16:00:00Z");
    draft.birthTime = utc("2001-01-01T04:30:00Z");
    draft.topicIDs = QSet<QString>{QStringLiteral("love"), QStringLiteral("wealth")};
    draft.selectedCustomTopics = QSet<QString>{QStringLiteral("rent")};
    // The leading space of the half-typed text must survive storage unchanged.
    draft.customTopicDraft = QStringLiteral(" half typed");
    return draft;
}

} // namespace

class TestFortuneRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requestJsonRoundTrip()
    {
        const DailyFortuneRequest request{DailyFortuneGender::female, utc("1990-01-01T00:00:00Z"),
                                          utc("2001-01-01T04:00:00.250Z"),
                                          {QStringLiteral("career"), QStringLiteral("wealth"), QStringLiteral("x")},
                                          {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")}};
        const QJsonObject json = request.toJson();
        // birthDate is stored as seconds from 2001-01-01T00:00Z: 1990-01-01 lies 4018 days earlier
        // (11 years, 3 of them leap), and 4018 × 86400 = 347155200.
        QCOMPARE(json.value("birthDate").toDouble(), -347155200.0);
        QCOMPARE(json.value("gender").toString(), QStringLiteral("female"));
        // QJsonObject lists its keys sorted, so this fixes exactly five stored keys and nothing
        // else.
        QCOMPARE(json.keys(), (QStringList{"birthDate", "birthTime", "customTopics", "gender", "topicIDs"}));
        // Decodes from written JSON text rather than the object itself, so the quarter second of
        // birthTime and the unknown id x must survive the text form.
        const auto decoded = DailyFortuneRequest::fromJson(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object());
        QVERIFY(decoded);
        QCOMPARE(*decoded, request);
        QCOMPARE(decoded->customTopics, request.customTopics); // order and repeats kept
    }

    void requestDecoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        const auto row = [](const char *name, const char *json, bool decodes) {
            QTest::newRow(name) << QByteArray(json) << decodes;
        };
        // A fractional birthTime such as 1.5 is accepted, and in the next row an extra key is
        // ignored.
        row("complete", R"({"gender":"male","birthDate":0,"birthTime":1.5,"topicIDs":[],"customTopics":[]})", true);
        row("extra key", R"({"gender":"male","birthDate":0,"birthTime":0,"topicIDs":[],"customTopics":[],"x":1})", true);
        // Gender must be exactly male or female in lower case; each row from here breaks one field
        // and must fail the whole request.
        row("gender in other case", R"({"gender":"Male","birthDate":0,"birthTime":0,"topicIDs":[],"customTopics":[]})", false);
        row("unknown gender", R"({"gender":"other","birthDate":0,"birthTime":0,"topicIDs":[],"customTopics":[]})", false);
        row("missing gender", R"({"birthDate":0,"birthTime":0,"topicIDs":[],"customTopics":[]})", false);
        row("null birth date", R"({"gender":"male","birthDate":null,"birthTime":0,"topicIDs":[],"customTopics":[]})", false);
        row("date as text", R"({"gender":"male","birthDate":"0","birthTime":0,"topicIDs":[],"customTopics":[]})", false);
        row("missing birth time", R"({"gender":"male","birthDate":0,"topicIDs":[],"customTopics":[]})", false);
        row("missing topic ids", R"({"gender":"male","birthDate":0,"birthTime":0,"customTopics":[]})", false);
        row("number among topic ids", R"({"gender":"male","birthDate":0,"birthTime":0,"topicIDs":[1],"customTopics":[]})", false);
        row("custom topics as text", R"({"gender":"male","birthDate":0,"birthTime":0,"topicIDs":[],"customTopics":"a"})", false);
        row("null custom topics", R"({"gender":"male","birthDate":0,"birthTime":0,"topicIDs":[],"customTopics":null})", false);
        // A number that JSON can hold but no date can (1e300) fails as well.
        row("date out of range", R"({"gender":"male","birthDate":1e300,"birthTime":0,"topicIDs":[],"customTopics":[]})", false);
        row("not an object", R"([1])", false);
    }

    void requestDecoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        const QJsonDocument document = QJsonDocument::fromJson(json);
        // A document that is not an object is passed on as its array, so fromJson itself must
        // refuse a value that is not an object.
        const QJsonValue value = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        QString error;
        const auto request = DailyFortuneRequest::fromJson(value, &error);
        QCOMPARE(bool(request), decodes);
        // An error text appears exactly when decoding fails and stays empty on success.
        QCOMPARE(error.isEmpty(), decodes);
    }

    void duplicateTopicIDsCollapse()
    {
        // topicIDs decode into a set: the two love entries merge, but ids are not trimmed, so "
        // love" stays apart.
        const auto request = DailyFortuneRequest::fromJson(object(
            R"({"gender":"male","birthDate":0,"birthTime":0,"topicIDs":["love","love"," love"],"customTopics":[]})"));
        QVERIFY(request);
        QCOMPARE(request->topicIDs, (QSet<QString>{"love", " love"}));
    }

    void draftJsonRoundTrip()
    {
        const DailyFortuneFormDraft daily = dailyDraft();
        QCOMPARE(DailyFortuneFormDraft::fromJson(daily.toJson()), daily);

        FortuneTellingFormDraft telling;
        // Assigns only the fields the two drafts share, taken from the daily draft, then sets the
        // period that only the telling draft has.
        static_cast<FortuneFormDraftFields &>(telling) = dailyDraft();
        telling.period = FortuneTellingPeriod::nextTwoYears;
        QCOMPARE(FortuneTellingFormDraft::fromJson(telling.toJson()), telling);

        // Absent optionals are left out and read back as absent.
        FortuneTellingFormDraft bare;
        bare.birthDate = utc("1990-01-01T00:00:00Z");
        bare.birthTime = utc("2001-01-01T04:00:00Z");
        // A draft with only the two dates writes just those keys; the optional fields are left
        // out, not written as null.
        QCOMPARE(QJsonDocument::fromJson(bare.toJson()).object().keys(), (QStringList{"birthDate", "birthTime"}));
        QCOMPARE(FortuneTellingFormDraft::fromJson(bare.toJson()), bare);
    }

    void draftDecoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("dailyDecodes");
        QTest::addColumn<bool>("tellingDecodes");
        const auto row = [](const char *name, const char *json, bool daily, bool telling) {
            QTest::newRow(name) << QByteArray(json) << daily << telling;
        };
        // Both drafts need birthDate and birthTime as numbers; every other key is optional, and
        // null reads as absent.
        row("dates only", R"({"birthDate":0,"birthTime":0})", true, true);
        row("nulls read as absent", R"({"birthDate":0,"birthTime":0,"gender":null,"topicIDs":null,"period":null})", true, true);
        row("unknown key", R"({"birthDate":0,"birthTime":0,"colour":"red"})", true, true);
        // A field that is present but wrong, in kind or in value, rejects the whole draft rather
        // than being dropped.
        row("unknown gender", R"({"birthDate":0,"birthTime":0,"gender":"FEMALE"})", false, false);
        row("missing birth time", R"({"birthDate":0,"gender":"male"})", false, false);
        row("birth date as text", R"({"birthDate":"1990","birthTime":0})", false, false);
        row("topic ids as text", R"({"birthDate":0,"birthTime":0,"topicIDs":"love"})", false, false);
        row("number in selected topics", R"({"birthDate":0,"birthTime":0,"selectedCustomTopics":[3]})", false, false);
        row("field text as number", R"({"birthDate":0,"birthTime":0,"customTopicDraft":3})", false, false);
        // The daily form knows no period and ignores the key.
        row("unknown period", R"({"birthDate":0,"birthTime":0,"period":"someday"})", true, false);
        // The telling draft wants period as a known name; a number fails it, while the daily draft
        // skips the key.
        row("period as number", R"({"birthDate":0,"birthTime":0,"period":1})", true, false);
        // Text that does not parse fails both forms.
        row("not JSON", "{birthDate", false, false);
    }

    void draftDecoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, dailyDecodes);
        QFETCH(bool, tellingDecodes);
        QCOMPARE(DailyFortuneFormDraft::fromJson(json).has_value(), dailyDecodes);
        QCOMPARE(FortuneTellingFormDraft::fromJson(json).has_value(), tellingDecodes);
    }

    // Each device keeps its own entries; an identity reads the same trimmed;
    // without an identity nothing is read or written; the entries survive a
    // restart (a new Preferences on the same file).
    void entriesPerDevice()
    {
        // Entries go to a file in a temporary directory that is removed when dir goes out of
        // scope.
        QTemporaryDir dir;
        const QString file = dir.filePath("preferences.json");
        {
            // This Preferences lives only in the inner block, so the reads below go through a new
            // instance on the same file.
            Preferences preferences(file);
            DailyFortuneFormDraft draft = dailyDraft();
            // The identity " 8600\n" is trimmed to 8600 before it becomes part of the key.
            DailyFortuneFormDraftStore::save(draft, QStringLiteral(" 8600\n"), preferences);
            // Own topics are a list: rent and Rent, differing only in case, both stay, in order.
            DailyFortuneCustomTopicStore::save({QStringLiteral("rent"), QStringLiteral("Rent")},
                                               QStringLiteral("8600"), preferences);
            FortuneTellingCustomTopicStore::save({QStringLiteral("move")}, QStringLiteral("7700"), preferences);
            // An absent, whitespace-only or empty identity writes nothing; these three calls leave
            // no key behind, as the final key list shows.
            DailyFortuneFormDraftStore::save(draft, std::nullopt, preferences);
            DailyFortuneFormDraftStore::save(draft, QStringLiteral(" \t"), preferences);
            FortuneTellingCustomTopicStore::save({QStringLiteral("lost")}, QStringLiteral(""), preferences);
        }
        Preferences preferences(file);
        QCOMPARE(DailyFortuneFormDraftStore::load(QStringLiteral("8600"), preferences), dailyDraft());
        // The key is the form prefix, then imei., then the trimmed identity.
        QVERIFY(preferences.contains("quorril.dailyFortune.formDraft.imei.8600"));
        QCOMPARE(DailyFortuneCustomTopicStore::load(QStringLiteral("\n8600 "), preferences),
                 (QStringList{"rent", "Rent"}));
        QCOMPARE(FortuneTellingCustomTopicStore::load(QStringLiteral("7700"), preferences), QStringList{"move"});
        // Other devices and the other form see nothing of it.
        QVERIFY(!DailyFortuneFormDraftStore::load(QStringLiteral("7700"), preferences));
        QVERIFY(!FortuneTellingFormDraftStore::load(QStringLiteral("8600"), preferences));
        QCOMPARE(DailyFortuneCustomTopicStore::load(QStringLiteral("7700"), preferences), QStringList());
        QCOMPARE(FortuneTellingCustomTopicStore::load(std::nullopt, preferences), QStringList());
        // Reads the written file itself; QJsonObject sorts the keys, so the list holds exactly the
        // three entries saved with a usable identity.
        const QStringList keys = QJsonDocument::fromJson([&] {
            QFile f(file);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }()).object().keys();
        QCOMPARE(keys, (QStringList{"quorril.dailyFortune.customTopics.imei.8600",
                                    "quorril.dailyFortune.formDraft.imei.8600",
                                    "quorril.fortuneTelling.customTopics.imei.7700"}));
    }

    // Stored values of the wrong shape read as nothing and are left in place.
    void unreadableEntries()
    {
        // An empty path; every value here is set and read through this one instance.
        Preferences preferences(QString{});
        // Daily topics stored as a single string rather than a list read as empty, while the
        // telling topics stored as a list read back.
        preferences.setString("quorril.dailyFortune.customTopics.imei.A", "rent");
        preferences.setStringList("quorril.fortuneTelling.customTopics.imei.A", {"ok"});
        // A daily draft stored as data but without birthTime, and a telling draft that is valid
        // JSON but stored as a string, both load as nothing.
        preferences.setData("quorril.dailyFortune.formDraft.imei.A", R"({"birthDate":0,"gender":"male"})");
        preferences.setString("quorril.fortuneTelling.formDraft.imei.A", R"({"birthDate":0,"birthTime":0})");
        QCOMPARE(DailyFortuneCustomTopicStore::load(QStringLiteral("A"), preferences), QStringList());
        QCOMPARE(FortuneTellingCustomTopicStore::load(QStringLiteral("A"), preferences), QStringList{"ok"});
        QVERIFY(!DailyFortuneFormDraftStore::load(QStringLiteral("A"), preferences));
        QVERIFY(!FortuneTellingFormDraftStore::load(QStringLiteral("A"), preferences));
        // The unreadable draft is still stored after the failed load.
        QVERIFY(preferences.dataValue("quorril.dailyFortune.formDraft.imei.A"));

        // Data holding a JSON array is still not a string list, so the topics read as empty.
        preferences.setData("quorril.dailyFortune.customTopics.imei.B", "[1]");
        QCOMPARE(DailyFortuneCustomTopicStore::load(QStringLiteral("B"), preferences), QStringList());
    }

    // Stored texts past any typed length (a hand edit, a broken write) are cut
    // when read, so that the form does not freeze laying them out; a tag of
    // several hundred characters stays whole.
    void oversizedStoredTexts()
    {
        // 600 characters lie under the 1000-unit cut applied to topics, so this tag stays whole.
        const QString longTag(600, QLatin1Char('t'));
        // An emoji (two UTF-16 units) straddling the cut loses both halves.
        const QString straddling = QString(999, QLatin1Char('s')) + QString::fromUtf8("\xF0\x9F\x8C\x99") + "tail";
        QJsonObject json = QJsonDocument::fromJson(dailyDraft().toJson()).object();
        // Five million units in the half-typed text and millions in the topic entries exceed any
        // typed length.
        json.insert("customTopicDraft", QString(5'000'000, QLatin1Char('d')));
        json.insert("selectedCustomTopics", QJsonArray{longTag, straddling, QString(3'000'000, QLatin1Char('x'))});
        Preferences preferences(QString{});
        preferences.setData("quorril.dailyFortune.formDraft.imei.A", QJsonDocument(json).toJson());
        preferences.setStringList("quorril.dailyFortune.customTopics.imei.A",
                                  {longTag, straddling, QString(2'000'000, QLatin1Char('y'))});

        // The draft still decodes: oversized texts are cut, not refused.
        const auto draft = DailyFortuneFormDraftStore::load(QStringLiteral("A"), preferences);
        QVERIFY(draft);
        // The half-typed text is cut to 10,000 UTF-16 units.
        QCOMPARE(draft->customTopicDraft->size(), 10'000);
        // Selected topics are cut to 1000 units: the x entry keeps 1000, and the straddling one
        // keeps only its 999 s, since the emoji fills units 999 and 1000 and a cut at 1000 would
        // split it.
        QCOMPARE(*draft->selectedCustomTopics,
                 (QSet<QString>{longTag, QString(999, QLatin1Char('s')), QString(1000, QLatin1Char('x'))}));
        // The stored own-topic list gets the same 1000-unit cut and keeps its stored order.
        QCOMPARE(DailyFortuneCustomTopicStore::load(QStringLiteral("A"), preferences),
                 (QStringList{longTag, QString(999, QLatin1Char('s')), QString(1000, QLatin1Char('y'))}));
    }

    void defaultsInTheCurrentZone()
    {
        // The default birth date is local midnight of 1990-01-01, which under Shanghai is 16:00
        // UTC the day before.
        QCOMPARE(DailyFortuneFormDefaults::birthDate(), utc("1989-12-31T16:00:00Z"));
        // Only the local clock time of the default birth time is checked: 12:00.
        const QTime time = DailyFortuneFormDefaults::birthTime().toLocalTime().time();
        QCOMPARE(time, QTime(12, 0));
    }
};

// Runs the slots without a GUI application, under TZ=Asia/Shanghai, which the local dates and
// times above assume.
QTEST_GUILESS_MAIN(TestFortuneRecords)
#include "tst_fortune_records.moc"
