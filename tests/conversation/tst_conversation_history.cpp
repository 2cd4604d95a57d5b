/*
 * Tests how the conversation store loads chat history, against a fixture that scripts the account,
 * chat socket, clock and voice and image stores. init builds a fresh fixture for every test
 * function and data row, so each starts with no page requests. loadFirstPage and loadEarlierPage
 * drive requestHistoryIfAuthenticated and loadMoreHistory, answer the one pending request through
 * the fixture account, then wait for the matching loading flag to drop. The tests cover merge
 * order, when more history is offered, the two-second throttle, dropping stale or foreign-device
 * pages, failures, media reattachment, how one exchange becomes rows, and how creation times are
 * read.
 */
#include "ConversationStoreFixture.h"
#include "l10n/L10n.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace quorril;
using namespace hushwend::test;

namespace {

// Used as a question or an answer text, even with spaces around it: the row data below expects
// that side to give no row at all.
const QString kMarker = QStringLiteral("__##_USER_SESSION_ITEM_ANSWER_IGNORE_OLDER_SESSION_ITEMS__##__");

// Builds one history item whose question and answer default to "q" and "a"; passing nullopt leaves
// that side absent, and the creation time stays absent unless given.
ChatHistoryItem exchange(const QString &id, std::optional<QString> question = QStringLiteral("q"),
                         std::optional<QString> answer = QStringLiteral("a"),
                         std::optional<QString> created = std::nullopt)
{
    ChatHistoryItem item;
    item.id = id;
    item.userMessage = question;
    item.assistantMessage = answer;
    item.createdTime = created;
    return item;
}

// A page of `count` exchanges, newest first, identified from `first` on.
ChatHistoryPage page(int first, int count, std::optional<qint64> total = std::nullopt)
{
    ChatHistoryPage result;
    // Ids run from item-first to item-(first+count-1), so page(11, 2) holds item-11 and item-12,
    // with item-11 as the newest.
    for (int i = first; i < first + count; ++i)
        result.history.append(exchange(QStringLiteral("item-%1").arg(i), QStringLiteral("question %1").arg(i),
                                       QStringLiteral("answer %1").arg(i)));
    // Left as nullopt unless given, which makes the store judge "more history" from the page size
    // alone (see moreRule).
    result.totalCount = total;
    return result;
}

} // namespace

