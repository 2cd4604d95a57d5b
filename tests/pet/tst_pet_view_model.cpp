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
    void signOutResetsCharacterAndClosesOverlays()
    {
        PetViewFixture f;
        f.selectCharacter(QStringLiteral("aldricVenn"));
        f.actions->presentInteractionCard();
        f.center.post(QString::fromLatin1(Names::quorrilDidSignOut));
        QCOMPARE(f.preferences.string(QStringLiteral("quorril.selectedCharacter")), QStringLiteral("corwinThale"));
        QVERIFY(!f.actions->isInteractionCardVisible());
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
