#include "ManualClock.h"
#include "pet/PetIdleMotion.h"
#include "pet/PetPose.h"
#include "pet/PetSleepLettersItem.h"

#include <QSignalSpy>
#include <QTest>
#include <cmath>

using namespace quorril;
using namespace std::chrono_literals;

// Breathing publishes a phase only when the figure would move by a level,
// and the letters' clock ticks on whole steps of the letters.
class TestPetIdleMotion : public QObject {
    Q_OBJECT

    // 2001-01-01 plus a whole number of breath periods: phase 0, rising.
    static QDateTime periodStart() { return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addSecs(32 * 100000); }

private Q_SLOTS:
    // The pose for a look offset and a sleep amount: awake it leans and
    // shifts towards the pointer, asleep it tilts by -2.2 degrees and drops 2 pt.
    void poseFromLookAndSleep_data()
    {
        QTest::addColumn<QSizeF>("look");
        QTest::addColumn<double>("sleepAmount");
        QTest::addColumn<double>("lean");
        QTest::addColumn<double>("shiftX");
        QTest::addColumn<double>("shiftY");
        QTest::newRow("at rest") << QSizeF(0, 0) << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("pointer right") << QSizeF(1, 0) << 0.0 << 0.55 << 2.4 << 0.0;
        QTest::newRow("pointer left and below") << QSizeF(-1, 1) << 0.0 << -0.55 << -2.4 << 1.2;
        QTest::newRow("asleep") << QSizeF(0, 0) << 1.0 << -2.2 << 0.0 << 2.0;
        QTest::newRow("asleep whatever the look") << QSizeF(1, -1) << 1.0 << -2.2 << 0.0 << 2.0;
        QTest::newRow("half asleep looking right") << QSizeF(1, 0) << 0.5 << -0.825 << 1.2 << 1.0;
    }
    void poseFromLookAndSleep()
    {
        QFETCH(QSizeF, look);
        QFETCH(double, sleepAmount);
        const PetPose::Values pose = PetPose::at(look, sleepAmount);
        QTEST(pose.lean, "lean");
        QTEST(pose.shiftX, "shiftX");
        QTEST(pose.shiftY, "shiftY");
    }

    // Every frame of a move shows the pose of that moment: falling asleep
    // eases in and out over 0.55 s while the look returns over 0.28 s;
    // waking half way starts from where the figure is and eases out over
    // 0.24 s. Between moves the clock is left alone.
    void poseMovesFrameByFrame()
    {
        ManualClock clock;
        PetPose pose(&clock, nullptr);
        pose.setLookOffset(QSizeF(1, 0.5));
        clock.advance(1s);
        QCOMPARE(pose.lean(), 0.55);
        QCOMPARE(clock.activeTimerCount(), 0);

        using Curve = PetPose::Curve;
        const QDateTime asleepAt = clock.now();
        QList<std::pair<double, PetPose::Values>> frames; // ms since the start, pose
        connect(&pose, &PetPose::changed, this, [&] {
            frames.append({double(asleepAt.msecsTo(clock.now())), {pose.lean(), pose.shiftX(), pose.shiftY()}});
        });
        pose.setLookOffset(QSizeF(0, 0));
        pose.setSleeping(true);
        clock.advance(300ms);
        QVERIFY(frames.size() >= 6);
        for (const auto &[ms, values] : std::as_const(frames)) {
            const double look = 1 - PetPose::eased(Curve::easeInOut, ms / 280);
            const PetPose::Values expected =
                PetPose::at(QSizeF(look, 0.5 * look), PetPose::eased(Curve::easeInOut, ms / 550));
            QVERIFY(qAbs(values.lean - expected.lean) < 1e-9);
            QVERIFY(qAbs(values.shiftX - expected.shiftX) < 1e-9);
            QVERIFY(qAbs(values.shiftY - expected.shiftY) < 1e-9);
        }

        // Woken at 300 ms: back from the current amount in 0.24 s.
        const double amountAtWake = PetPose::eased(Curve::easeInOut, 300.0 / 550);
        const QDateTime wokenAt = clock.now();
        frames.clear();
        QList<std::pair<double, double>> amounts;
        connect(&pose, &PetPose::changed, this, [&] { amounts.append({double(wokenAt.msecsTo(clock.now())), pose.sleepAmount()}); });
        pose.setSleeping(false);
        clock.advance(1s);
        QVERIFY(amounts.size() >= 5);
        for (const auto &[ms, amount] : std::as_const(amounts))
            QVERIFY(qAbs(amount - amountAtWake * (1 - PetPose::eased(Curve::easeOut, ms / 240))) < 1e-9);
        QCOMPARE(pose.sleepAmount(), 0.0);
        QCOMPARE(pose.lean(), 0.0);
        QCOMPARE(clock.activeTimerCount(), 0);
    }

