/*
 * Checks the reminder delivery queue, the delivery centre and the rule that removes the thinking
 * preface from reminder text. A second delivery of the same reminder less than one second from the
 * first is dropped and the first is kept. The centre serves deliveries first in, first out. It
 * emits queueChanged on every enqueue and every dismissal, even when nothing changed.
 */
#include "reminders/DailyAlmanacReminderDeliveryCenter.h"
#include "reminders/DailyAlmanacReminderText.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorril;

namespace {
// A fixed base instant, so every delivery date is reproducible and offsets are exact milliseconds.
const QDateTime base = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
const QUuid reminderA = QUuid::fromString(QStringLiteral("{6f1c8a52-0000-4000-8000-00000000000a}"));
const QUuid reminderB = QUuid::fromString(QStringLiteral("{6f1c8a52-0000-4000-8000-00000000000b}"));

// Builds a delivery dated offsetMs after base; for example, offset 999 gives base plus 0.999 s.
DailyAlmanacReminderDelivery delivery(QUuid id, qint64 offsetMs, QString text = QStringLiteral("t"))
{
    return {id, base.addMSecs(offsetMs), text, {}, PetReminderContentKind::dailyAlmanac};
}
} // namespace

class TestReminderDelivery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void duplicateRule_data()
    {
        QTest::addColumn<QUuid>("secondID");
        QTest::addColumn<qint64>("offsetMs");
        QTest::addColumn<int>("expectedCount");
        // The boundary is one second either way: ±999 ms is a duplicate and ±1000 ms is a new
        // delivery. A different reminder at the same instant is never a duplicate.
        QTest::newRow("same delivery") << reminderA << qint64(0) << 1;
        QTest::newRow("0.999 s later") << reminderA << qint64(999) << 1;
        QTest::newRow("0.999 s earlier") << reminderA << qint64(-999) << 1;
        QTest::newRow("exactly 1 s later") << reminderA << qint64(1000) << 2;
        QTest::newRow("1 s earlier") << reminderA << qint64(-1000) << 2;
        QTest::newRow("other reminder, same date") << reminderB << qint64(0) << 2;
    }
    void duplicateRule()
    {
        QFETCH(QUuid, secondID);
        QFETCH(qint64, offsetMs);
        QFETCH(int, expectedCount);
        DailyAlmanacReminderDeliveryQueue queue;
        queue.enqueue(delivery(reminderA, 0, QStringLiteral("first")));
        queue.enqueue(delivery(secondID, offsetMs, QStringLiteral("second")));
        QCOMPARE(queue.deliveries.size(), expectedCount);
        // Whatever the count, the surviving first entry is the one enqueued first.
        QCOMPARE(queue.deliveries.first().text, QStringLiteral("first"));
    }

    void centreIsFirstInFirstOutAndAlwaysPublishes()
    {
        DailyAlmanacReminderDeliveryCenter center;
        QSignalSpy changed(&center, &DailyAlmanacReminderDeliveryCenter::queueChanged);
        QVERIFY(!center.current());
        center.dismissCurrent();
        QCOMPARE(changed.size(), 1); // an empty queue is still assigned back
        QVERIFY(center.queue().isEmpty());

        center.enqueue(delivery(reminderA, 0, QStringLiteral("one")));
        center.enqueue(delivery(reminderB, 0, QStringLiteral("two")));
        center.enqueue(delivery(reminderA, 500, QStringLiteral("repeat"))); // ignored, still published
        // Three enqueues plus the earlier dismissal give four signals, although the third enqueue
        // was dropped as a duplicate.
        QCOMPARE(changed.size(), 4);
        QCOMPARE(center.queue().deliveries.size(), 2);
        QCOMPARE(center.current()->text, QStringLiteral("one"));
        center.dismissCurrent();
        QCOMPARE(center.current()->text, QStringLiteral("two"));
        center.dismissCurrent();
        QVERIFY(!center.current());
    }

    void thinkingPreface_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // The preface is removed only at the very start, after trimming, with or without its full
        // stop. A lower-case start, a later occurrence or a second copy all stay.
        QTest::newRow("chinese with stop, spaces, newline")
            << QStringLiteral("  正在思考中，请稍等片刻。\n宜出行 ") << QStringLiteral("宜出行");
        QTest::newRow("english with stop") << QStringLiteral("Thinking, please wait a moment. Go out")
                                           << QStringLiteral("Go out");
        QTest::newRow("english without stop") << QStringLiteral("Thinking, please wait a moment Go out")
                                              << QStringLiteral("Go out");
        QTest::newRow("only the phrase") << QStringLiteral("Thinking, please wait a moment.") << QString();
        QTest::newRow("lower-case first letter is only trimmed")
            << QStringLiteral(" thinking, please wait a moment. x ") << QStringLiteral("thinking, please wait a moment. x");
        QTest::newRow("phrase later in the text stays")
            << QStringLiteral("Hi Thinking, please wait a moment.") << QStringLiteral("Hi Thinking, please wait a moment.");
        QTest::newRow("only one phrase is removed")
            << QStringLiteral("Thinking, please wait a moment. Thinking, please wait a moment. x")
            << QStringLiteral("Thinking, please wait a moment. x");
    }
    void thinkingPreface()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(DailyAlmanacReminderText::removingThinkingPreface(input), expected);
    }
};

QTEST_GUILESS_MAIN(TestReminderDelivery)
#include "tst_reminder_delivery.moc"
