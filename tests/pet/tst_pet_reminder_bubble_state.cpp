/*
 * Checks how a due daily-almanac reminder takes over the pet view through the fixture's
 * notification center, delivery queue and clock. A queued delivery shows the reminder bubble and
 * hides the interaction card and quick actions. Posting the image notification previews the
 * current delivery's picture. Dismissing moves to the next queued delivery, and dismissing the
 * last one hides the bubble and clears its frame. A second slot checks that a new delivery wakes a
 * sleeping character.
 */
#include "PetViewFixture.h"

#include <QTest>

using namespace quorril;
using namespace std::chrono_literals;
using hushwend::test::PetViewFixture;
namespace Names = NotificationNames;

class TestPetReminderBubbleState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dueReminderIsQueuedOnceAndTakesOver()
    {
        PetViewFixture f;
        f.pet->appear();
        f.actions->presentInteractionCard();
        f.actions->handleHover(100, 100);
        f.reminder->toggleCaption();
        // The bubble is expected to show only "Rest today.", so the leading "Thinking, please wait
        // a moment." is dropped. The dailyFortune kind is expected to give the "sun.max.fill"
        // symbol.
        const DailyAlmanacReminderDelivery first{QUuid::createUuid(), f.clock.now(),
                                                 QStringLiteral("Thinking, please wait a moment. Rest today."),
                                                 QUrl(QStringLiteral("https://example.invalid/a.png")),
                                                 PetReminderContentKind::dailyFortune};
        f.deliveries.enqueue(first);
        // The delivery is already enqueued, so this post repeats it. The next post carries a
        // payload that is not a delivery at all. The size check that follows shows that neither
        // one adds a second entry.
        f.center.post(QString::fromLatin1(Names::quorrilDailyAlmanacReminderDue), QVariant::fromValue(first));
        f.center.post(QString::fromLatin1(Names::quorrilDailyAlmanacReminderDue), QStringLiteral("not a delivery"));
        QCOMPARE(f.deliveries.queue().deliveries.size(), 1);
        QVERIFY(f.hitTestState.isReminderBubbleVisible());
        QVERIFY(!f.actions->isInteractionCardVisible());
        QVERIFY(!f.actions->isQuickActionsVisible());
        // Before the delivery the caption was toggled with the card open, and the test expects it
        // to be expanded now.
        QVERIFY(f.reminder->isCaptionExpanded());
        QCOMPARE(f.reminder->text(), QStringLiteral("Rest today."));
        QCOMPARE(f.reminder->symbol(), QStringLiteral("sun.max.fill"));

        f.center.post(QString::fromLatin1(Names::quorrilOpenReminderImage));
        QCOMPARE(f.previews, QList<QUrl>{first.imageURL});

        // This second delivery has neither an image URL nor a content kind. It waits behind the
        // first until the first is dismissed.
        f.deliveries.enqueue({QUuid::createUuid(), f.clock.now(), QStringLiteral("second"), {}, {}});
        f.center.post(QString::fromLatin1(Names::quorrilDismissReminderBubble));
        QCOMPARE(f.reminder->text(), QStringLiteral("second"));
        // The current delivery is now "second", which has no URL, so the preview list stays at the
        // single URL recorded earlier.
        f.center.post(QString::fromLatin1(Names::quorrilOpenReminderImage)); // no image: nothing
        QCOMPARE(f.previews.size(), 1);
        // A frame is set by hand so the next check can show that the final dismissal resets it to
        // a null rect.
        f.hitTestState.setReminderBubbleFrame(QRectF(1, 1, 10, 10));
        f.center.post(QString::fromLatin1(Names::quorrilDismissReminderBubble));
        QVERIFY(!f.hitTestState.isReminderBubbleVisible());
        QVERIFY(f.hitTestState.reminderBubbleFrame().isNull());
        QVERIFY(!f.actions->isInteractionCardVisible()); // not brought back
    }

    void reminderWakesASleepingCharacter()
    {
        PetViewFixture f;
        f.pet->appear();
        // 140 s on the fixture clock with no interaction is expected to be enough to put the
        // character to sleep.
        f.clock.advance(140s);
        QVERIFY(f.idle->isSleeping());
        // Enqueueing alone wakes the character, with no due notification posted.
        f.deliveries.enqueue({QUuid::createUuid(), f.clock.now(), QStringLiteral("t"), {}, {}});
        QVERIFY(!f.idle->isSleeping());
    }
};

QTEST_MAIN(TestPetReminderBubbleState)
#include "tst_pet_reminder_bubble_state.moc"
