/*
 * Tests the pet's hover strip, look direction, click handling and interaction-card actions through
 * a PetViewFixture. The fixture bundles the actions object, its idle life, the hit-test state,
 * feature activity, a manual clock, a notification center and a record of posted notification
 * names. Each test builds its own fixture and drives it with hover points, posted notifications
 * and clock advances. It then checks the visibility held in both the actions object and the
 * hit-test state. Posted requests are checked only after settle(), because card actions are not
 * posted in the same turn.
 */
#include "PetViewFixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorril;
using namespace std::chrono_literals;
using hushwend::test::PetViewFixture;
namespace Names = NotificationNames;

class TestPetActions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hoverGracePeriodAndLookOffset()
    {
        PetViewFixture f;
        // Far corners saturate: (0, 0) gives -1 on both axes and (400, 500) gives +1, so each
        // offset stays within [-1, 1].
        f.actions->handleHover(0, 0);
        QCOMPARE(f.idle->lookOffset(), QSizeF(-1, -1));
        f.actions->handleHover(400, 500);
        QCOMPARE(f.idle->lookOffset(), QSizeF(1, 1));
        // At (155, 205) the offset is zero; any hover also shows the quick-action strip and marks
        // its feature active.
        f.actions->handleHover(155, 205);
        QCOMPARE(f.idle->lookOffset(), QSizeF(0, 0));
        QVERIFY(f.actions->isQuickActionsVisible());
        QVERIFY(f.hitTestState.areQuickActionsVisible());
        QVERIFY(f.activity.isActive(AppFeatureActivity::Feature::petQuickActions));

        f.actions->handleHoverEnded();
        f.clock.advance(1000ms);
        // Hovering again 1000 ms after the end cancels the pending hide, so the strip is still
        // shown 5 s later.
        f.actions->handleHover(150, 300); // back in time
        f.clock.advance(5s);
        QVERIFY(f.actions->isQuickActionsVisible()); // never hidden under the pointer

        f.actions->handleHoverEnded();
        // The hide waits 1200 ms after hover ends: at 1199 ms the strip still shows, and one more
        // millisecond hides it in both the actions object and the hit-test state.
        f.clock.advance(1199ms);
        QVERIFY(f.actions->isQuickActionsVisible());
        f.clock.advance(1ms);
        QVERIFY(!f.actions->isQuickActionsVisible());
        QVERIFY(!f.hitTestState.areQuickActionsVisible());
    }

    void lookOffsetMovesOnlyByWholeSteps()
    {
        PetViewFixture f;
        f.actions->handleHover(155, 205);
        // The spy starts after the first hover, so only turns caused by the later moves are
        // counted.
        QSignalSpy turns(f.idle, &PetIdleLife::lookOffsetChanged);
        f.actions->handleHover(160, 210); // less than an eighth: the figure does not turn
        QCOMPARE(turns.count(), 0);
        // Moving 155/8 right and 3 × 205/8 up gives exactly (0.125, -0.375), with x measured
        // against 155 and y against 205; this one change emits a single signal.
        f.actions->handleHover(155 + 155 / 8.0, 205 - 205 * 3 / 8.0);
        QCOMPARE(f.idle->lookOffset(), QSizeF(0.125, -0.375));
        QCOMPARE(turns.count(), 1);
    }

    void hoverStripOffersUpdateOnlyWhileKnown()
    {
        PetViewFixture f;
        // With no known update the strip holds two buttons; once an update is known, an update
        // button is inserted at index 1, disabled until the update can be started.
        QCOMPARE(f.actions->hoverActionsModel().size(), 2);
        f.updateKnown = true;
        const QVariantList actions = f.actions->hoverActionsModel();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions[1].value<PetActionButton>().id, QStringLiteral("corwinThale.update"));
        QVERIFY(!actions[1].value<PetActionButton>().enabled);
        // Pressing the disabled button posts nothing, even after deferred work has run.
        f.actions->pressHoverAction(QStringLiteral("corwinThale.update"));
        f.settle();
        QVERIFY(f.posted.isEmpty());
        f.updateStartable = true;
        f.actions->pressHoverAction(QStringLiteral("corwinThale.update"));
        f.settle();
        // Once the update is startable, the same press posts exactly one app-update request.
        QCOMPARE(f.posted, QStringList{QString::fromLatin1(Names::quorrilRequestAppUpdate)});
    }

    // Each row lists the click counts of one sequence: only a lone count of 1 or 0 opens the card,
    // and in these rows each count after the first posts one conversation request, so a triple
    // posts two.
    void singleAndDoubleClick_data()
    {
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<bool>("cardOpens");
        QTest::addColumn<int>("conversations");
        QTest::newRow("single") << QList<int>{1} << true << 0;
        QTest::newRow("zero counts as single") << QList<int>{0} << true << 0;
        QTest::newRow("double") << QList<int>{1, 2} << false << 1;
        QTest::newRow("triple") << QList<int>{1, 2, 3} << false << 2;
    }
    void singleAndDoubleClick()
    {
        QFETCH(QList<int>, counts);
        QFETCH(bool, cardOpens);
        QFETCH(int, conversations);
        PetViewFixture f;
        // All clicks of a row are posted at the same instant, each carrying its count in the user
        // info.
        for (int count : counts)
            f.center.post(QString::fromLatin1(Names::quorrilPrimaryClick), {},
                          {{QString::fromLatin1(Names::clickCountKey), count}});
        // The single-click decision waits 240 ms, so one millisecond short of that the card is
        // still closed.
        f.clock.advance(239ms);
        QVERIFY(!f.actions->isInteractionCardVisible());
        f.clock.advance(1ms);
        f.settle();
        QCOMPARE(f.actions->isInteractionCardVisible(), cardOpens);
        QCOMPARE(f.hitTestState.isInteractionCardVisible(), cardOpens);
        QCOMPARE(f.posted.count(QString::fromLatin1(Names::quorrilRequestConversation)), conversations);
    }

    // A count given as the string "2" rather than a number is taken as a single click, so the card
    // opens at 240 ms.
    void clickWithoutCountIsSingle()
    {
        PetViewFixture f;
        f.center.post(QString::fromLatin1(Names::quorrilPrimaryClick), {},
                      {{QString::fromLatin1(Names::clickCountKey), QStringLiteral("2")}});
        f.clock.advance(240ms);
        QVERIFY(f.actions->isInteractionCardVisible());
    }

    // A hidden card ignores even its own talk action. An action of another character, an unknown
    // id or a hover-only id leaves the card open and posts nothing. Each of the four card actions
    // closes the card and posts its own request.
    void cardPerformsOnlyItsOwnActionsWhileVisible_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("staysOpen");
        QTest::addColumn<QString>("request");
        QTest::newRow("hidden card") << false << "corwinThale.talk" << false << "";
        QTest::newRow("other character's action") << true << "aldricVenn.talk" << true << "";
        QTest::newRow("unknown action") << true << "corwinThale.nothing" << true << "";
        QTest::newRow("hover-only action") << true << "corwinThale.hoverTalk" << true << "";
        QTest::newRow("talk") << true << "corwinThale.talk" << false << Names::quorrilRequestConversation;
        QTest::newRow("meditate") << true << "corwinThale.meditate" << false << Names::quorrilRequestMeditation;
        QTest::newRow("music") << true << "corwinThale.healingMusic" << false << Names::quorrilRequestMusicPlayer;
        QTest::newRow("reminder") << true << "corwinThale.reminder" << false
                                  << Names::quorrilRequestDailyAlmanacReminder;
    }
    void cardPerformsOnlyItsOwnActionsWhileVisible()
    {
        QFETCH(bool, visible);
        QFETCH(QString, id);
        QFETCH(bool, staysOpen);
        QFETCH(QString, request);
        PetViewFixture f;
        // The card is opened only for rows that need it visible; otherwise the action arrives with
        // no card shown.
        if (visible)
            f.actions->presentInteractionCard();
        f.center.post(QString::fromLatin1(Names::quorrilPerformInteractionCardAction), {},
                      {{QString::fromLatin1(Names::interactionCardActionIDKey), id}});
        QVERIFY(f.posted.isEmpty()); // never in the same turn
        f.settle();
        QCOMPARE(f.actions->isInteractionCardVisible(), staysOpen);
        // An empty request column means nothing at all may be posted.
        QCOMPARE(f.posted, request.isEmpty() ? QStringList() : QStringList{request});
    }
};

QTEST_MAIN(TestPetActions)
#include "tst_pet_actions.moc"
