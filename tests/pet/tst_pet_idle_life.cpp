/*
 * Drives the pet's idle life through PetViewFixture on a manual clock and checks blinking, the
 * second blink, character switches and sleep. Each test sets up the fixture first, with
 * selectCharacter and randomValue where needed, then calls appear, then advances the clock.
 * Advancing to one millisecond before and then exactly on a boundary pins each timing to the
 * millisecond. Sleep is checked against an idle limit counted from the last closed feature, and
 * open features, cards or queued deliveries keep the pet awake.
 */
#include "PetViewFixture.h"

#include <QTest>

using namespace quorril;
using namespace std::chrono_literals;
using hushwend::test::PetViewFixture;
namespace Names = NotificationNames;

class TestPetIdleLife : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstBlinkAndIntervalsPerCharacter_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<int>("firstDelayMs");
        QTest::addColumn<int>("closedMs");
        QTest::addColumn<double>("random");
        QTest::addColumn<int>("intervalMs");
        // The interval is drawn from the profile's range; random 1.0 gives its
        // upper end, 0.5 its middle (neither draws a second blink).
        QTest::newRow("corwinThale, longest") << "corwinThale" << 1250 << 105 << 1.0 << 7100;
        // Both rows for a character share one range, so random 1.0 and 0.5 fix both ends: the
        // lower end is 2 × 5750 − 7100 = 4400 ms here and 2 × 5150 − 6500 = 3800 ms for
        // aldricVenn.
        QTest::newRow("corwinThale, middle") << "corwinThale" << 1250 << 105 << 0.5 << 5750;
        QTest::newRow("aldricVenn, longest") << "aldricVenn" << 1050 << 78 << 1.0 << 6500;
        QTest::newRow("aldricVenn, middle") << "aldricVenn" << 1050 << 78 << 0.5 << 5150;
    }
    // After appear, the first blink starts exactly at firstDelayMs and lasts closedMs. Each later
    // wait of intervalMs is measured from the moment the eyes reopen, not from when the last blink
    // started.
    void firstBlinkAndIntervalsPerCharacter()
    {
        QFETCH(QString, character);
        QFETCH(int, firstDelayMs);
        QFETCH(int, closedMs);
        QFETCH(double, random);
        QFETCH(int, intervalMs);
        PetViewFixture f;
        f.selectCharacter(character);
        f.randomValue = random;
        // The drawn eyes follow the blink: closed while it holds, open again before the next.
        double deepest = 0;
        // The eyes close over several frames, so the deepest blinkAmount drawn is kept. Checking
        // it against 0.9 accepts a last frame that lands just short of fully closed.
        connect(f.idle->pose(), &PetPose::changed, this,
                [&] { deepest = std::max(deepest, f.idle->pose()->blinkAmount()); });
        f.pet->appear();
        f.clock.advance(std::chrono::milliseconds(firstDelayMs - 1));
        QVERIFY(!f.idle->isBlinking());
        f.clock.advance(1ms);
        QVERIFY(f.idle->isBlinking());
        f.clock.advance(std::chrono::milliseconds(closedMs));
        QVERIFY(!f.idle->isBlinking());
        QVERIFY(deepest > 0.9);
        // Two more cycles show that the interval repeats, and not only the wait after the first
        // blink.
        for (int blink = 0; blink < 2; ++blink) {
            // The next wait starts when the eyes reopen.
            f.clock.advance(std::chrono::milliseconds(intervalMs - 1));
            QVERIFY(!f.idle->isBlinking());
            QCOMPARE(f.idle->pose()->blinkAmount(), 0.0);
            f.clock.advance(1ms);
            QVERIFY(f.idle->isBlinking());
            f.clock.advance(std::chrono::milliseconds(closedMs));
            QVERIFY(!f.idle->isBlinking());
        }
    }

    void secondBlinkFollowsAfterTheGap()
    {
        PetViewFixture f;
        f.selectCharacter(QStringLiteral("aldricVenn"));
        f.randomValue = 0.21; // below the chance of 0.22
        f.pet->appear();
        // The first blink runs from 1050 to 1128 ms. The second one starts 115 ms after the eyes
        // reopen, at 1243 ms.
        f.clock.advance(1050ms + 78ms);
        QVERIFY(!f.idle->isBlinking());
        f.clock.advance(114ms);
        QVERIFY(!f.idle->isBlinking());
        f.clock.advance(1ms);
        QVERIFY(f.idle->isBlinking());
    }

    void switchingCharacterRestartsWithItsFirstDelay()
    {
        PetViewFixture f;
        f.pet->appear();
        f.clock.advance(1000ms);
        // The default character's first blink is at 1250 ms, as the wake test below shows, and
        // that time falls inside this wait. Seeing no blink until 1050 ms after the switch shows
        // the schedule restarts from the new character's delay.
        f.selectCharacter(QStringLiteral("aldricVenn"));
        f.clock.advance(1049ms);
        QVERIFY(!f.idle->isBlinking());
        f.clock.advance(1ms);
        QVERIFY(f.idle->isBlinking());
    }

    void fallsAsleepAfterTheIdleLimitAndWakesOnInteraction()
    {
        PetViewFixture f;
        f.pet->appear();
        f.toast->show(PetToast{QStringLiteral("leaf.fill"), QStringLiteral("hi")});
        // The toast is shown before the idle period starts, so the test can check that falling
        // asleep clears it.
        f.clock.advance(120s);
        QVERIFY(!f.idle->isSleeping()); // 120 s is not more than the limit
        f.clock.advance(20s);
        QVERIFY(f.idle->isSleeping());
        QVERIFY(!f.idle->isBlinking());
        QVERIFY(!f.toast->hasToast());
        // Asleep, once the figure has settled and the freed memory has gone
        // back, only the idle check and the letters' clock keep a timer: no
        // breathing, no blinking, no pose.
        f.clock.advance(PetIdleLife::memoryReleaseDelay);
        // Exactly two timers remain, so anything else still ticking while asleep fails the test.
        QCOMPARE(f.clock.activeTimerCount(), 2);
        QVERIFY(!f.idle->motion()->breathPhase());
        f.clock.advance(30s);
        QVERIFY(!f.idle->isBlinking());

        // A hover wakes the pet, and blinking restarts from the first delay of 1250 ms.
        f.actions->handleHover(155, 205);
        QVERIFY(!f.idle->isSleeping());
        f.clock.advance(1249ms);
        QVERIFY(!f.idle->isBlinking());
        f.clock.advance(1ms);
        QVERIFY(f.idle->isBlinking());
    }

    void staysAwakeWhileSomethingIsOpen_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("feature window") << "feature";
        QTest::newRow("interaction card") << "card";
        QTest::newRow("queued reminder") << "reminder";
    }
    // Ten minutes is far past the roughly 140 s it takes to fall asleep, so any one of these open
    // things alone must block sleep.
    void staysAwakeWhileSomethingIsOpen()
    {
        QFETCH(QString, what);
        PetViewFixture f;
        f.pet->appear();
        if (what == u"feature")
            f.activity.set(AppFeatureActivity::Feature::conversation, true);
        else if (what == u"card")
            f.actions->presentInteractionCard();
        else
            f.deliveries.enqueue({QUuid::createUuid(), f.clock.now(), QStringLiteral("t"), {}, {}});
        f.clock.advance(10min);
        QVERIFY(!f.idle->isSleeping());
    }

    void idleTimeCountsFromTheLastClosedFeature()
    {
        PetViewFixture f;
        f.pet->appear();
        f.activity.set(AppFeatureActivity::Feature::conversation, true);
        f.clock.advance(100s);
        f.activity.set(AppFeatureActivity::Feature::conversation, false); // closed at 100 s
        // The close is allowed to take effect before time moves on, so the idle period counts from
        // 100 s.
        f.settle();
        f.clock.advance(120s);
        // At 220 s, 120 s after closing, the pet is still awake. Counting from appear instead
        // would already be past the limit.
        QVERIFY(!f.idle->isSleeping());
        f.clock.advance(20s); // check at 240 s, 140 s after closing
        QVERIFY(f.idle->isSleeping());
    }
};

QTEST_MAIN(TestPetIdleLife)
#include "tst_pet_idle_life.moc"