    // A turn alone wakes only for frames that draw another lean step or
    // another device pixel of shift, and for its last one: each shows the
    // pose of its moment.
    void aTurnWakesOnlyForDrawnSteps_data()
    {
        QTest::addColumn<QSizeF>("look");
        QTest::addColumn<double>("pixelRatio");
        QTest::addColumn<int>("frames");
        QTest::newRow("an eighth to the right") << QSizeF(0.125, 0) << 1.0 << 2;
        QTest::newRow("an eighth down, 2x") << QSizeF(0, 0.125) << 2.0 << 1;
        QTest::newRow("all the way right, 2x") << QSizeF(1, 0) << 2.0 << 6;
    }
    void aTurnWakesOnlyForDrawnSteps()
    {
        QFETCH(QSizeF, look);
        QFETCH(double, pixelRatio);
        ManualClock clock;
        PetPose pose(&clock, nullptr);
        pose.setPixelRatio(pixelRatio);
        const QDateTime start = clock.now();
        QList<std::pair<double, PetPose::Values>> frames;
        connect(&pose, &PetPose::changed, this, [&] {
            frames.append({double(start.msecsTo(clock.now())), {pose.lean(), pose.shiftX(), pose.shiftY()}});
        });
        pose.setLookOffset(look);
        clock.advance(1s);
        QTEST(int(frames.size()), "frames");
        const auto drawn = [&](const PetPose::Values &v) {
            return std::tuple(std::lround(v.lean / PetPose::drawnLeanStep), qRound(v.shiftX * pixelRatio),
                              qRound(v.shiftY * pixelRatio));
        };
        auto shown = drawn({});
        for (qsizetype i = 0; i < frames.size(); ++i) {
            const auto &[ms, values] = frames.at(i);
            const double t = PetPose::eased(PetPose::Curve::easeInOut, ms / PetPose::turnMs);
            const PetPose::Values expected = PetPose::at(look * t, 0);
            QVERIFY(qAbs(values.lean - expected.lean) < 1e-9);
            QVERIFY(qAbs(values.shiftY - expected.shiftY) < 1e-9);
            QVERIFY(i == frames.size() - 1 || drawn(values) != shown);
            shown = drawn(values);
        }
        QCOMPARE(frames.last().second.lean, PetPose::at(look, 0).lean);
        QCOMPARE(clock.activeTimerCount(), 0);
    }

    // A blink closes the eyes with an ease-out and opens them with an
    // ease-in, drawn at most 24 times a second; the clock rests once open.
    void blinkClosesAndOpensFrameByFrame()
    {
        ManualClock clock;
        PetPose pose(&clock, nullptr);
        using Curve = PetPose::Curve;
        QList<std::pair<qint64, double>> frames; // ms since the change, amount
        QDateTime changedAt;
        connect(&pose, &PetPose::changed, this,
                [&] { frames.append({changedAt.msecsTo(clock.now()), pose.blinkAmount()}); });
        const auto run = [&](bool closed, int durationMs, Curve curve) {
            frames.clear();
            changedAt = clock.now();
            pose.setBlinking(closed, durationMs);
            clock.advance(1s);
            QVERIFY(!frames.isEmpty());
            qint64 previous = 0;
            for (const auto &[ms, amount] : std::as_const(frames)) {
                QVERIFY(ms - previous >= PetPose::frameMs);
                previous = ms;
                const double progress = PetPose::eased(curve, double(ms) / durationMs);
                QVERIFY(qAbs(amount - (closed ? progress : 1 - progress)) < 1e-9);
            }
            QCOMPARE(frames.last().second, closed ? 1.0 : 0.0);
            QVERIFY(frames.size() <= durationMs / PetPose::frameMs + 1);
            QCOMPARE(clock.activeTimerCount(), 0);
        };
        run(true, 120, Curve::easeOut);
        run(false, 200, Curve::easeIn);
    }

