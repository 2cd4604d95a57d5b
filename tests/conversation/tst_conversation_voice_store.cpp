/*
 * Tests ConversationVoiceStore, which keeps one folder per device of WAV recordings and an
 * index.json that lists filed entries and pending recordings. Each test gets a fresh store whose
 * clock is the fixed m_now, so age and time-window checks are deterministic. Recordings are first
 * saved with saveNow, under a chat item ID or a local pending ID, and then reconciled against chat
 * history with recordsNow. Retention, pending matching, index recovery and file-name handling are
 * checked by inspecting the folder and index.json directly. The asynchronous save and records
 * calls are awaited to show they return the same records as the synchronous calls.
 */
#include "TestSupport.h"
#include "conversation/ConversationVoiceStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QSet>
#include <QTest>

using namespace quorril;

namespace {

// The expected folder name is the device name with its space turned into an underscore.
const QString kDevice = QStringLiteral("imei 1");
const QString kFolder = QStringLiteral("imei_1");
// Fixed clock value shared by saves and the store's clock, so the retention and 600-second
// matching limits can be hit exactly.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
const QString kAnswer = QStringLiteral("The river teaches patience to every stone it passes.");

// Filler PCM bytes; the tests imply 48,000 bytes make one second, so 4,800 bytes give 0.1 s.
QByteArray pcm(int bytes)
{
    return QByteArray(bytes, '\x01');
}

// Builds a history item with only the fields the store reads for matching: ID, assistant text and
// an optional created time.
ChatHistoryItem item(const QString &id, const QString &answer, std::optional<QString> created = std::nullopt)
{
    ChatHistoryItem value;
    value.id = id;
    value.assistantMessage = answer;
    value.createdTime = created;
    return value;
}

} // namespace

class TestConversationVoiceStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The store's clock lambda reads this member, so a test could change it to move time without
    // recreating the store.
    QDateTime m_now = kNow;
    std::unique_ptr<ConversationVoiceStore> m_store;

    // Device folder under the store root, where recordings and index.json are checked.
    QDir folder() const { return QDir(QDir(m_store->rootDirectory()).filePath(kFolder)); }
    // Returns an empty object when index.json is missing, so checks on absent keys read as empty
    // rather than failing.
    QJsonObject indexFile() const
    {
        QFile file(folder().filePath("index.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    // Defaults to the shared answer text and the fixed now, so most saves count as fresh and
    // matchable.
    ConversationVoiceRecord save(int bytes, std::optional<QString> chatItemID, std::optional<QString> localID,
                                 const QString &transcript = kAnswer, QDateTime createdAt = kNow)
    {
        return m_store->saveNow(pcm(bytes), kDevice, chatItemID, localID, transcript, createdAt);
    }

private Q_SLOTS:
    // Each test gets a new UUID-named root inside the one temporary directory, so files from
    // earlier tests never leak in.
    void init()
    {
        m_now = kNow;
        m_store = std::make_unique<ConversationVoiceStore>(
            m_dir.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)), [this] { return m_now; });
    }

    // Checks that a pending recording grows in place, never shrinks, and is moved under its chat
    // item once one is given.
    void pendingSavesAndTakeOver()
    {
        auto first = save(48'000, std::nullopt, QStringLiteral("L1"));
        QCOMPARE(first.fileURL.fileName(), QStringLiteral("pending-L1.wav"));
        QCOMPARE(first.duration, 1.0);
        auto second = save(96'000, std::nullopt, QStringLiteral("L1"));
        QCOMPARE(second.duration, 2.0);
        // A file holds a 44-byte WAV header plus the raw PCM bytes.
        QCOMPARE(QFileInfo(second.fileURL.toLocalFile()).size(), 44 + 96'000);
        QCOMPARE(indexFile().value("pending").toArray().size(), 1);

        // Less speech never replaces a longer valid recording.
        auto shorter = save(48'000, std::nullopt, QStringLiteral("L1"));
        // The longer 2-second record is returned unchanged, and the file keeps its 96,000 bytes.
        QCOMPARE(shorter, second);
        QCOMPARE(QFileInfo(second.fileURL.toLocalFile()).size(), 44 + 96'000);

        // Filing under the chat item takes over the pending recording.
        auto filed = save(144'000, QStringLiteral(" item/1 "), QStringLiteral("L1"));
        // The padded ID " item/1 " is trimmed to "item/1", and its file name begins with the slash
        // replaced by an underscore.
        QVERIFY2(filed.fileURL.fileName().startsWith(QStringLiteral("item_1.")), qPrintable(filed.fileURL.fileName()));
        QVERIFY(!folder().exists("pending-L1.wav"));
        QVERIFY(indexFile().value("pending").toArray().isEmpty());
        QVERIFY(indexFile().value("entries").toObject().contains("item/1"));
        // A shorter save under the filed ID returns the existing 3-second record.
        QCOMPARE(save(48'000, QStringLiteral("item/1"), std::nullopt), filed);
    }

    // "a/b", "a:b" and "a_b" could all turn into "a_b", yet each must get its own file, and only
    // the plain "a_b" keeps the bare name.
    void identifiersWithOneSafeFormKeepTheirOwnFiles()
    {
        const auto slash = save(48'000, QStringLiteral("a/b"), std::nullopt);
        const auto colon = save(96'000, QStringLiteral("a:b"), std::nullopt);
        const auto plain = save(144'000, QStringLiteral("a_b"), std::nullopt);
        QCOMPARE(plain.fileURL.fileName(), QStringLiteral("a_b.wav"));
        QCOMPARE(QSet<QUrl>({slash.fileURL, colon.fileURL, plain.fileURL}).size(), 3);
        QCOMPARE(QFileInfo(slash.fileURL.toLocalFile()).size(), 44 + 48'000);
        QCOMPARE(QFileInfo(colon.fileURL.toLocalFile()).size(), 44 + 96'000);
        QCOMPARE(save(48'000, QStringLiteral("a/b"), std::nullopt), slash);
    }

    void recordingsAreTheUsersAlone()
    {
        const auto record = save(48'000, QStringLiteral("a"), std::nullopt);
        // Owner-only permissions: 0700 on the device folder, 0600 on recordings and the index.
        QCOMPARE(hushwend::test::posixMode(folder().path()), 0700);
        QCOMPARE(hushwend::test::posixMode(record.fileURL.toLocalFile()), 0600);
        QCOMPARE(hushwend::test::posixMode(folder().filePath("index.json")), 0600);
    }

    // 604,800 s is seven days: a recording exactly that old is kept, while one a second older is
    // deleted.
    void retentionAndStrayFiles()
    {
        save(48'000, QStringLiteral("keep"), std::nullopt, kAnswer, kNow.addSecs(-604'800));
        save(48'000, QStringLiteral("old"), std::nullopt, kAnswer, kNow.addSecs(-604'801));
        save(0, QStringLiteral("empty"), std::nullopt);
        // A zero-byte save still writes the 44-byte header; recordsNow then drops it.
        QCOMPARE(QFileInfo(folder().filePath("empty.wav")).size(), 44);
        QFile stray(folder().filePath("stray.wav"));
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.write(pcm(100));
        stray.close();
        QFile other(folder().filePath("notes.txt"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();

        // Besides returning only "keep", the call deletes expired, empty and unindexed .wav files,
        // while non-WAV files and the index stay.
        const auto records = m_store->recordsNow({item("keep", kAnswer), item("old", kAnswer), item("empty", "")},
                                                 kDevice);
        QCOMPARE(records.keys(), QList<QString>{"keep"});
        QVERIFY(!folder().exists("old.wav"));
        QVERIFY(!folder().exists("empty.wav"));
        QVERIFY(!folder().exists("stray.wav"));
        QVERIFY(folder().exists("notes.txt"));
        QVERIFY(folder().exists("index.json"));
    }

    // Pending matching rules: created time within 600 s either way, also read when given in
    // milliseconds, or ignored when it has no "T". The answer must start with the recorded
    // transcript.
    void pendingMatching_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("createdTime");
        QTest::addColumn<bool>("matches");
        const QString at = QString::number(kNow.toSecsSinceEpoch());
        QTest::newRow("same text and time") << kAnswer << at << true;
        QTest::newRow("600 s away") << kAnswer << QString::number(kNow.toSecsSinceEpoch() + 600) << true;
        QTest::newRow("601 s away") << kAnswer << QString::number(kNow.toSecsSinceEpoch() + 601) << false;
        QTest::newRow("milliseconds") << kAnswer << QString::number(kNow.toMSecsSinceEpoch()) << true;
        QTest::newRow("no T: text decides") << kAnswer << "2001-01-01 00:00:00" << true;
        QTest::newRow("longer answer, same start") << kAnswer + " And more." << at << true;
        QTest::newRow("contained, not at start") << "Yes. " + kAnswer << at << false;
        QTest::newRow("different") << "Something else" << at << false;
    }
    void pendingMatching()
    {
        QFETCH(QString, answer);
        QFETCH(QString, createdTime);
        QFETCH(bool, matches);
        save(48'000, std::nullopt, QStringLiteral("L1"));
        // An older file of the target name is replaced by the matched recording.
        QFile old(folder().filePath("h1.wav"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(pcm(10));
        old.close();
        const auto records = m_store->recordsNow({item("h1", answer, createdTime)}, kDevice);
        QCOMPARE(records.contains("h1"), matches);
        if (matches) {
            QCOMPARE(records.value("h1").fileURL.fileName(), QStringLiteral("h1.wav"));
            QCOMPARE(QFileInfo(folder().filePath("h1.wav")).size(), 44 + 48'000);
            QVERIFY(!folder().exists("pending-L1.wav"));
        }
    }

    // A 19-character transcript does not match a longer answer that starts with it, but matches
    // the same letters in upper case with a trailing "!".
    void shortKeysMatchOnlyWhenEqual()
    {
        save(48'000, std::nullopt, QStringLiteral("L1"), QStringLiteral("abcdefghijklmnopqrs"));
        QVERIFY(m_store->recordsNow({item("h1", "abcdefghijklmnopqrsXYZ")}, kDevice).isEmpty());
        QVERIFY(m_store->recordsNow({item("h2", "ABCDEFGHIJKLMNOPQRS!")}, kDevice).contains("h2"));
    }

    void missingFileAndCorruptIndex()
    {
        auto record = save(48'000, QStringLiteral("a"), std::nullopt);
        save(48'000, QStringLiteral("b"), std::nullopt);
        QFile::remove(record.fileURL.toLocalFile());
        // When the recording file is gone, the entry gives no record and is also removed from
        // index.json.
        QVERIFY(m_store->recordsNow({item("a", kAnswer)}, kDevice).isEmpty());
        QVERIFY(!indexFile().value("entries").toObject().contains("a"));

        QFile index(folder().filePath("index.json"));
        QVERIFY(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // "entries" as an array is unreadable. No records come back, and b.wav, now unlisted, is
        // deleted as a stray.
        index.write("{\"entries\":[]}");
        index.close();
        QVERIFY(m_store->recordsNow({item("b", kAnswer)}, kDevice).isEmpty());
        QVERIFY(!folder().exists("b.wav"));
    }

    void indexNamesStayInsideTheDeviceFolder()
    {
        QDir().mkpath(folder().path());
        QFile outside(QDir(m_store->rootDirectory()).filePath("victim.wav"));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write(pcm(100));
        outside.close();
        QFile index(folder().filePath("index.json"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // The index entry names a file one level up, in the store root rather than the device
        // folder.
        index.write(QJsonDocument(QJsonObject{
                                      {"entries", QJsonObject{{"x", QJsonObject{{"fileName", "../victim.wav"},
                                                                                {"duration", 1.0},
                                                                                {"createdAt", 0.0}}}}},
                                      {"pending", QJsonArray{}}})
                        .toJson());
        index.close();
        // That name is not used: no record is returned and the outside file still exists.
        QVERIFY(m_store->recordsNow({item("x", kAnswer)}, kDevice).isEmpty());
        QVERIFY(outside.exists());
    }

    void asynchronousCallsRunOnTheWorker()
    {
        // save and records return results that are awaited here; 4,800 bytes give a 0.1-second
        // duration.
        const auto record = hushwend::test::await(
            m_store->save(pcm(4800), kDevice, QStringLiteral("c"), std::nullopt, kAnswer, kNow));
        QCOMPARE(record.duration, 0.1);
        const auto records = hushwend::test::await(m_store->records({item("c", kAnswer)}, kDevice));
        QCOMPARE(records.value("c"), record);
    }
};

// Runs without a GUI application.
QTEST_GUILESS_MAIN(TestConversationVoiceStore)
#include "tst_conversation_voice_store.moc"
