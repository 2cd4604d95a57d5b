/*
 * Checks that the theme object's withOpacity multiplies a colour's own alpha by the given opacity
 * and leaves red, green and blue unchanged. The inputs are an opaque colour and the translucent
 * shadow colour.
 */
#include "ui/VantelleConversationTheme.h"

#include <QTest>

using namespace quorril;

class TestTheme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An opacity multiplies the colour's own: the shadow colour is black at
    // 18 %, so "shadow at 35 %" is black at 6.3 %, not at 35 %.
    void opacityMultipliesTheColoursOwn_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<double>("alpha");
        QTest::newRow("opaque bronze") << VantelleConversationTheme::bronze() << 0.07 << 0.07;
        QTest::newRow("translucent shadow") << VantelleConversationTheme::shadow() << 0.35 << 0.18 * 0.35;
        QTest::newRow("shadow in full") << VantelleConversationTheme::shadow() << 1.0 << 0.18;
    }
    void opacityMultipliesTheColoursOwn()
    {
        QFETCH(QColor, color);
        QFETCH(double, opacity);
        QFETCH(double, alpha);
        const QColor result = VantelleConversationThemeObject().withOpacity(color, opacity);
        // Alpha is compared within 0.005 because it is quantized when stored, so an exact
        // comparison of doubles could fail.
        QVERIFY(std::abs(result.alphaF() - alpha) < 0.005);
        // Masking with 0xffffff drops alpha from rgb(), so only the colour channels are compared.
        QCOMPARE(result.rgb() & 0xffffff, color.rgb() & 0xffffff);
    }
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