    void breathChangesOnlyBetweenLevels_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::newRow("small figure") << 1;
        QTest::newRow("normal size") << 3;
        QTest::newRow("large, dense screen") << 8;
    }
    void breathChangesOnlyBetweenLevels()
    {
        QFETCH(int, resolution);
        ManualClock clock(periodStart());
        PetIdleMotion motion(&clock, nullptr);
        motion.setBreathResolution(resolution);
        QSignalSpy changes(&motion, &PetIdleMotion::breathPhaseChanged);
        motion.setBreathing(true);
        QList<int> levels{PetIdleMotion::breathLevel(motion.breathPhase(), resolution)};
        for (int ms = 0; ms < 6400; ms += 5) {
            const int before = changes.count();
            clock.advance(5ms);
            if (changes.count() > before)
                levels << PetIdleMotion::breathLevel(motion.breathPhase(), resolution);
        }
        // One cycle climbs to the top level, down to the bottom and back:
        // four times the resolution, each step one level apart.
        QCOMPARE(levels.size(), 1 + 4 * resolution);
        for (int i = 1; i < levels.size(); ++i)
            QCOMPARE(std::abs(levels[i] - levels[i - 1]), 1);
        QCOMPARE(levels.last(), 0);
        // The phase shown is within half a level of the true phase.
        const double now = motion.now();
        QVERIFY(std::abs(motion.breathPhase() - PetIdleMotion::breathPhaseAt(now)) <= 0.5 / resolution + 0.05);
    }

    void breathStopsAtRestWhenSleeping()
    {
        ManualClock clock(periodStart().addMSecs(1600)); // the top of the breath
        PetIdleMotion motion(&clock, nullptr);
        motion.setBreathing(true);
        QCOMPARE(motion.breathPhase(), 1.0);
        motion.setBreathing(false);
        QCOMPARE(motion.breathPhase(), 0.0);
        QCOMPARE(clock.activeTimerCount(), 0);
    }

    void nextChangeIsAFrameTimeWithAnotherLevel()
    {
        for (double t : {0.0, 0.2, 1.59, 1.6, 3.2, 4.81, 6.39}) {
            const double next = PetIdleMotion::nextBreathChange(t, 3);
            QVERIFY(next > t);
            const double frames = next * 24;
            QVERIFY2(std::abs(frames - std::round(frames)) < 1e-6, qPrintable(QString::number(next)));
            const int level = PetIdleMotion::breathLevel(PetIdleMotion::breathPhaseAt(t), 3);
            QVERIFY(PetIdleMotion::breathLevel(PetIdleMotion::breathPhaseAt(next), 3) != level);
            QCOMPARE(PetIdleMotion::breathLevel(PetIdleMotion::breathPhaseAt(next - 1.0 / 24), 3) == level
                         || next - 1.0 / 24 <= t,
                     true);
        }
    }

    void lettersTickOnWholeStepsOnlyWhileRunning()
    {
        // A step is 233 1/3 ms: each tick comes at the first millisecond of its step.
        ManualClock clock(periodStart().addMSecs(1234));
        PetIdleMotion motion(&clock, nullptr);
        QSignalSpy ticks(&motion, &PetIdleMotion::lettersTimeChanged);
        motion.setLettersRunning(true);
        QCOMPARE(ticks.count(), 1);
        const double first = motion.lettersTime();
        const double steps = first / PetIdleMotion::lettersInterval;
        QVERIFY2(std::abs(steps - std::round(steps)) < 1e-6, qPrintable(QString::number(steps)));
        QVERIFY(first <= motion.now() && motion.now() < first + PetIdleMotion::lettersInterval);

        const auto nextStartMs = qint64(std::ceil((first + PetIdleMotion::lettersInterval) * 1000 - 1e-6));
        clock.advance(std::chrono::milliseconds(nextStartMs - qRound64(motion.now() * 1000) - 1));
        QCOMPARE(ticks.count(), 1); // the last millisecond of this step
        clock.advance(1ms);
        QCOMPARE(ticks.count(), 2);
        QVERIFY(std::abs(motion.lettersTime() - first - PetIdleMotion::lettersInterval) < 1e-6);
        clock.advance(2100ms); // one period: nine more steps
        QCOMPARE(ticks.count(), 11);
        QVERIFY(std::abs(motion.lettersTime() - first - 10 * PetIdleMotion::lettersInterval) < 1e-6);
        motion.setLettersRunning(false);
        clock.advance(1s);
        QCOMPARE(ticks.count(), 11);
        QCOMPARE(clock.activeTimerCount(), 0);
    }

    void lettersStepTogetherOncePerTick()
    {
        // Every tick moves all three letters by one step, so no tick is drawn in vain.
        for (int k = 0; k < 2 * PetSleepLettersItem::stepsPerPeriod; ++k) {
            const double t = 700000000.0 + k * PetIdleMotion::lettersInterval;
            for (int n = 0; n < 3; ++n) {
                const int now = PetSleepLettersItem::step(t, n);
                const int next = PetSleepLettersItem::step(t + PetIdleMotion::lettersInterval, n);
                QCOMPARE((now + 1) % PetSleepLettersItem::stepsPerPeriod, next);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestPetIdleMotion)
#include "tst_pet_idle_motion.moc"
