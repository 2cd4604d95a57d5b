#include "pet/PetAssets.h"
#include "pet/PetFigureItem.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace quorril;

// The character as drawn: where the eyes show, the fallback for missing or
// corrupt artwork, breathing drawn once per level and then reused while
// awake, and one frame per drawn change.
class TestPetFigure : public QObject {
    Q_OBJECT
    QTemporaryDir m_art;
    std::unique_ptr<QQuickWindow> m_window;
    PetFigureItem *m_figure = nullptr;

    static void savePlain(const QString &path, QColor color)
    {
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(color);
        QVERIFY(image.save(path));
    }

    QImage draw()
    {
        return m_window->grabWindow().convertToFormat(QImage::Format_ARGB32);
    }

    // Artwork named `idle` and `eyes`, with an eye window 40 x 20 pt for a
    // blink and 100 x 60 pt asleep, 77 pt above the box centre.
    static QVariantMap artwork(const QString &idle = QStringLiteral("test-idle"),
                               const QString &eyes = QStringLiteral("test-eyes"))
    {
        return {{QStringLiteral("idle"), idle},
                {QStringLiteral("eyesClosed"), eyes},
                {QStringLiteral("sourceOffset"), QSizeF(0, 0)},
                {QStringLiteral("maskOffset"), QSizeF(0, -77)},
                {QStringLiteral("blinkMaskSize"), QSizeF(40, 20)},
                {QStringLiteral("sleepMaskSize"), QSizeF(100, 60)},
                {QStringLiteral("maskFeatherRadius"), 1.0}};
    }

private Q_SLOTS:
    void initTestCase()
    {
        savePlain(m_art.filePath(QStringLiteral("test-idle.png")), Qt::blue);
        savePlain(m_art.filePath(QStringLiteral("test-eyes.png")), Qt::red);
        QFile corrupt(m_art.filePath(QStringLiteral("test-corrupt.png")));
        QVERIFY(corrupt.open(QIODevice::WriteOnly));
        corrupt.write("\x89PNG\r\n\x1a\n not really");
        corrupt.close();
        PetAssets::shared().setSearchFolder(m_art.path());

        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        m_window = std::make_unique<QQuickWindow>();
        m_window->setColor(Qt::white);
        m_window->resize(300, 300);
        m_figure = new PetFigureItem(m_window->contentItem());
        m_figure->setSize(QSizeF(246, 246));
        m_figure->setArtwork(artwork());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void init()
    {
        m_figure->setArtwork(artwork());
        m_figure->setCharacterScale(1);
        m_figure->setBreathPhase(0);
        m_figure->setLean(0);
        m_figure->setSleeping(false);
        m_figure->setEyesOpacity(0);
    }

    void eyesShowThroughTheirWindow_data()
    {
        QTest::addColumn<bool>("sleeping");
        QTest::addColumn<double>("eyesOpacity");
        QTest::addColumn<QColor>("atCentre");
        QTest::addColumn<QColor>("besideCentre");
        // The box is drawn at 0.75 about the middle of its bottom edge, so
        // the window's centre (123, 46) pt lands at (123, 96) px; 25 px to
        // the side is outside the blink window and inside the sleep window.
        QTest::newRow("eyes open") << false << 0.0 << QColor(Qt::blue) << QColor(Qt::blue);
        QTest::newRow("blink") << false << 1.0 << QColor(Qt::red) << QColor(Qt::blue);
        QTest::newRow("asleep") << true << 1.0 << QColor(Qt::red) << QColor(Qt::red);
    }
    void eyesShowThroughTheirWindow()
    {
        QFETCH(bool, sleeping);
        QFETCH(double, eyesOpacity);
        QFETCH(QColor, atCentre);
        QFETCH(QColor, besideCentre);
        m_figure->setSleeping(sleeping);
        m_figure->setEyesOpacity(eyesOpacity);
        const QImage image = draw();
        QCOMPARE(image.pixelColor(123, 96), atCentre);
        QCOMPARE(image.pixelColor(148, 96), besideCentre);
        // The figure: 184.5 px square standing on the box's bottom edge.
        QCOMPARE(image.pixelColor(40, 240), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(123, 55), QColor(Qt::white));
    }

    // The shadow turns with the figure and lies under it, dropped 3.75 px and
    // softened by 3 px: it shows below the figure's bottom edge and is gone
    // within its blur.
    void theShadowFallsUnderTheFigure()
    {
        m_figure->setLean(2.0);
        m_figure->setBreathPhase(1);
        const QImage image = draw();
        QCOMPARE(image.pixelColor(123, 244), QColor(Qt::blue));
        const QColor below = image.pixelColor(123, 249);
        QVERIFY2(below.red() == below.blue() && below.red() > 150 && below.red() < 245, qPrintable(below.name()));
        QCOMPARE(image.pixelColor(123, 262), QColor(Qt::white));
    }

    void missingOrCorruptArtworkFallsBackToTheSymbol_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "no-such-artwork";
        QTest::newRow("corrupt") << "test-corrupt";
    }
    void missingOrCorruptArtworkFallsBackToTheSymbol()
    {
        QFETCH(QString, name);
        m_figure->setArtwork(artwork(name));
        const QImage image = draw();
        int drawn = 0;
        for (int y = 0; y < 246; ++y)
            for (int x = 0; x < 246; ++x)
                drawn += image.pixelColor(x, y) != QColor(Qt::white);
        QVERIFY2(drawn > 500, qPrintable(QString::number(drawn))); // the symbol's strokes
        QVERIFY(image.pixelColor(40, 240) != QColor(Qt::blue));
        QVERIFY(!PetAssets::shared().isCached(name));
    }

