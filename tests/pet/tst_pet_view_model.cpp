#include "PetViewFixture.h"
#include "pet/PetAssets.h"

#include <QTest>

using namespace quorril;
using namespace std::chrono_literals;
using hushwend::test::PetViewFixture;
namespace Names = AppNotificationNames;

class TestPetViewModel : public QObject {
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
        QTest::newRow("corwinThale, middle") << "corwinThale" << 1250 << 105 << 0.5 << 5750;
        QTest::newRow("aldricVenn, longest") << "aldricVenn" << 1050 << 78 << 1.0 << 6500;
        QTest::newRow("aldricVenn, middle") << "aldricVenn" << 1050 << 78 << 0.5 << 5150;
    }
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
        f.pet->appear();
        f.clock.advance(std::chrono::milliseconds(firstDelayMs - 1));
        QVERIFY(!f.pet->isBlinking());
        f.clock.advance(1ms);
        QVERIFY(f.pet->isBlinking());
        f.clock.advance(std::chrono::milliseconds(closedMs));
        QVERIFY(!f.pet->isBlinking());
        for (int blink = 0; blink < 2; ++blink) {
            // The next wait starts when the eyes reopen.
            f.clock.advance(std::chrono::milliseconds(intervalMs - 1));
            QVERIFY(!f.pet->isBlinking());
            f.clock.advance(1ms);
            QVERIFY(f.pet->isBlinking());
            f.clock.advance(std::chrono::milliseconds(closedMs));
            QVERIFY(!f.pet->isBlinking());
        }
    }

    void secondBlinkFollowsAfterTheGap()
    {
        PetViewFixture f;
        f.selectCharacter(QStringLiteral("aldricVenn"));
        f.randomValue = 0.21; // below the chance of 0.22
        f.pet->appear();
        f.clock.advance(1050ms + 78ms);
        QVERIFY(!f.pet->isBlinking());
        f.clock.advance(114ms);
        QVERIFY(!f.pet->isBlinking());
        f.clock.advance(1ms);
        QVERIFY(f.pet->isBlinking());
    }

    void switchingCharacterRestartsWithItsFirstDelay()
    {
        PetViewFixture f;
        f.pet->appear();
        f.clock.advance(1000ms);
        f.selectCharacter(QStringLiteral("aldricVenn"));
        f.clock.advance(1049ms);
        QVERIFY(!f.pet->isBlinking());
        f.clock.advance(1ms);
        QVERIFY(f.pet->isBlinking());
    }

    void fallsAsleepAfterTheIdleLimitAndWakesOnInteraction()
    {
        PetViewFixture f;
        f.pet->appear();
        f.pet->showToast(PetToast{QStringLiteral("leaf.fill"), QStringLiteral("hi")});
        f.clock.advance(120s);
        QVERIFY(!f.pet->isSleeping()); // 120 s is not more than the limit
        f.clock.advance(20s);
        QVERIFY(f.pet->isSleeping());
        QVERIFY(!f.pet->isBlinking());
        QVERIFY(!f.pet->hasToast());
        // Asleep only the idle check and the letters' clock keep a timer: no
        // breathing, no blinking.
        QCOMPARE(f.clock.activeTimerCount(), 2);
        QVERIFY(!f.pet->motion()->breathPhase());
        f.clock.advance(30s);
        QVERIFY(!f.pet->isBlinking());

        f.pet->handleHover(155, 205);
        QVERIFY(!f.pet->isSleeping());
        f.clock.advance(1249ms);
        QVERIFY(!f.pet->isBlinking());
        f.clock.advance(1ms);
        QVERIFY(f.pet->isBlinking());
    }

    void staysAwakeWhileSomethingIsOpen_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("feature window") << "feature";
        QTest::newRow("interaction card") << "card";
        QTest::newRow("queued reminder") << "reminder";
    }
    void staysAwakeWhileSomethingIsOpen()
    {
        QFETCH(QString, what);
        PetViewFixture f;
        f.pet->appear();
        if (what == u"feature")
            f.activity.set(AppFeatureActivity::Feature::conversation, true);
        else if (what == u"card")
            f.pet->presentInteractionCard();
        else
            f.deliveries.enqueue({QUuid::createUuid(), f.clock.now(), QStringLiteral("t"), {}, {}});
        f.clock.advance(10min);
        QVERIFY(!f.pet->isSleeping());
    }

    void idleTimeCountsFromTheLastClosedFeature()
    {
        PetViewFixture f;
        f.pet->appear();
        f.activity.set(AppFeatureActivity::Feature::conversation, true);
        f.clock.advance(100s);
        f.activity.set(AppFeatureActivity::Feature::conversation, false); // closed at 100 s
        f.settle();
        f.clock.advance(120s);
        QVERIFY(!f.pet->isSleeping());
        f.clock.advance(20s); // check at 240 s, 140 s after closing
        QVERIFY(f.pet->isSleeping());
    }

    void hoverGracePeriodAndLookOffset()
    {
        PetViewFixture f;
        f.pet->handleHover(0, 0);
        QCOMPARE(f.pet->lookOffset(), QSizeF(-1, -1));
        f.pet->handleHover(400, 500);
        QCOMPARE(f.pet->lookOffset(), QSizeF(1, 1));
        f.pet->handleHover(155, 205);
        QCOMPARE(f.pet->lookOffset(), QSizeF(0, 0));
        QVERIFY(f.pet->isQuickActionsVisible());
        QVERIFY(f.hitTestState.areQuickActionsVisible());
        QVERIFY(f.activity.isActive(AppFeatureActivity::Feature::petQuickActions));

        f.pet->handleHoverEnded();
        f.clock.advance(1000ms);
        f.pet->handleHover(150, 300); // back in time
        f.clock.advance(5s);
        QVERIFY(f.pet->isQuickActionsVisible()); // never hidden under the pointer

        f.pet->handleHoverEnded();
        f.clock.advance(1199ms);
        QVERIFY(f.pet->isQuickActionsVisible());
        f.clock.advance(1ms);
        QVERIFY(!f.pet->isQuickActionsVisible());
        QVERIFY(!f.hitTestState.areQuickActionsVisible());
    }

    void hoverStripOffersUpdateOnlyWhileKnown()
    {
        PetViewFixture f;
        QCOMPARE(f.pet->hoverActionsModel().size(), 2);
        f.updateKnown = true;
        const QVariantList actions = f.pet->hoverActionsModel();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions[1].toMap().value("id").toString(), QStringLiteral("corwinThale.update"));
        QVERIFY(!actions[1].toMap().value("enabled").toBool());
        f.pet->pressHoverAction(QStringLiteral("corwinThale.update"));
        f.settle();
        QVERIFY(f.posted.isEmpty());
        f.updateStartable = true;
        f.pet->pressHoverAction(QStringLiteral("corwinThale.update"));
        f.settle();
        QCOMPARE(f.posted, QStringList{QString::fromLatin1(Names::quorrilRequestAppUpdate)});
    }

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
        for (int count : counts)
            f.center.post(QString::fromLatin1(Names::quorrilPrimaryClick), {},
                          {{QString::fromLatin1(Names::clickCountKey), count}});
        f.clock.advance(239ms);
        QVERIFY(!f.pet->isInteractionCardVisible());
        f.clock.advance(1ms);
        f.settle();
        QCOMPARE(f.pet->isInteractionCardVisible(), cardOpens);
        QCOMPARE(f.hitTestState.isInteractionCardVisible(), cardOpens);
        QCOMPARE(f.posted.count(QString::fromLatin1(Names::quorrilRequestConversation)), conversations);
    }

    void clickWithoutCountIsSingle()
    {
        PetViewFixture f;
        f.center.post(QString::fromLatin1(Names::quorrilPrimaryClick), {},
                      {{QString::fromLatin1(Names::clickCountKey), QStringLiteral("2")}});
        f.clock.advance(240ms);
        QVERIFY(f.pet->isInteractionCardVisible());
    }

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
        if (visible)
            f.pet->presentInteractionCard();
        f.center.post(QString::fromLatin1(Names::quorrilPerformInteractionCardAction), {},
                      {{QString::fromLatin1(Names::interactionCardActionIDKey), id}});
        QVERIFY(f.posted.isEmpty()); // never in the same turn
        f.settle();
        QCOMPARE(f.pet->isInteractionCardVisible(), staysOpen);
        QCOMPARE(f.posted, request.isEmpty() ? QStringList() : QStringList{request});
    }

    void toastRestartsAndCardClearsIt()
    {
        PetViewFixture f;
        f.pet->showToast(PetToast{QStringLiteral("leaf.fill"), QStringLiteral("one")});
        f.clock.advance(2s);
        f.pet->showToast(PetToast{QStringLiteral("leaf.fill"), QStringLiteral("two")});
        f.clock.advance(3599ms);
        QCOMPARE(f.pet->toastMessage(), QStringLiteral("two"));
        f.clock.advance(1ms);
        QVERIFY(!f.pet->hasToast());

        f.pet->showToast(PetToast{QStringLiteral("leaf.fill"), QStringLiteral("three")});
        f.pet->presentInteractionCard();
        QVERIFY(!f.pet->hasToast());
        f.pet->closeInteractionCard();
        f.clock.advance(3s);
        f.pet->showToast(PetToast{QStringLiteral("leaf.fill"), QStringLiteral("four")});
        f.clock.advance(1s); // the cancelled expiry of "three" would fire here
        QCOMPARE(f.pet->toastMessage(), QStringLiteral("four"));
        QVERIFY(!f.pet->isInteractionCardVisible());
    }

    void dueReminderIsQueuedOnceAndTakesOver()
    {
        PetViewFixture f;
        f.pet->appear();
        f.pet->presentInteractionCard();
        f.pet->handleHover(100, 100);
        f.pet->toggleReminderCaption();
        const DailyAlmanacReminderDelivery first{QUuid::createUuid(), f.clock.now(),
                                                 QStringLiteral("Thinking, please wait a moment. Rest today."),
                                                 QUrl(QStringLiteral("https://example.invalid/a.png")),
                                                 PetReminderContentKind::dailyFortune};
        f.deliveries.enqueue(first);
        f.center.post(QString::fromLatin1(Names::quorrilDailyAlmanacReminderDue), QVariant::fromValue(first));
        f.center.post(QString::fromLatin1(Names::quorrilDailyAlmanacReminderDue), QStringLiteral("not a delivery"));
        QCOMPARE(f.deliveries.queue().deliveries.size(), 1);
        QVERIFY(f.hitTestState.isReminderBubbleVisible());
        QVERIFY(!f.pet->isInteractionCardVisible());
        QVERIFY(!f.pet->isQuickActionsVisible());
        QVERIFY(f.pet->isReminderCaptionExpanded());
        QCOMPARE(f.pet->reminderText(), QStringLiteral("Rest today."));
        QCOMPARE(f.pet->reminderSymbol(), QStringLiteral("sun.max.fill"));

        f.center.post(QString::fromLatin1(Names::quorrilOpenReminderImage));
        QCOMPARE(f.previews, QList<QUrl>{first.imageURL});

        f.deliveries.enqueue({QUuid::createUuid(), f.clock.now(), QStringLiteral("second"), {}, {}});
        f.center.post(QString::fromLatin1(Names::quorrilDismissReminderBubble));
        QCOMPARE(f.pet->reminderText(), QStringLiteral("second"));
        f.center.post(QString::fromLatin1(Names::quorrilOpenReminderImage)); // no image: nothing
        QCOMPARE(f.previews.size(), 1);
        f.hitTestState.setReminderBubbleFrame(QRectF(1, 1, 10, 10));
        f.center.post(QString::fromLatin1(Names::quorrilDismissReminderBubble));
        QVERIFY(!f.hitTestState.isReminderBubbleVisible());
        QVERIFY(f.hitTestState.reminderBubbleFrame().isNull());
        QVERIFY(!f.pet->isInteractionCardVisible()); // not brought back
    }

    void reminderWakesASleepingCharacter()
    {
        PetViewFixture f;
        f.pet->appear();
        f.clock.advance(140s);
        QVERIFY(f.pet->isSleeping());
        f.deliveries.enqueue({QUuid::createUuid(), f.clock.now(), QStringLiteral("t"), {}, {}});
        QVERIFY(!f.pet->isSleeping());
    }

    void signOutResetsCharacterAndClosesOverlays()
    {
        PetViewFixture f;
        f.selectCharacter(QStringLiteral("aldricVenn"));
        f.pet->presentInteractionCard();
        f.center.post(QString::fromLatin1(Names::quorrilDidSignOut));
        QCOMPARE(f.preferences.string(QStringLiteral("quorril.selectedCharacter")), QStringLiteral("corwinThale"));
        QVERIFY(!f.pet->isInteractionCardVisible());
        QVERIFY(!f.hitTestState.isInteractionCardVisible());
    }

    void overlayPlacement_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("bubble");
        QTest::addColumn<double>("card");
        QTest::addColumn<double>("toast");
        QTest::newRow("small") << 0.84 << 38.12 << 472.02 << 563.02;
        QTest::newRow("standard") << 1.0 << 8.6 << 442.5 << 533.5;
        QTest::newRow("large") << 1.14 << 4.0 << 416.67 << 507.67;
    }
    void overlayPlacement()
    {
        QFETCH(double, scale);
        QFETCH(double, bubble);
        QFETCH(double, card);
        QFETCH(double, toast);
        QVERIFY(qAbs(PetViewModel::overlayTop(scale, 584.9, 8) - bubble) < 0.01);
        QVERIFY(qAbs(PetViewModel::overlayTop(scale, 141, 18) - card) < 0.01);
        QVERIFY(qAbs(PetViewModel::overlayTop(scale, 52, 16) - toast) < 0.01);
    }

    void artworkIsCachedAndMissingFallsBack()
    {
        PetAssets &assets = PetAssets::shared();
        const QImage idle = assets.image(QStringLiteral("corwin-thale-idle"));
        QCOMPARE(idle.size(), QSize(492, 492));
        QVERIFY(assets.isCached(QStringLiteral("corwin-thale-idle")));
        QCOMPARE(qAlpha(idle.pixel(0, 0)), 0); // transparent around the figure
        QVERIFY(qAlpha(idle.pixel(246, 300)) > 200);
        const QImage missing = assets.image(QStringLiteral("no-such-artwork"));
        QVERIFY(!missing.isNull());
        QVERIFY(!assets.isCached(QStringLiteral("no-such-artwork")));
    }
};

QTEST_MAIN(TestPetViewModel)
#include "tst_pet_view_model.moc"
