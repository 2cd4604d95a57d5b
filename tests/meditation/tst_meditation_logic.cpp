// The meditation's pure pieces: theme search, theme lengths, the clock text,
// the topic in a random meditation's reply and the cache.
#include "meditation/MeditationCache.h"
#include "meditation/MeditationThemeDurationFormatter.h"
#include "meditation/MeditationThemeMatcher.h"
#include "meditation/MeditationTopicParser.h"
#include "meditation/MeditationViewState.h"

#include <QTest>

#include <limits>

using namespace quorril;

class TestMeditationLogic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows fix the matching rules. The query is trimmed and compared without regard to case,
    // so a blank query matches any name. White space inside the query is kept, so a double space
    // misses a single one. Accents, width forms and composed or decomposed letters fold together.
    // The match must be one contiguous run, so the reversed Chinese pair fails.
    void matcher_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("matches");
        QTest::newRow("empty query, empty name") << "" << "" << true;
        QTest::newRow("blank query") << "Evening Stillness" << " \t\n " << true;
        QTest::newRow("trimmed, any case") << "Deep Breathing" << "  breath  " << true;
        QTest::newRow("inner white space counts") << "Deep breath" << "deep  breath" << false;
        QTest::newRow("accent in name") << "Le Café du Matin" << "cafe" << true;
        QTest::newRow("accent in query") << "a cafe walk" << "CAFÉ" << true;
        QTest::newRow("full-width query") << "abc sunrise" << "\uFF21\uFF22\uFF23" << true;
        QTest::newRow("half-width katakana") << "\u30AB\u30BF" << "\uFF76\uFF80" << true;
        QTest::newRow("Chinese, adjacent") << "放下忧虑的夜晚" << "忧虑" << true;
        QTest::newRow("Chinese, reversed") << "放下忧虑的夜晚" << "虑忧" << false;
        // Here the match begins inside a failed partial match. With ababd against abababd, abab
        // matches at index 0, then d fails against the a at index 4. The table falls back to 2
        // matched characters instead of 0, and the match completes over indices 2 to 6.
        QTest::newRow("falls back through the table") << "abababd" << "ababd" << true;
        QTest::newRow("query longer than name") << "abc" << "abcd" << false;
        QTest::newRow("name keeps its spaces") << "  Gratitude Walk  " << "walk" << true;
        QTest::newRow("precomposed name, decomposed query") << "caf\u00E9" << "cafe\u0301" << true;
        QTest::newRow("decomposed name, precomposed query") << "cafe\u0301" << "CAF\u00C9" << true;
        // Whole characters: a letter with its combining mark never splits.
        QTest::newRow("base letter of a cluster") << "n\u0303o" << "no" << true;
        QTest::newRow("at the end") << "Body Scan for Sleep" << "SLEEP" << true;
        QTest::newRow("no match") << "Body Scan" << "walk" << false;
    }

    void matcher()
    {
        QFETCH(QString, name);
        QFETCH(QString, query);
        QTEST(MeditationThemeMatcher::matches(name, query), "matches");
    }

    // Each entry is the length of the longest proper prefix that is also a suffix of the pattern
    // up to that point. In abcabd, abcab ends in ab, giving 2, and the closing d drops it to 0; in
    // aab the second a gives 1.
    void prefixTable_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QList<int>>("table");
        QTest::newRow("empty") << "" << QList<int>{};
        QTest::newRow("abab") << "abab" << QList<int>{0, 0, 1, 2};
        QTest::newRow("aab") << "aab" << QList<int>{0, 1, 0};
        QTest::newRow("abcabd") << "abcabd" << QList<int>{0, 0, 0, 1, 2, 0};
    }

    void prefixTable()
    {
        QFETCH(QString, pattern);
        QTEST(MeditationThemeMatcher::makePrefixTable(MeditationThemeMatcher::characters(pattern)), "table");
    }

    // Below an hour the text is two-digit minutes and seconds; from 3600 s on, hours are added
    // without padding. Fractions are cut, not rounded, so 3599.99 stays 59:59 rather than becoming
    // 1:00:00. Negative, NaN and infinite input all show 00:00.
    void formattedTime_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << "00:00";
        QTest::newRow("59.9") << 59.9 << "00:59";
        QTest::newRow("61") << 61.0 << "01:01";
        QTest::newRow("3599.99") << 3599.99 << "59:59";
        QTest::newRow("3600") << 3600.0 << "1:00:00";
        QTest::newRow("3661.5") << 3661.5 << "1:01:01";
        QTest::newRow("36000") << 36000.0 << "10:00:00";
        QTest::newRow("negative") << -5.0 << "00:00";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "00:00";
        QTest::newRow("+inf") << std::numeric_limits<double>::infinity() << "00:00";
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << "00:00";
    }

    void formattedTime()
    {
        QFETCH(double, seconds);
        QTEST(MeditationViewState::formattedTime(seconds), "text");
    }

    // Values this large lie beyond any integer count of seconds, so 1e300 only has to give some
    // text, while -1e300 must still read 00:00 like any negative.
    void formattedTimeOutsideItsDomainDoesNotFail()
    {
        QVERIFY(!MeditationViewState::formattedTime(1e300).isEmpty());
        QCOMPARE(MeditationViewState::formattedTime(-1e300), QStringLiteral("00:00"));
    }

    // Under a minute the label gives whole seconds. From 60 s on it gives minutes rounded half up:
    // 89 s is 1.48 min and shows ~1 min, while 90 s is 1.5 min and shows ~2 min. Zero, negative
    // and missing durations give no label.
    void durationLabel_data()
    {
        QTest::addColumn<qint64>("seconds"); // -1: none
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("label");  // empty: no label
        QTest::newRow("none") << qint64(-1) << false << "";
        QTest::newRow("zero") << qint64(0) << false << "";
        QTest::newRow("negative") << qint64(-30) << false << "";
        QTest::newRow("45") << qint64(45) << false << "~45 sec";
        QTest::newRow("59") << qint64(59) << false << "~59 sec";
        QTest::newRow("60") << qint64(60) << false << "~1 min";
        QTest::newRow("89") << qint64(89) << false << "~1 min";
        QTest::newRow("90 rounds half up") << qint64(90) << false << "~2 min";
        QTest::newRow("150") << qint64(150) << false << "~3 min";
        QTest::newRow("600") << qint64(600) << false << "~10 min";
        QTest::newRow("90 in Chinese") << qint64(90) << true << "约 2 分钟";
        QTest::newRow("45 in Chinese") << qint64(45) << true << "约 45 秒";
    }

    void durationLabel()
    {
        QFETCH(qint64, seconds);
        QFETCH(bool, chinese);
        QFETCH(QString, label);
        const auto result = MeditationThemeDurationFormatter::label(
            seconds == -1 ? std::nullopt : std::optional(seconds), chinese ? AppLanguage::chinese : AppLanguage::english);
        // Both checks are needed, because value_or alone cannot tell a missing label from an empty
        // one.
        QCOMPARE(result.value_or(QString()), label);
        QCOMPARE(result.has_value(), !label.isEmpty());
    }

    // Chunks go in one after another; each row gives what every call returns
    // ("" for none) and the buffer afterwards.
    void topicParser_data()
    {
        // Across the rows the buffer keeps text only from the opening bracket U+3016 on, and drops
        // whatever comes before it. Blank topics are skipped, tabs and newlines collapse to single
        // spaces with the ends trimmed, and directional formatting characters are removed. Once a
        // topic has been returned, later ones are ignored.
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<QStringList>("returns");
        QTest::addColumn<QString>("buffer");
        QTest::newRow("split over two chunks")
            << QStringList{"Today: \u3016Quiet", " Harbour\u3017 begins"} << QStringList{"", "Quiet Harbour"} << "";
        QTest::newRow("blank pair skipped") << QStringList{"\u3016\u3017 then \u3016Dawn\u3017"} << QStringList{"Dawn"}
                                            << "";
        QTest::newRow("text before an open bracket is dropped")
            << QStringList{"intro \u3016Open"} << QStringList{""} << "\u3016Open";
        QTest::newRow("text without a bracket is not kept") << QStringList{"a", "b"} << QStringList{"", ""} << "";
        QTest::newRow("tab and newline collapse")
            << QStringList{"\u3016 Morning\t\nLight \u3017"} << QStringList{"Morning Light"} << "";
        QTest::newRow("first topic wins")
            << QStringList{"\u3016One\u3017", "\u3016Two\u3017"} << QStringList{"One", ""} << "";
        QTest::newRow("empty chunk leaves the buffer") << QStringList{"x\u3016a", ""} << QStringList{"", ""}
                                                       << "\u3016a";
        // After the second chunk the buffer holds the bracket, 300 w and 3796 x, hitting the 4096
        // bound. When the bracket closes, the topic is cut to its first 200 characters, all of
        // them w.
        QTest::newRow("a huge topic is cut")
            << QStringList{"\u3016" + QString(300, 'w'), QString(9000, 'x'), "\u3017"}
            << QStringList{"", "", QString(300, 'w').left(200)} << "";
        QTest::newRow("open text is bounded") << QStringList{"\u3016" + QString(9000, 'x')} << QStringList{""}
                                              << "\u3016" + QString(4096, 'x');
        QTest::newRow("directional overrides go")
            << QStringList{"\u3016\u202E \u2067Dawn\u2069 Walk\u202C\u3017"} << QStringList{"Dawn Walk"} << "";
        QTest::newRow("only overrides is blank") << QStringList{"\u3016\u202E\u3017\u3016Dusk\u3017"}
                                                  << QStringList{"Dusk"} << "";
    }

    void topicParser()
    {
        QFETCH(QStringList, chunks);
        QFETCH(QStringList, returns);
        QFETCH(QString, buffer);
        MeditationTopicParser parser;
        for (qsizetype i = 0; i < chunks.size(); ++i)
            QCOMPARE(parser.append(chunks[i]).value_or(QString()), returns[i]);
        QCOMPARE(parser.buffer, buffer);
        // The final topic must equal the first non-empty return: the pattern . drops the empty
        // entries, and value(0) gives an empty string when none is left.
        const QString first = returns.filter(QRegularExpression(".")).value(0);
        QCOMPARE(parser.topic.value_or(QString()), first);
    }

    void cacheDropsTheLeastRecentlyUsedBeyondItsBytes()
    {
        auto entry = [](int bytes) {
            return MeditationCache::Entry{QStringLiteral("t"), {QUuid::createUuid(), {}, GrowingPcm::copyOf(QByteArray(bytes, 'x')), {}, true}};
        };
        // The capacity is 100 bytes, and keys are pairs of strings, so d1/a and d2/a are separate
        // entries.
        MeditationCache cache(100);
        cache.insert("d1", "a", entry(40));
        cache.insert("d1", "b", entry(40));
        QVERIFY(cache.find("d1", "a")); // a is now more recent than b
        // Adding 40 bytes to 80 would make 120, over 100, so the least recently used entry is
        // dropped: d1/b, after the find above. That leaves 80.
        cache.insert("d2", "a", entry(40));
        QVERIFY(!cache.contains("d1", "b"));
        QVERIFY(cache.contains("d1", "a"));
        QVERIFY(cache.contains("d2", "a"));
        QCOMPARE(cache.byteCount(), 80);

        cache.insert("d1", "a", entry(10)); // replaces, counting only the new bytes
        QCOMPARE(cache.byteCount(), 50);
        // At 101 bytes this entry alone exceeds the capacity, so it is not kept, and the two
        // entries already present stay.
        cache.insert("d1", "huge", entry(101));
        QVERIFY(!cache.contains("d1", "huge"));
        QCOMPARE(cache.count(), 2);
        cache.remove("d2", "a");
        QCOMPARE(cache.byteCount(), 10);
    }
};

QTEST_GUILESS_MAIN(TestMeditationLogic)
#include "tst_meditation_logic.moc"
