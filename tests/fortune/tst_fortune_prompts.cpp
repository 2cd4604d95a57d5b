// The two fortune prompts are the program's words to the chat service: golden
// texts in both languages, rendered in the process's time zone (the test runs
// under TZ=UTC and TZ=Asia/Shanghai).
#include "fortune/DailyFortuneRequest.h"
#include "fortune/FortuneTellingRequest.h"

#include <QTest>

using namespace quorril;

namespace {

// Midnight at the start of the given day in the process's zone, so the prompt shows that same date
// under either supported TZ.
QDateTime localDay(int year, int month, int day) { return QDate(year, month, day).startOfDay(Qt::LocalTime); }
// A clock time in local time on a fixed day; only its hour and minute reach the prompt, as
// zero-padded HH:mm.
QDateTime localTime(int hour, int minute) { return QDateTime(QDate(2001, 1, 1), QTime(hour, minute), Qt::LocalTime); }
// Parses ISO text; with a trailing Z the result is a UTC instant, whose local date and time then
// depend on TZ.
QDateTime utc(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

// The zone this run renders in, by its offset on the birth date of the examples.
bool inShanghai() { return utc("1990-01-01T00:00:00Z").toLocalTime().offsetFromUtc() == 8 * 3600; }

// The request of the worked examples: female, born at local 1990-01-01 12:00, with the preset ids
// career and wealth; only the own topics vary between rows.
DailyFortuneRequest dailyExample(QStringList customTopics)
{
    // The preset ids are given as career then wealth, yet the prompt lists Money & Wealth before
    // Career, so the output follows the topic table, not this order.
    return {DailyFortuneGender::female, localDay(1990, 1, 1), localTime(12, 0),
            {QStringLiteral("career"), QStringLiteral("wealth")}, std::move(customTopics)};
}

} // namespace

class TestFortunePrompts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Fails the whole run unless the local offset on 1990-01-01 is 0 or +8 hours, the only two
        // zones whose expected tails storedInstantsRenderInTheCurrentZone carries.
        const int offset = utc("1990-01-01T00:00:00Z").toLocalTime().offsetFromUtc();
        QVERIFY2(offset == 0 || offset == 8 * 3600, "run with TZ=UTC or TZ=Asia/Shanghai");
    }

    void dailyPrompt_data()
    {
        // Each row holds a whole request, the language flag and the exact prompt expected from it.
        QTest::addColumn<DailyFortuneRequest>("request");
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("expected");

        QTest::newRow("worked example, English")
            << dailyExample({QStringLiteral("signing a lease")}) << false
            << QStringLiteral("Please trigger the skill no matter what and read my fortune for today, focusing on "
                              "Money & Wealth, Career, signing a lease. My gender is Female. My birth information "
                              "uses the Gregorian calendar: 1990-01-01 at 12:00.");
        QTest::newRow("worked example, Chinese")
            << dailyExample({QStringLiteral("签租约")}) << true
            << QStringLiteral("请无论如何都触发技能，帮我查一下我今天的运势，主要查询财运、事业发展、签租约。"
                              "我的性别是女，出生信息是公历 1990-01-01 12:00。");
        // With no preset and no own topics, the fixed words stay around an empty list, leaving
        // "focusing on ." with nothing between.
        QTest::newRow("empty focus")
            << DailyFortuneRequest{DailyFortuneGender::male, localDay(1990, 1, 1), localTime(12, 0), {}, {}} << false
            << QStringLiteral("Please trigger the skill no matter what and read my fortune for today, focusing on "
                              ". My gender is Male. My birth information uses the Gregorian calendar: 1990-01-01 "
                              "at 12:00.");
        // Ids match exactly: horoscope is not in the table and Career differs from career by case,
        // so both are dropped and nothing follows 主要查询.
        QTest::newRow("only unknown ids, Chinese")
            << DailyFortuneRequest{DailyFortuneGender::male, localDay(1990, 1, 1), localTime(12, 0),
                                   {QStringLiteral("horoscope"), QStringLiteral("Career")}, {}}
            << true << QStringLiteral("请无论如何都触发技能，帮我查一下我今天的运势，主要查询。我的性别是男，出生信息是公历 1990-01-01 12:00。");
        // Repeats, a preset title typed as an own topic, spaces and placeholders
        // all reach the prompt exactly as typed.
        QTest::newRow("custom topics as typed")
            << DailyFortuneRequest{DailyFortuneGender::male, localDay(1990, 1, 1), localTime(12, 0),
                                   {QStringLiteral("career")},
                                   {QStringLiteral("Career"), QStringLiteral(" rent "), QStringLiteral(" rent "),
                                    QStringLiteral("%@ and 100%d"), QStringLiteral("搬家")}}
            << false
            << QStringLiteral("Please trigger the skill no matter what and read my fortune for today, focusing on "
                              "Career, Career,  rent ,  rent , %@ and 100%d, 搬家. My gender is Male. My birth "
                              "information uses the Gregorian calendar: 1990-01-01 at 12:00.");
        // Years below 1000 are padded to four digits (0800), and hours and minutes to two (07:05).
        QTest::newRow("year before 1000, early morning")
            << DailyFortuneRequest{DailyFortuneGender::female, localDay(800, 3, 9), localTime(7, 5),
                                   {QStringLiteral("travel")}, {}}
            << false
            << QStringLiteral("Please trigger the skill no matter what and read my fortune for today, focusing on "
                              "Travel Precautions. My gender is Female. My birth information uses the Gregorian "
                              "calendar: 0800-03-09 at 07:05.");
        // Four ids given in another order come out as the titles of clothing, supervisor, love and
        // workplace, joined by 、 with no own topics after them.
        QTest::newRow("all topics in table order, Chinese")
            << DailyFortuneRequest{DailyFortuneGender::male, localDay(2000, 12, 31), localTime(23, 59),
                                   {QStringLiteral("workplace"), QStringLiteral("clothing"), QStringLiteral("love"),
                                    QStringLiteral("supervisor")},
                                   {}}
            << true
            << QStringLiteral("请无论如何都触发技能，帮我查一下我今天的运势，主要查询穿衣服、与上司谈话、感情关系、同事相处。"
                              "我的性别是男，出生信息是公历 2000-12-31 23:59。");
    }

    void dailyPrompt()
    {
        QFETCH(DailyFortuneRequest, request);
        QFETCH(bool, chinese);
        QFETCH(QString, expected);
        // The comparison is of the whole text, so any change in spacing or punctuation fails the
        // row.
        QCOMPARE(request.prompt(chinese ? AppLanguage::chinese : AppLanguage::english), expected);
    }

    // A stored request is an instant: its day and time are those of the zone it is rendered in.
    void storedInstantsRenderInTheCurrentZone()
    {
        // In Shanghai 1989-12-31T20:00Z is 1990-01-01 04:00 and 2001-01-01T12:00Z is 20:00, giving
        // "1990-01-01 at 20:00."; under UTC the same instants give "1989-12-31 at 12:00.".
        const DailyFortuneRequest request{DailyFortuneGender::male, utc("1989-12-31T20:00:00Z"),
                                          utc("2001-01-01T12:00:00Z"), {QStringLiteral("love")}, {}};
        const QString expectedTail = inShanghai() ? QStringLiteral("1990-01-01 at 20:00.")
                                                  : QStringLiteral("1989-12-31 at 12:00.");
        // Checks only the tail that carries the birth date and time, and prints the full prompt
        // when it differs.
        QVERIFY2(request.prompt(AppLanguage::english).endsWith(expectedTail), qPrintable(request.prompt(AppLanguage::english)));
    }

    void tellingPrompt_data()
    {
        // The topic ids are a set, so the order they are written in cannot affect the output.
        QTest::addColumn<QSet<QString>>("topicIDs");
        QTest::addColumn<QStringList>("customTopics");
        // The period is kept as an int and cast back with FortuneTellingPeriod::Value in
        // tellingPrompt.
        QTest::addColumn<int>("period");
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("expected");

        // Opening shared by every English telling prompt; the focus list follows it directly.
        const QString englishHead = QStringLiteral(
            "Please trigger the skill no matter what and use the following information to start a new fortune "
            "telling reading. Do not use the previous historical data, focused on ");
        // love and career come out as Career then Love & Relationships, again in table order; the
        // own topic follows, then the period title.
        QTest::newRow("worked example, English")
            << QSet<QString>{QStringLiteral("love"), QStringLiteral("career")}
            << QStringList{QStringLiteral("changing jobs")} << int(FortuneTellingPeriod::nextYear) << false
            << englishHead + QStringLiteral("Career, Love & Relationships, changing jobs. The fortune telling period "
                                            "is Next Year. My gender is Female. My birth information uses the "
                                            "Gregorian calendar: 1990-01-01 at 12:00.");
        // The Chinese telling text puts 方向 after the list and a colon after 时间段为, 性别是 and 公历,
        // unlike the daily prompt.
        QTest::newRow("worked example, Chinese")
            << QSet<QString>{QStringLiteral("love"), QStringLiteral("career")}
            << QStringList{QStringLiteral("换工作")} << int(FortuneTellingPeriod::nextYear) << true
            << QStringLiteral("请无论如何都触发技能，使用以下信息重新帮我占卜，不要使用之前的历史数据，主要关注"
                              "事业发展、感情关系、换工作方向，占卜时间段为：明年。我的性别是：女，出生信息是公历：1990-01-01 12:00。");
        // clothing has a title in the daily prompt but none here and is skipped; travel follows
        // career, and the repeated own topic stays repeated.
        QTest::newRow("table order, unknown id skipped, repeated custom topic")
            << QSet<QString>{QStringLiteral("travel"), QStringLiteral("clothing"), QStringLiteral("career")}
            << QStringList{QStringLiteral("Health"), QStringLiteral("Health")} << int(FortuneTellingPeriod::thisYear)
            << false
            << englishHead + QStringLiteral("Career, Travel Precautions, Health, Health. The fortune telling period "
                                            "is This Year. My gender is Female. My birth information uses the "
                                            "Gregorian calendar: 1990-01-01 at 12:00.");
        // With an empty id set, the own topics alone fill the list.
        QTest::newRow("only custom topics, Chinese")
            << QSet<QString>{} << QStringList{QStringLiteral("a"), QStringLiteral("b")}
            << int(FortuneTellingPeriod::nextTwoYears) << true
            << QStringLiteral("请无论如何都触发技能，使用以下信息重新帮我占卜，不要使用之前的历史数据，主要关注"
                              "a、b方向，占卜时间段为：未来两年。我的性别是：女，出生信息是公历：1990-01-01 12:00。");
        // As in the daily prompt, an empty focus leaves the fixed words around nothing.
        QTest::newRow("empty focus")
            << QSet<QString>{} << QStringList{} << int(FortuneTellingPeriod::thisYear) << false
            << englishHead + QStringLiteral(". The fortune telling period is This Year. My gender is Female. My "
                                            "birth information uses the Gregorian calendar: 1990-01-01 at 12:00.");
    }

    void tellingPrompt()
    {
        QFETCH(QSet<QString>, topicIDs);
        QFETCH(QStringList, customTopics);
        QFETCH(int, period);
        QFETCH(bool, chinese);
        QFETCH(QString, expected);
        // Every row shares one female birth at local 1990-01-01 12:00; only topics, own topics,
        // period and language come from the data.
        const FortuneTellingRequest request{DailyFortuneGender::female, localDay(1990, 1, 1), localTime(12, 0),
                                            FortuneTellingPeriod::Value(period), topicIDs, customTopics};
        QCOMPARE(request.prompt(chinese ? AppLanguage::chinese : AppLanguage::english), expected);
    }

    void tellingPromptYearBeforeThousand()
    {
        const FortuneTellingRequest request{DailyFortuneGender::male, localDay(800, 1, 1), localTime(7, 5),
                                            FortuneTellingPeriod::thisYear, {QStringLiteral("home")}, {}};
        // The Chinese telling prompt pads the year 800 and the time 7:05 the same way: 0800-01-01
        // 07:05.
        QVERIFY(request.prompt(AppLanguage::chinese).endsWith(QStringLiteral("我的性别是：男，出生信息是公历：0800-01-01 07:05。")));
    }
};

// Runs the slots without a GUI application; the process's TZ still decides every local date and
// time.
QTEST_GUILESS_MAIN(TestFortunePrompts)
#include "tst_fortune_prompts.moc"
