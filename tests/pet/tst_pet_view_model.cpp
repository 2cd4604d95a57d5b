/*
 * Covers view-model rules that need no rendering. Sign-out resets the character and closes
 * overlays. The pure static overlayY and overlayX give the vertical and sideways overlay
 * placement. The shared PetAssets cache holds artwork and falls back when a name is missing.
 */
#include "PetViewFixture.h"
#include "pet/PetAssets.h"

#include <QTest>

using namespace quorril;
using namespace std::chrono_literals;
using hushwend::test::PetViewFixture;
namespace Names = NotificationNames;

class TestPetViewModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signOutResetsCharacterAndClosesOverlays()
    {
        PetViewFixture f;
        f.selectCharacter(QStringLiteral("aldricVenn"));
        f.actions->presentInteractionCard();
        f.center.post(QString::fromLatin1(Names::quorrilDidSignOut));
        // Sign-out is expected to rewrite the stored character to corwinThale, which replaces the
        // aldricVenn choice made above.
        QCOMPARE(f.preferences.string(QStringLiteral("quorril.selectedCharacter")), QStringLiteral("corwinThale"));
        QVERIFY(!f.actions->isInteractionCardVisible());
        // The hit-test state must drop the card as well, or clicks would still land on a closed
        // card.
        QVERIFY(!f.hitTestState.isInteractionCardVisible());
    }

    // Each row holds the expected y at one scale for the bubble (height 584.9, gap 8), the card
    // (141, 18) and the toast (52, 16). The numbers fit 786 − 184.5·scale − height − gap, held at
    // a floor of 4. At scale 1 the card is 601.5 − 159 = 442.5. At 1.14 the bubble would be 575.67
    // − 592.9 < 0, so 4 is expected.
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
        // A tolerance of 0.01 is used because the expected values are rounded to two decimals.
        QVERIFY(qAbs(PetViewModel::overlayY(584.9, 8, scale) - bubble) < 0.01);
        QVERIFY(qAbs(PetViewModel::overlayY(141, 18, scale) - card) < 0.01);
        QVERIFY(qAbs(PetViewModel::overlayY(52, 16, scale) - toast) < 0.01);
    }

    // Sideways, an overlay is centred over the character unless that would
    // take it off its screen: then it shifts to stay 4 pt inside. The stack
    // is the panel inset by 6 (493 wide).
    void overlaysShiftSidewaysOntoTheScreen_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<QRectF>("screenArea");
        QTest::addColumn<double>("left");
        // Centred in the 493-wide stack, a 294-wide card starts at 99.5.
        const double centredCard = (493 - 294) / 2.0;
        QTest::newRow("unknown screen") << 294.0 << QRectF() << centredCard;
        QTest::newRow("whole panel shown") << 294.0 << QRectF(0, 0, 505, 836) << centredCard;
        // Right edge: the screen ends 350 pt into the panel.
        QTest::newRow("card at the right edge") << 294.0 << QRectF(0, 0, 350, 836) << 350 - 6 - 4 - 294.0;
        QTest::newRow("strip at the right edge") << 220.0 << QRectF(0, 0, 300, 836) << 300 - 6 - 4 - 220.0;
        // Left edge: the screen starts 160 pt into the panel.
        QTest::newRow("card at the left edge") << 294.0 << QRectF(160, 0, 345, 836) << 160 - 6 + 4.0;
        // Centred, the card's right side is at 6 + 99.5 + 294 = 399.5 in the panel, within 470 −
        // 4, so no shift is applied.
        QTest::newRow("edge far enough") << 294.0 << QRectF(0, 0, 470, 836) << centredCard;
        // When the screen part is narrower than the card, the left margin wins: 100 − 6 + 4 = 98.
        // The right side runs off.
        QTest::newRow("narrower than the card") << 294.0 << QRectF(100, 0, 200, 836) << 100 - 6 + 4.0;
    }
    void overlaysShiftSidewaysOntoTheScreen()
    {
        QFETCH(double, width);
        QFETCH(QRectF, screenArea);
        QFETCH(double, left);
        // This is an exact double comparison, so the expected values must come out exactly the
        // same way as the code computes them.
        QCOMPARE(PetViewModel::overlayX(width, 493, screenArea), left);
    }

    void artworkIsCachedAndMissingFallsBack()
    {
        // The cache is process-wide and shared, so isCached reflects every earlier image() call in
        // this run.
        PetAssets &assets = PetAssets::shared();
        const QImage idle = assets.image(QStringLiteral("corwin-thale-idle"));
        QCOMPARE(idle.size(), QSize(492, 492));
        QVERIFY(assets.isCached(QStringLiteral("corwin-thale-idle")));
        // The corner pixel is expected to be fully transparent, while a point on the figure's body
        // at (246, 300) is mostly opaque.
        QCOMPARE(qAlpha(idle.pixel(0, 0)), 0); // transparent around the figure
        QVERIFY(qAlpha(idle.pixel(246, 300)) > 200);
        const QImage missing = assets.image(QStringLiteral("no-such-artwork"));
        // A missing name still yields a non-null fallback image, but that fallback is not stored
        // under the missing name.
        QVERIFY(!missing.isNull());
        QVERIFY(!assets.isCached(QStringLiteral("no-such-artwork")));
    }
};

QTEST_MAIN(TestPetViewModel)
#include "tst_pet_view_model.moc"