    void prefetchedArtworkIsTheArtworkReadOnDemand()
    {
        // Decoded ahead on worker threads or when asked for, the artwork is
        // the same; what cannot be read still falls back, uncached, and is
        // read again on the next lookup.
        PetAssets direct, prefetched;
        direct.setSearchFolder(m_art.path());
        prefetched.setSearchFolder(m_art.path());
        const QString idle = QStringLiteral("test-idle"), corrupt = QStringLiteral("test-corrupt"),
                      late = QStringLiteral("test-late");
        prefetched.prefetch({idle, corrupt, late, idle, QString()});
        QCOMPARE(prefetched.image(idle), direct.image(idle));
        QVERIFY(prefetched.isCached(idle));
        const QImage fallback = PetAssets::fallbackImage();
        QCOMPARE(prefetched.image(corrupt), fallback);
        QVERIFY(!prefetched.isCached(corrupt));
        QCOMPARE(prefetched.image(late), fallback);
        savePlain(m_art.filePath(late + QStringLiteral(".png")), Qt::green);
        QCOMPARE(prefetched.image(late).pixelColor(50, 50), QColor(Qt::green));
        QVERIFY(prefetched.isCached(late));
    }

    void aNewScaleIsDrawnAtThatScale()
    {
        // The scaled artwork is made ahead on a worker; one made for the old
        // scale is not used for the new one.
        const QImage before = draw();
        m_figure->setCharacterScale(0.5);
        const QImage half = draw();
        m_figure->setCharacterScale(1);
        QCOMPARE(draw(), before);
        // At half the size the 92 px figure stands centred on the box's bottom edge.
        QCOMPARE(half.pixelColor(40, 240), QColor(Qt::white));
        QCOMPARE(half.pixelColor(80, 240), QColor(Qt::blue));
        QCOMPARE(half.pixelColor(80, 150), QColor(Qt::white));
    }

    void breathingDrawsEachLevelOnce()
    {
        const int resolution = m_figure->breathResolution();
        QCOMPARE(resolution, 3); // 184.5 px tall, 1.5 % of it per unit of phase
        QList<int> counts;
        for (int cycle = 0; cycle < 2; ++cycle) {
            for (int frame = 0; frame < 154; ++frame) { // 6.4 s at 24 frames a second
                m_figure->setBreathPhase(std::sin(2 * M_PI * frame / 154.0));
                draw();
            }
            counts << m_figure->cachedPoseCount();
        }
        QCOMPARE(counts.first(), 2 * resolution + 1);
        QCOMPARE(counts.last(), counts.first());
        // Leaning towards the pointer adds poses, but never more than the cap.
        for (int step = -40; step <= 40; ++step) {
            m_figure->setLean(step * 0.05);
            draw();
        }
        QCOMPARE(m_figure->cachedPoseCount(), PetFigureItem::maximumCachedPoses);
        // Asleep it holds one pose and lets the awake ones go; awake again it draws anew.
        m_figure->setSleeping(true);
        draw();
        QCOMPARE(m_figure->cachedPoseCount(), 1);
        m_figure->setSleeping(false);
        m_figure->setLean(0);
        draw();
        QCOMPARE(m_figure->cachedPoseCount(), 2);
        m_figure->setBreathPhase(0.5);
        draw();
        QCOMPARE(m_figure->cachedPoseCount(), 3);
    }

    // A change that is drawn costs the window one frame, not a second, empty
    // one: the item is marked for drawing when the change comes, not while
    // the render loop lays it out.
    void aDrawnChangeCostsOneFrame_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("breath") << QByteArray("breathPhase") << QVariant(1.0);
        QTest::newRow("asleep") << QByteArray("sleeping") << QVariant(true);
        QTest::newRow("lean step") << QByteArray("lean") << QVariant(2.0);
        QTest::newRow("size") << QByteArray("characterScale") << QVariant(1.14);
        QTest::newRow("eyes") << QByteArray("eyesOpacity") << QVariant(1.0);
    }

    void aDrawnChangeCostsOneFrame()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);
        draw();
        QTest::qWait(50);
        int frames = 0;
        QObject counting; // disconnects on every way out
        connect(m_window.get(), &QQuickWindow::frameSwapped, &counting, [&] { ++frames; });
        QVERIFY(m_figure->setProperty(property.constData(), value));
        QTRY_COMPARE(frames, 1);
        QTest::qWait(50); // a second frame would follow at once
        QCOMPARE(frames, 1);
    }
};

QTEST_MAIN(TestPetFigure)
#include "tst_pet_figure.moc"