class TestConversationHistory : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Recreated in init and destroyed in cleanup, so requests, clock and messages never carry over
    // between tests.
    std::unique_ptr<ConversationStoreFixture> f;

    // Expects that no request is open yet: exactly one page request must exist before it is
    // answered. QTRY_VERIFY keeps processing events while it checks, so an answer that is applied
    // on a later event-loop turn is still waited for.
    void loadFirstPage(const ChatHistoryPage &first)
    {
        f->store->requestHistoryIfAuthenticated(true);
        QCOMPARE(f->account.pageRequests.size(), 1);
        f->account.answerPage(first);
        QTRY_VERIFY(!f->store->isLoadingHistory());
    }
    void loadEarlierPage(const ChatHistoryPage &earlier)
    {
        // Advancing two seconds first clears the throttle that refuses loadMoreHistory within two
        // seconds of the previous start. The size check then proves that exactly one new request
        // went out.
        const qsizetype before = f->account.pageRequests.size();
        f->clock.advance(std::chrono::seconds(2));
        f->store->loadMoreHistory();
        QCOMPARE(f->account.pageRequests.size(), before + 1);
        f->account.answerPage(earlier);
        QTRY_VERIFY(!f->store->isLoadingMoreHistory());
    }
    QStringList texts() const
    {
        QStringList result;
        // Row texts in display order, with the oldest row first.
        for (const ConversationMessage &m : f->messages())
            result.append(m.text);
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Points the user folders at the temporary home. English is set so that the localized wake
        // and error texts compared below come out in English.
        isolateUserFolders(m_home);
        Preferences::standard().setString(QStringLiteral("quorril.language"), QStringLiteral("english"));
    }
    void init() { f = std::make_unique<ConversationStoreFixture>(); }
    void cleanup() { f.reset(); }

    void signedOutMakesNoRequest()
    {
        // False means signed out: there must be no request, no loading flag and no failure flag.
        f->store->requestHistoryIfAuthenticated(false);
        QVERIFY(f->account.pageRequests.isEmpty());
        QVERIFY(!f->store->isLoadingHistory() && !f->store->historyLoadFailed());
    }

    void firstPageMergesAndLoadsOnce()
    {
        // A greeting row is shown before any history; the first page then replaces it.
        f->store->ensureGreeting();
        loadFirstPage(page(1, 2));
        // Oldest exchange first; the greeting is gone.
        QCOMPARE(texts(), (QStringList{"question 2", "answer 2", "question 1", "answer 1"}));
        // Index 1 is the row "answer 2", so the server item id and the history source are carried
        // on the answer row.
        QCOMPARE(f->messages()[1].serverItemID, std::optional<QString>("item-2"));
        QCOMPARE(f->messages()[1].source, ConversationMessage::Source::history);
        QCOMPARE(f->account.pageRequests[0].page, 1);
        QCOMPARE(f->account.pageRequests[0].deviceIMEI, QStringLiteral("imei-1"));
        QCOMPARE(f->store->historyPage(), 1);
        // History is already loaded, so a second call sends nothing.
        f->store->requestHistoryIfAuthenticated(true);
        QCOMPARE(f->account.pageRequests.size(), 1);
    }

    // The rule the rows encode: without a total, a full page of ten means more may exist, and nine
    // means none. With a total, the count of distinct loaded ids is compared to it: 10 of 10 gives
    // no more, but 9 distinct ids against 10 gives more. An empty first page gives more only if
    // the total is above zero.
    void moreRule_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("distinct");
        QTest::addColumn<QVariant>("total");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("full page, no total") << 10 << 10 << QVariant() << true;
        QTest::newRow("nine, no total") << 9 << 9 << QVariant() << false;
        QTest::newRow("ten of ten") << 10 << 10 << QVariant(10) << false;
        QTest::newRow("ten items, nine ids") << 10 << 9 << QVariant(10) << true;
        QTest::newRow("empty with total") << 0 << 0 << QVariant(3) << true;
        QTest::newRow("empty, zero total") << 0 << 0 << QVariant(0) << false;
    }
    void moreRule()
    {
        QFETCH(int, count);
        QFETCH(int, distinct);
        QFETCH(QVariant, total);
        QFETCH(bool, hasMore);
        ChatHistoryPage first = page(1, count, total.isValid() ? std::optional<qint64>(total.toInt()) : std::nullopt);
        // Copying the first id onto the last item leaves count - 1 distinct ids while the page
        // still holds count items.
        if (distinct < count)
            first.history.last().id = first.history.first().id;
        loadFirstPage(first);
        QCOMPARE(f->store->hasMoreHistory(), hasMore);
        // An empty first page leaves only a greeting row, even though ensureGreeting was never
        // called in this test.
        if (count == 0) {
            QCOMPARE(f->messages().size(), 1);
            QCOMPARE(f->messages().first().source, ConversationMessage::Source::greeting);
        }
    }

    void earlierPagesShareTheSnapshotAndStopAtTheTotal()
    {
        // The first page holds 10 of 25 exchanges.
        loadFirstPage(page(1, 10, 25));
        const QUuid formerFirst = f->messages().first().id;
        // Within two seconds of the last start nothing happens.
        f->clock.advance(std::chrono::seconds(2));
        f->store->loadMoreHistory();
        f->store->loadMoreHistory();
        // The second loadMoreHistory came while the first earlier page was still in flight, so it
        // added no request.
        QCOMPARE(f->account.pageRequests.size(), 2);
        ChatHistoryPage second = page(11, 10, 25);
        second.history[0].id = QStringLiteral("item-10"); // repeated from the first page
        f->account.answerPage(second);
        QTRY_VERIFY(!f->store->isLoadingMoreHistory());
        // The anchor is the id of the row that was on top before the prepend, so the top row can
        // be tracked across the insert.
        QCOMPARE(f->store->historyPrependAnchorID(), std::optional(formerFirst));
        // 20 rows from the first page plus 9 new exchanges (item-10 is already loaded) × 2 rows =
        // 38.
        QCOMPARE(f->messages().size(), 38);
        // 19 distinct ids are below the total of 25.
        QVERIFY(f->store->hasMoreHistory());
        // Six more ids bring the distinct count to 25, which equals the total, so loading stops.
        loadEarlierPage(page(21, 6, 25));
        QVERIFY(!f->store->hasMoreHistory());
        QCOMPARE(f->store->historyPage(), 3);
        QCOMPARE(f->account.pageRequests[2].page, 3);
        // Every page request reuses the snapshot date of the first request.
        for (const auto &request : f->account.pageRequests)
            QCOMPARE(request.snapshotDate, f->account.pageRequests[0].snapshotDate);
    }

    void earlierPagesStartAtMostEveryTwoSeconds()
    {
        loadFirstPage(page(1, 10, 40));
        loadEarlierPage(page(11, 10, 40));
        // The page is in and nothing runs: only the time since the last start refuses.
        QVERIFY(!f->store->isLoadingMoreHistory());
        // The previous earlier page started when loadEarlierPage advanced the clock; 1999 ms later
        // is still inside the two seconds.
        f->clock.advance(std::chrono::milliseconds(1999));
        f->store->loadMoreHistory();
        QCOMPARE(f->account.pageRequests.size(), 2);
        QVERIFY(!f->store->isLoadingMoreHistory());
        // A refused call is dropped, not queued.
        f->clock.advance(std::chrono::milliseconds(1));
        // Crossing the two-second mark on its own sends nothing; only a new call does.
        QCOMPARE(f->account.pageRequests.size(), 2);
        f->store->loadMoreHistory();
        QCOMPARE(f->account.pageRequests.size(), 3);
        QCOMPARE(f->account.pageRequests[2].page, 3);
    }

    void earlierPageWaitsWhileAReplyRuns()
    {
        loadFirstPage(page(1, 10));
        f->clock.advance(std::chrono::seconds(2));
        // A running reply blocks earlier pages. The finished event plus drain ends the reply, and
        // only after that does loadMoreHistory send a request.
        auto reply = f->store->send(QStringLiteral("still talking"));
        f->store->loadMoreHistory();
        QCOMPARE(f->account.pageRequests.size(), 1);
        QVERIFY(!f->store->isLoadingMoreHistory());
        f->chat->deliver({TextChatSocketEvent::finished()});
        f->chat->drain();
        QVERIFY(!f->store->isReplying());
        f->store->loadMoreHistory();
        QCOMPARE(f->account.pageRequests.size(), 2);
        f->account.answerPage(page(11, 1));
        QTRY_VERIFY(!f->store->isLoadingMoreHistory());
    }

    void earlierPageIsAnInsertAtTheTop()
    {
        loadFirstPage(page(1, 10));
        QSignalSpy inserted(f->store->messageList(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(f->store->messageList(), &QAbstractItemModel::modelReset);
        loadEarlierPage(page(11, 2));
        QCOMPARE(inserted.size(), 1);
        // The rowsInserted arguments are parent, first and last: rows 0 to 3 are the four rows of
        // two exchanges, added as one insert with no reset.
        QCOMPARE(inserted[0][1].toInt(), 0);
        QCOMPARE(inserted[0][2].toInt(), 3);
        QCOMPARE(reset.size(), 0);
    }

    void earlierPageEdgeCases()
    {
        loadFirstPage(page(1, 10));
        const QUuid first = f->messages().first().id;
        // Every id is already loaded, so the rows stay at 20. The page counter still moves to 2
        // and the anchor stays the old top row.
        loadEarlierPage(page(1, 10)); // everything already loaded
        QCOMPARE(f->messages().size(), 20);
        QCOMPARE(f->store->historyPage(), 2);
        QCOMPARE(f->store->historyPrependAnchorID(), std::optional(first));
        // On an earlier page, an empty answer ends loading even when a total of 99 is given,
        // unlike the "empty with total" row for a first page.
        loadEarlierPage(page(11, 0, 99));
        QVERIFY(!f->store->hasMoreHistory());
        QCOMPARE(f->messages().size(), 20);
    }

    void earlierPageKeepsVisibleTimestamps()
    {
        const QDateTime base = QDateTime(QDate(2027, 1, 1), QTime(9, 0), Qt::UTC);
        ChatHistoryPage first;
        for (int i = 0; i < 10; ++i)
            first.history.prepend(
                exchange(QStringLiteral("n%1").arg(i), "q", "a", QString::number(base.addSecs(i * 60).toSecsSinceEpoch())));
        loadFirstPage(first);
        QVERIFY(f->messages()[0].showsTimestamp);
        ChatHistoryPage earlier;
        earlier.history.append(exchange("o1", "q", "a", QString::number(base.addSecs(-60).toSecsSinceEpoch())));
        loadEarlierPage(earlier);
        // The earlier exchange is one minute older than the former top row. The new top row shows
        // its timestamp, and the former top row, now at index 2, keeps its own.
        QVERIFY(f->messages()[0].showsTimestamp);
        QVERIFY(f->messages()[2].showsTimestamp); // was shown before, stays shown
    }

    void stalePagesAreDropped()
    {
        f->store->requestHistoryIfAuthenticated(true);
        const PetCharacter other = f->store->conversationCharacter() == PetCharacter::corwinThale
            ? PetCharacter::aldricVenn
            : PetCharacter::corwinThale;
        // Switching character ends the running first-page load, so a new request goes out for the
        // new character.
        f->store->characterDidChange(other, std::nullopt);
        QVERIFY(!f->store->isLoadingHistory());
        f->store->requestHistoryIfAuthenticated(true);
        QCOMPARE(f->account.pageRequests.size(), 2);
        // answerPage answers the older of the two requests first; that page is dropped, so loading
        // goes on and only the single row remains.
        f->account.answerPage(page(1, 3)); // the page of the old character arrives late
        QTest::qWait(0);
        QVERIFY(f->store->isLoadingHistory());
        QCOMPARE(f->messages().size(), 1);
        f->account.answerPage(page(50, 1));
        QTRY_VERIFY(!f->store->isLoadingHistory());
        QCOMPARE(texts(), (QStringList{"question 50", "answer 50"}));

        // A page that arrives after sign-out changes nothing either, on screen
        // or in the media folders.
        for (const char *media : {"voices", "images"})
            QDir(f->folder.filePath(QString::fromLatin1(media))).removeRecursively();
        f->clock.advance(std::chrono::seconds(3));
        f->store->clearForSignOut();
        f->store->requestHistoryIfAuthenticated(true);
        // Signing out while the request is still open means its later answer must leave no rows
        // and no flags.
        f->store->clearForSignOut();
        f->account.answerPage(page(60, 2));
        QTest::qWait(0);
        QVERIFY(f->messages().isEmpty());
        QVERIFY(!f->store->isLoadingHistory() && !f->store->historyLoadFailed());
        for (const char *media : {"voices", "images"})
            QVERIFY(!QFileInfo::exists(f->folder.filePath(QString::fromLatin1(media))));
    }

    // The account moved to another device while the first page was on its way
    // (a character switch): that page is dropped and the current device's
    // page is loaded in its place.
    void aPageOfADeviceNoLongerCurrentIsReplaced()
    {
        f->store->requestHistoryIfAuthenticated(true);
        QCOMPARE(f->account.pageRequests.size(), 1);
        QCOMPARE(f->account.pageRequests[0].deviceIMEI, QStringLiteral("imei-1"));
        // The device changes after the request was sent with imei-1 but before its answer arrives.
        f->account.deviceIMEI = QStringLiteral("imei-2");
        f->account.answerPage(page(1, 3));
        // Waits for either a new request or the end of loading, so a wrong result fails on the
        // next comparisons instead of timing out.
        QTRY_VERIFY(f->account.pageRequests.size() == 2 || !f->store->isLoadingHistory());
        QCOMPARE(f->account.pageRequests.size(), 2);
        QCOMPARE(f->account.pageRequests[1].deviceIMEI, QStringLiteral("imei-2"));
        QCOMPARE(f->account.pageRequests[1].page, 1);
        QVERIFY(f->store->isLoadingHistory());
        QVERIFY(texts().isEmpty());
        f->account.answerPage(page(50, 1));
        QTRY_VERIFY(!f->store->isLoadingHistory());
        QCOMPARE(texts(), (QStringList{"question 50", "answer 50"}));
        QCOMPARE(f->store->loadedHistoryDeviceIMEI(), std::optional(QStringLiteral("imei-2")));
    }

    void failures()
    {
        // Without a device IMEI the load fails with no request sent.
        f->account.deviceIMEI.reset();
        f->store->requestHistoryIfAuthenticated(true);
        QTRY_VERIFY(f->store->historyLoadFailed());
        QVERIFY(f->account.pageRequests.isEmpty());

        f->account.deviceIMEI = QStringLiteral("imei-1");
        f->store->requestHistoryIfAuthenticated(true); // the retry
        // Retrying clears the failure flag at once, before any answer arrives.
        QVERIFY(!f->store->historyLoadFailed());
        // A failed page sets the failure flag and ends loading; the later successful page clears
        // the flag again.
        f->account.failPage();
        QTRY_VERIFY(f->store->historyLoadFailed());
        QVERIFY(!f->store->isLoadingHistory());
        f->store->requestHistoryIfAuthenticated(true);
        f->account.answerPage(page(1, 1));
        QTRY_VERIFY(!f->store->isLoadingHistory());
        QVERIFY(!f->store->historyLoadFailed());
    }

    void storedMediaReattachByItemID()
    {
        // The voice file is saved for item-2 and the image for item-1. Loading page(1, 2) must
        // reattach each by item id to its answer row (index 1 is answer 2, index 3 is answer 1),
        // with the saved duration of 1.0, and give neither row the other's media.
        const auto voice = f->voiceStore.saveNow(QByteArray(48'000, 1), QStringLiteral("imei-1"),
                                                 QStringLiteral("item-2"), std::nullopt, QStringLiteral("answer 2"),
                                                 f->clock.now());
        ZavuriConversationImageInfo info;
        info.imageURL = QStringLiteral("https://img.example/x.png");
        f->imageStore.saveNow(ZavuriConversationImageKind::dailyAlmanac, info, QStringLiteral("imei-1"),
                              QStringLiteral("item-1"), std::nullopt, QStringLiteral("answer 1"), f->clock.now());
        loadFirstPage(page(1, 2));
        const ConversationMessage &answer2 = f->messages()[1];
        QCOMPARE(answer2.audio->fileURL, std::optional(voice.fileURL));
        QCOMPARE(answer2.audio->state, ConversationAudioState::complete);
        QCOMPARE(answer2.audio->duration, 1.0);
        QVERIFY(!answer2.image);
        const ConversationMessage &answer1 = f->messages()[3];
        QCOMPARE(answer1.image->state, ConversationImageState::ready);
        QCOMPARE(answer1.image->info, std::optional(info));
        QVERIFY(!answer1.audio);
    }

    // Rows hold trimmed text. A marker side or a blank side gives no row. A question that reads as
    // a plain number (integer, decimal or trailing dot), with no answer, becomes the localized
    // wake message, while ".5", "1,000", "-3" and "12a" are shown as typed.
    void rowsOfOneExchange_data()
    {
        QTest::addColumn<QVariant>("question");
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QStringList>("rows");
        const QString wake = L10n::text(L10nKey::chatWakeMessage, AppLanguage::english);
        QTest::newRow("plain") << QVariant("  Why?  ") << QVariant("Because.") << QStringList{"Why?", "Because."};
        QTest::newRow("marker answer") << QVariant("Why?") << QVariant(" " + kMarker + " ") << QStringList{"Why?"};
        QTest::newRow("marker question") << QVariant(kMarker) << QVariant("Hi") << QStringList{"Hi"};
        QTest::newRow("neither") << QVariant() << QVariant("  ") << QStringList{};
        QTest::newRow("42") << QVariant("42") << QVariant() << QStringList{wake};
        QTest::newRow("3.14") << QVariant(" 3.14 ") << QVariant() << QStringList{wake};
        QTest::newRow("7.") << QVariant("7.") << QVariant() << QStringList{wake};
        for (const char *shown : {".5", "1,000", "-3", "12a"})
            QTest::newRow(shown) << QVariant(shown) << QVariant() << QStringList{QString::fromLatin1(shown)};
    }
    void rowsOfOneExchange()
    {
        QFETCH(QVariant, question);
        QFETCH(QVariant, answer);
        QFETCH(QStringList, rows);
        // messages(item) builds the rows of one item directly, with no page request involved.
        const auto item = exchange("x", question.isValid() ? std::optional(question.toString()) : std::nullopt,
                                   answer.isValid() ? std::optional(answer.toString()) : std::nullopt);
        QStringList texts;
        for (const ConversationMessage &m : f->store->messages(item))
            texts.append(m.text);
        QCOMPARE(texts, rows);
    }

    // A number of 1e12 or more is read as milliseconds, so "1800000000000" gives the same instant
    // as "1800000000". "999999999999" stays seconds. Date-time texts without a zone give local
    // times; ISO texts with Z or an offset are converted to UTC; fractional seconds and words are
    // rejected.
    void creationTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime instant = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
        QTest::newRow("seconds") << "1800000000" << instant;
        QTest::newRow("milliseconds") << "1800000000000" << instant;
        QTest::newRow("just below 1e12 is seconds")
            << "999999999999" << QDateTime::fromSecsSinceEpoch(999'999'999'999LL, Qt::UTC);
        QTest::newRow("seconds of day") << "2027-05-06 07:08:09" << QDateTime(QDate(2027, 5, 6), QTime(7, 8, 9));
        QTest::newRow("no seconds") << "2027-05-06 07:08" << QDateTime(QDate(2027, 5, 6), QTime(7, 8));
        QTest::newRow("bare date") << "2027-05-06" << QDateTime(QDate(2027, 5, 6), QTime(0, 0));
        QTest::newRow("iso utc") << "2027-05-06T07:08:09Z" << QDateTime(QDate(2027, 5, 6), QTime(7, 8, 9), Qt::UTC);
        QTest::newRow("iso offset") << "2027-05-06T09:08:09+02:00"
                                    << QDateTime(QDate(2027, 5, 6), QTime(7, 8, 9), Qt::UTC);
        QTest::newRow("iso fraction") << "2027-05-06T07:08:09.5Z" << QDateTime();
        QTest::newRow("words") << "yesterday" << QDateTime();
    }
    void creationTimes()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto date = ConversationStore::historyDate(text);
        QCOMPARE(date.has_value(), expected.isValid());
        if (date)
            QCOMPARE(*date, expected);
        // Unreadable times give the rows the current time.
        const auto rows = f->store->messages(exchange("t", "q", "a", text));
        QCOMPARE(rows[0].createdAt, expected.isValid() ? expected : f->clock.now());
        QCOMPARE(rows[1].createdAt, rows[0].createdAt);
    }

    void liveRowsSurviveTheFirstPage()
    {
        auto task = f->store->send(QStringLiteral("live question"));
        f->chat->deliver({TextChatSocketEvent::chatItem(QStringLiteral("item-1")),
                          TextChatSocketEvent::sentence(QStringLiteral("live answer")),
                          TextChatSocketEvent::finished()});
        f->chat->drain();
        // A service message is added after the live reply, so it is the last row before the page
        // arrives.
        f->store->appendServiceMessage(L10nKey::chatConnectionError);
        loadFirstPage(page(1, 2));
        // The page holds the live reply's exchange: its answer row takes the reply's place.
        QCOMPARE(texts(), (QStringList{"question 2", "answer 2", "question 1", "answer 1", "live question",
                                       L10n::text(L10nKey::chatConnectionError, AppLanguage::english)}));
    }
};

QTEST_GUILESS_MAIN(TestConversationHistory)
#include "tst_conversation_history.moc"
