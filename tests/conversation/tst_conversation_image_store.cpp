/*
 * ConversationImageStore keeps a per-device index.json with two parts. "entries" is keyed by chat
 * item id, and "pending" lists images saved before any item id was known. The tests save through
 * saveNow, read through the synchronous recordsNow or the task-returning records, and then inspect
 * the index file directly to see what was filed, claimed, dropped or replaced. A separate group of
 * table tests covers the static helpers the matching relies on: stripping a transitional preface,
 * comparing reply texts, and reading history dates. Each test gets a fresh root under one
 * temporary directory.
 */
#include "LogCapture.h"
#include "TestSupport.h"
#include "conversation/ConversationImageStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace quorril;

namespace {

// Name of the device folder under the store root; indexFile reads kDevice/index.json.
const QString kDevice = QStringLiteral("imei-1");
// 1,800,000,000 seconds UTC; historyDates expects both the seconds and the milliseconds spelling
// of it to give this value.
const QDateTime kBase = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
// Well over 20 characters long, so per textMatching it also matches a text that merely contains
// it, such as itself plus "!".
const QString kLongAnswer = QStringLiteral("Your fortune today favours patient steps and quiet courage.");

// The default address must equal the one save uses by default, so that records can be compared
// against info().
ZavuriConversationImageInfo info(const QString &url = QStringLiteral("https://img.example/a.png"))
{
    ZavuriConversationImageInfo value;
    value.imageURL = url;
    return value;
}

// A history row with an id and answer; createdTime stays absent unless given, in which case it is
// an epoch-seconds string from seconds().
ChatHistoryItem item(const QString &id, const QString &answer, std::optional<QString> created = std::nullopt)
{
    ChatHistoryItem value;
    value.id = id;
    value.assistantMessage = answer;
    value.createdTime = created;
    return value;
}

// Epoch seconds as text, one of the spellings historyDate accepts.
QString seconds(const QDateTime &date)
{
    return QString::number(date.toSecsSinceEpoch());
}

} // namespace

class TestConversationImageStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ConversationImageStore> m_store;

    QJsonObject indexFile() const
    {
        QFile file(QDir(m_store->rootDirectory()).filePath(kDevice + QStringLiteral("/index.json")));
        // A missing index yields an empty object, so the tests can assert on an index that was
        // never written.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Unparseable text gives a null document whose object() is also empty.
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    void save(const std::optional<QString> &chatItemID, const std::optional<QString> &localID, const QString &transcript,
              const QDateTime &createdAt, const QString &url = QStringLiteral("https://img.example/a.png"))
    {
        // Every save in these tests is filed as the daily personal fortune kind.
        m_store->saveNow(ZavuriConversationImageKind::dailyPersonalFortune, info(url), kDevice, chatItemID, localID,
                         transcript, createdAt);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // A random subfolder, so the root does not exist yet when a test starts;
        // invalidAddressIsRefusedAndNeverReturned relies on that.
        m_store = std::make_unique<ConversationImageStore>(
            m_dir.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    }

    // A records call on a device with no index creates one with an empty entries object and an
    // empty pending array. The folder is made private (0700) and the file 0600.
    void freshDeviceWritesEmptyIndex()
    {
        const auto records = hushwend::test::await(m_store->records({item("a", "x")}, kDevice));
        QVERIFY(records.isEmpty());
        const QJsonObject index = indexFile();
        QVERIFY(index.value("entries").isObject() && index.value("entries").toObject().isEmpty());
        QVERIFY(index.value("pending").isArray() && index.value("pending").toArray().isEmpty());
        // The index holds what the user asked for: theirs alone.
        const QDir folder(QDir(m_store->rootDirectory()).filePath(kDevice));
        QCOMPARE(hushwend::test::posixMode(folder.path()), 0700);
        QCOMPARE(hushwend::test::posixMode(folder.filePath("index.json")), 0600);
    }

    void saveKeepsPendingAndFilesEntry()
    {
        // A chat item id of only blanks counts as absent, so this save lands in pending rather
        // than entries.
        save(QStringLiteral("   "), QStringLiteral("L1"), QStringLiteral("first"), kBase);
        QVERIFY(indexFile().value("entries").toObject().isEmpty());
        // Same local id L1 again: the pending list still has one element, now holding the second
        // transcript, so a save replaces its pending twin instead of adding one.
        save(std::nullopt, QStringLiteral("L1"), QStringLiteral("second"), kBase);
        QJsonArray pending = indexFile().value("pending").toArray();
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending[0].toObject().value("transcript").toString(), QStringLiteral("second"));

        // With a real item id the image is filed as an entry, yet the pending twin stays until a
        // history page lists that item.
        save(QStringLiteral("item-1"), QStringLiteral("L1"), QStringLiteral("second"), kBase);
        QVERIFY(indexFile().value("entries").toObject().contains("item-1"));
        QCOMPARE(indexFile().value("pending").toArray().size(), 1);
        // A history page that shows the item drops the pending twin.
        const auto records = m_store->recordsNow({item("item-1", "second")}, kDevice);
        // recordsNow returns the entry under its item id and in the same call removes the pending
        // copy from the file.
        QCOMPARE(records.value("item-1").info, info());
        QVERIFY(indexFile().value("pending").toArray().isEmpty());
    }

    void invalidAddressIsRefusedAndNeverReturned()
    {
        // An ftp address is refused with an exception before anything is written; the root
        // directory is not even created.
        QVERIFY_THROWS_EXCEPTION(ConversationImageStoreError,
                                 save(QStringLiteral("x"), std::nullopt, QStringLiteral("t"), kBase,
                                      QStringLiteral("ftp://img.example/a.png")));
        QVERIFY(!QDir(m_store->rootDirectory()).exists());

        // An entry whose address became unusable stays in the file but is not returned.
        save(QStringLiteral("x"), std::nullopt, QStringLiteral("t"), kBase);
        QFile file(QDir(m_store->rootDirectory()).filePath(kDevice + "/index.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Edits the raw index bytes so the stored address turns into a file URL, which the store
        // would never accept on save.
        QByteArray data = file.readAll().replace("https://img.example/a.png", "file:///etc/passwd");
        file.close();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
        file.close();
        // The entry is filtered out of the result but left in the file, so reading never rewrites
        // an entry it refuses to return.
        QVERIFY(m_store->recordsNow({item("x", "t")}, kDevice).isEmpty());
        QVERIFY(indexFile().value("entries").toObject().contains("x"));
    }

    // Rows for stripTransitionalPreface. Surrounding whitespace is trimmed, the preface goes with
    // or without the stop after it, and of two repeated prefaces only the first is removed.
    void prefaceStripping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("stop variant") << QStringLiteral(" 正在思考中，请稍等片刻。\n答案在此 ") << QStringLiteral("答案在此");
        QTest::newRow("no stop") << QStringLiteral("请稍等，我思考下答案") << QStringLiteral("答案");
        QTest::newRow("two prefaces keep second")
            << QStringLiteral("请稍等，我思考下。请稍等，我思考下。好") << QStringLiteral("请稍等，我思考下。好");
        QTest::newRow("none") << QStringLiteral("  plain  ") << QStringLiteral("plain");
    }
    void prefaceStripping()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ConversationImageStore::stripTransitionalPreface(text), expected);
    }

    // Rows for textsMatch. Keys of 19 characters match only when equal, a 20-character key matches
    // wherever it appears in the other text, and two empty texts never match.
    void textMatching_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("matches");
        const QString key19 = QStringLiteral("abcdefghijklmnopqrs");
        const QString key20 = QStringLiteral("abcdefghijklmnopqrst");
        QTest::newRow("19 equal") << key19 << key19 << true;
        QTest::newRow("19 contained") << key19 << ("xx" + key19) << false;
        QTest::newRow("20 contained anywhere") << key20 << ("xx" + key20 + "yy") << true;
        QTest::newRow("empty") << QString() << QString() << false;
    }
    void textMatching()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, matches);
        QCOMPARE(ConversationImageStore::textsMatch(a, b), matches);
    }

    // Rows for historyDate. Epoch seconds and milliseconds both map to kBase, ISO text with Z is
    // UTC, the minutes form without a zone is local time, and unreadable text gives no date.
    void historyDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("seconds") << "1800000000" << kBase;
        QTest::newRow("milliseconds") << "1800000000000" << kBase;
        QTest::newRow("iso") << "2027-01-15T08:00:00Z" << QDateTime(QDate(2027, 1, 15), QTime(8, 0), Qt::UTC);
        // A QDateTime built without a zone argument is local time, so this row only passes if the
        // parser reads the text as local time.
        QTest::newRow("minutes local") << "2027-01-15 08:30" << QDateTime(QDate(2027, 1, 15), QTime(8, 30));
        // An invalid QDateTime marks the row where historyDate must return nullopt.
        QTest::newRow("unreadable") << "soon" << QDateTime();
    }
    void historyDates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto date = ConversationImageStore::historyDate(text);
        // The expected date's validity stands for whether a value should come back at all.
        QCOMPARE(date.has_value(), expected.isValid());
        if (date)
            QCOMPARE(*date, expected);
    }

    // Three pending images share one answer, dated 86,401 seconds before, 86,400 seconds after,
    // and exactly at the history item's time.
    void pendingMatchWindowAndOrder()
    {
        // One second outside a 24-hour window, so it is never claimed.
        save(std::nullopt, QStringLiteral("far"), kLongAnswer, kBase.addSecs(-86'401),
             QStringLiteral("https://img.example/far.png"));
        // Exactly 24 hours after the item, and it is still claimed, so the window includes its
        // edge.
        save(std::nullopt, QStringLiteral("edge"), kLongAnswer, kBase.addSecs(86'400),
             QStringLiteral("https://img.example/edge.png"));
        save(std::nullopt, QStringLiteral("near"), kLongAnswer, kBase, QStringLiteral("https://img.example/near.png"));
        // The history answer has an extra "!", which still matches because kLongAnswer is long
        // enough to match by containment.
        const auto records = m_store->recordsNow({item("h1", kLongAnswer + "!", seconds(kBase))}, kDevice);
        // The first record in list order within the window wins, not the nearest.
        QCOMPARE(records.value("h1").info.imageURL, std::optional<QString>("https://img.example/edge.png"));
        // Only the claimed pending image leaves the list; "far" and "near" stay, so 3 becomes 2.
        QCOMPARE(indexFile().value("pending").toArray().size(), 2);
    }

    // Two entries under stale ids; new-1 and new-2 both carry kLongAnswer at kBase, so both could
    // match old-1.
    void entryPassClaimsOnce()
    {
        // Entries filed under identifiers the history no longer uses.
        save(QStringLiteral("old-1"), std::nullopt, kLongAnswer, kBase);
        save(QStringLiteral("old-2"), std::nullopt, QStringLiteral("something else entirely different here"),
             kBase.addSecs(10));
        // Listing the old ids claims any pending twins, leaving only the two entries for the next
        // pass.
        m_store->recordsNow({item("old-1", kLongAnswer), item("old-2", "x")}, kDevice); // drop pending twins
        // old-2's text does not match kLongAnswer, so old-1 is the only candidate. new-1 claims it
        // first and new-2 gets nothing.
        const auto records = m_store->recordsNow(
            {item("new-1", kLongAnswer, seconds(kBase)), item("new-2", kLongAnswer, seconds(kBase))}, kDevice);
        QVERIFY(records.contains("new-1"));
        QVERIFY(!records.contains("new-2"));
        // The claimed entry is still filed under its old key.
        QVERIFY(indexFile().value("entries").toObject().contains("old-1"));
    }

    void corruptIndexIsReplaced()
    {
        QDir().mkpath(QDir(m_store->rootDirectory()).filePath(kDevice));
        QFile file(QDir(m_store->rootDirectory()).filePath(kDevice + "/index.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An entry of an unknown kind makes the whole index unreadable, not just that entry.
        file.write("{\"entries\":{\"a\":{\"kind\":\"unknown\",\"info\":{},\"createdAt\":1}},\"pending\":[]}");
        file.close();
        hushwend::test::LogCapture log("hushwend.conversation");
        // The damaged index yields no records; it is replaced by an empty one and a warning is
        // logged on the hushwend.conversation category.
        QVERIFY(m_store->recordsNow({item("a", "x")}, kDevice).isEmpty());
        QVERIFY(indexFile().value("entries").toObject().isEmpty());
        // The captured log is attached to the failure message so a mismatch shows what was
        // actually logged.
        QVERIFY2(log.text().contains("media index damaged"), qPrintable(log.text()));
    }
};

QTEST_GUILESS_MAIN(TestConversationImageStore)
#include "tst_conversation_image_store.moc"
