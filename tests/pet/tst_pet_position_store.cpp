// Per-device appearance and position: save/restore round trips, clamping,
// missing screens and unreadable stored values.
#include "FakeScreenList.h"
#include "foundation/Preferences.h"
#include "pet/PetAppearancePreferences.h"
#include "pet/PetPositionStore.h"
#include "pet/PetWindowGeometry.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorril;
using hushwend::test::FakeScreenList;
namespace G = PetWindowGeometry;

namespace {
// Key for identity ABC. The test below selects " ABC \n" and still expects this key, so the
// identity is trimmed.
const QString positionKey = QStringLiteral("quorril.windowPosition.v1.imei.ABC");
// Screen A's visible frame starts 30 below the top. Screen B sits to its right, with a visible
// frame equal to its full frame.
ScreenInfo screenA() { return {QStringLiteral("A"), QRectF(0, 0, 1600, 1000), QRectF(0, 30, 1600, 970)}; }
ScreenInfo screenB() { return {QStringLiteral("B"), QRectF(1600, 0, 1280, 800), QRectF(1600, 0, 1280, 800)}; }
} // namespace

class TestPetPositionStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // X maps the range left to right onto 0 to 1, while y is inverted: yMax stores 0 and yMin
    // stores 1. Points past the ends clamp, so xMax + 50 stores 1 and yMax + 50 stores 0.
    void savesRelativePlaceWithinRange_data()
    {
        QTest::addColumn<QPointF>("origin");
        QTest::addColumn<double>("relativeX");
        QTest::addColumn<double>("relativeY");
        const auto r = G::placementRange(screenA().visibleFrame, G::panelSize, 1.0);
        QTest::newRow("x_min, lowest") << QPointF(r.xMin, r.yMax) << 0.0 << 0.0;
        QTest::newRow("x_max, highest") << QPointF(r.xMax, r.yMin) << 1.0 << 1.0;
        QTest::newRow("beyond both ends") << QPointF(r.xMax + 50, r.yMax + 50) << 1.0 << 0.0;
        QTest::newRow("middle") << QPointF((r.xMin + r.xMax) / 2, (r.yMin + r.yMax) / 2) << 0.5 << 0.5;
    }
    void savesRelativePlaceWithinRange()
    {
        QFETCH(QPointF, origin);
        QFETCH(double, relativeX);
        QFETCH(double, relativeY);
        Preferences defaults({});
        FakeScreenList screens({screenA(), screenB()});
        // The lambda's 1.0 matches the last argument given to placementRange in every expectation,
        // so both sides compute the same range.
        PetPositionStore store(defaults, screens, [] { return 1.0; });
        store.selectDeviceIMEI(QStringLiteral(" ABC \n"));
        store.save(QRectF(origin, G::panelSize), PetScreenEdge::right);
        const auto stored = store.restoredPosition();
        QVERIFY(stored);
        QCOMPARE(stored->screenIdentifier, QStringLiteral("A"));
        QCOMPARE(stored->relativeX, relativeX);
        QCOMPARE(stored->relativeY, relativeY);
        QVERIFY(stored->dockedEdge == PetScreenEdge::right);
        QVERIFY(defaults.contains(positionKey));
        // And back to the same place, clamped into range.
        const auto r = G::placementRange(screenA().visibleFrame, G::panelSize, 1.0);
        // Restoring goes back through the relative values, so "beyond both ends" comes back at
        // (xMax, yMax) and not at the saved point.
        const QPointF restored = *store.restoredOrigin(G::panelSize);
        QCOMPARE(restored, QPointF(std::clamp(origin.x(), r.xMin, r.xMax), std::clamp(origin.y(), r.yMin, r.yMax)));
    }

    // A save writes nothing without an identity, with a blank identity, or with no screens at all.
    void nothingWithoutIdentityOrScreens()
    {
        Preferences defaults({});
        FakeScreenList screens({screenA()});
        PetPositionStore store(defaults, screens, [] { return 1.0; });
        store.save(QRectF(QPointF(10, 10), G::panelSize), std::nullopt);
        QVERIFY(!store.restoredOrigin(G::panelSize));
        store.selectDeviceIMEI(QStringLiteral("   "));
        store.save(QRectF(QPointF(10, 10), G::panelSize), std::nullopt);
        // A whitespace-only identity must not write a key with an empty suffix.
        QVERIFY(!defaults.contains(QStringLiteral("quorril.windowPosition.v1.imei.")));

        FakeScreenList none;
        PetPositionStore noScreens(defaults, none, [] { return 1.0; });
        noScreens.selectDeviceIMEI(QStringLiteral("ABC"));
        noScreens.save(QRectF(QPointF(10, 10), G::panelSize), std::nullopt);
        QVERIFY(!defaults.contains(positionKey));
    }

    void restoreOntoMainScreenAndClamp()
    {
        Preferences defaults({});
        // Screen B is listed first. The stored screen "gone" is missing, so restoring falls back
        // to B.
        FakeScreenList screens({screenB(), screenA()});
        PetPositionStore store(defaults, screens, [] { return 1.0; });
        store.selectDeviceIMEI(QStringLiteral("ABC"));
        // A screen that is gone, values edited by hand out of range.
        defaults.setData(positionKey, R"({"screenIdentifier":"gone","relativeX":1.7,"relativeY":-3})");
        const auto r = G::placementRange(screenB().visibleFrame, G::panelSize, 1.0);
        // relativeX 1.7 clamps to 1, which gives xMax. relativeY −3 clamps to 0, which gives yMax
        // because y is inverted.
        QCOMPARE(*store.restoredOrigin(G::panelSize), QPointF(r.xMax, r.yMax));
    }

    void screenTooSmallForThePanel()
    {
        Preferences defaults({});
        const ScreenInfo tiny{QStringLiteral("T"), QRectF(0, 0, 150, 200), QRectF(0, 0, 150, 200)};
        FakeScreenList screens({tiny});
        PetPositionStore store(defaults, screens, [] { return 1.0; });
        store.selectDeviceIMEI(QStringLiteral("ABC"));
        const auto r = G::placementRange(tiny.visibleFrame, G::panelSize, 1.0);
        // The range here is under one point wide. Saving divides the offset by 1 instead of by
        // that width, so an offset of 0.5 stores 0.5.
        QVERIFY(r.xMax - r.xMin < 1);
        store.save(QRectF(QPointF(r.xMin + 0.5, r.yMax), G::panelSize), std::nullopt);
        QCOMPARE(store.restoredPosition()->relativeX, 0.5); // divided by 1
        QCOMPARE(store.restoredOrigin(G::panelSize)->x(), r.xMin); // negative range floors at 0
    }

    void unreadableStoredValues_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        // dockedEdge is optional, but when present it must be the text "left" or "right". Any
        // other value makes the whole record unreadable; the edge is not simply dropped.
        QTest::newRow("no edge") << QByteArray(R"({"screenIdentifier":"A","relativeX":0.2,"relativeY":0.3})") << true;
        QTest::newRow("left edge") << QByteArray(R"({"screenIdentifier":"A","relativeX":0.2,"relativeY":0.3,"dockedEdge":"left"})") << true;
        QTest::newRow("unknown edge") << QByteArray(R"({"screenIdentifier":"A","relativeX":0.2,"relativeY":0.3,"dockedEdge":"top"})") << false;
        QTest::newRow("edge not text") << QByteArray(R"({"screenIdentifier":"A","relativeX":0.2,"relativeY":0.3,"dockedEdge":1})") << false;
        QTest::newRow("missing y") << QByteArray(R"({"screenIdentifier":"A","relativeX":0.2})") << false;
        QTest::newRow("x as text") << QByteArray(R"({"screenIdentifier":"A","relativeX":"0.2","relativeY":0.3})") << false;
        QTest::newRow("not json") << QByteArray("\x89PNG garbage") << false;
        QTest::newRow("array") << QByteArray("[1,2]") << false;
    }
    void unreadableStoredValues()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        Preferences defaults({});
        FakeScreenList screens({screenA()});
        PetPositionStore store(defaults, screens, [] { return 1.0; });
        store.selectDeviceIMEI(QStringLiteral("ABC"));
        defaults.setData(positionKey, json);
        // A record counts as readable exactly when restoredOrigin yields a point.
        QCOMPARE(bool(store.restoredOrigin(G::panelSize)), readable);
        // A text where data belongs is no stored position either.
        defaults.setString(positionKey, QString::fromUtf8(json));
        QVERIFY(!store.restoredPosition() || readable);
    }

    // Scale and lock are kept per identity. Selecting an identity reloads both, and clearing it
    // falls back to 1.0 and unlocked.
    void appearancePerDevice()
    {
        Preferences defaults({});
        PetAppearancePreferences appearance(defaults);
        QSignalSpy scaleSpy(&appearance, &PetAppearancePreferences::characterScaleChanged);

        // Without an identity the scale stays in memory, and no key with an empty suffix is
        // written.
        appearance.setCharacterScale(1.14); // no identity: memory only
        QCOMPARE(appearance.characterScale(), 1.14);
        QVERIFY(!defaults.contains(QStringLiteral("quorril.characterScale.imei.")));

        appearance.selectDeviceIMEI(QStringLiteral(" ABC "));
        // Selecting ABC replaces the in-memory 1.14 with ABC's stored value, and a missing value
        // reads as 1.0.
        QCOMPARE(appearance.characterScale(), 1.0); // missing means 1.0
        QCOMPARE(appearance.isPositionLocked(), false);
        appearance.setCharacterScale(0.84);
        appearance.setPositionLocked(true);
        QCOMPARE(defaults.number(QStringLiteral("quorril.characterScale.imei.ABC")), 0.84);
        QCOMPARE(defaults.boolean(QStringLiteral("quorril.positionLocked.imei.ABC")), true);

        const int emitted = int(scaleSpy.count());
        // " ABC " and "ABC" name the same identity, so selecting again neither reloads nor emits.
        appearance.selectDeviceIMEI(QStringLiteral("ABC")); // same identity: nothing reloads
        QCOMPARE(scaleSpy.count(), emitted);

        // A stored 0 reads as 1.0. The scale goes from 0.84 to 1.0, so exactly one change is
        // emitted.
        defaults.setDouble(QStringLiteral("quorril.characterScale.imei.ZERO"), 0);
        appearance.selectDeviceIMEI(QStringLiteral("ZERO"));
        QCOMPARE(appearance.characterScale(), 1.0); // a stored 0 means 1.0
        QCOMPARE(scaleSpy.count(), emitted + 1);
        appearance.selectDeviceIMEI(QStringLiteral("ABC"));
        QCOMPARE(appearance.characterScale(), 0.84);
        QCOMPARE(appearance.isPositionLocked(), true);
        appearance.selectDeviceIMEI(std::nullopt);
        QCOMPARE(appearance.characterScale(), 1.0);
        QCOMPARE(appearance.isPositionLocked(), false);
    }
};

// Screens are faked through FakeScreenList, so no GUI application is started.
QTEST_GUILESS_MAIN(TestPetPositionStore)
#include "tst_pet_position_store.moc"
