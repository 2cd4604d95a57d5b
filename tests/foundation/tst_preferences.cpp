#include "foundation/Preferences.h"

#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using quorril::Preferences;

class TestPreferences : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typedValuesSurviveReload()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/sub/preferences.json";
        {
            Preferences prefs(path);
            prefs.setBool("b", true);
            prefs.setInteger("i", 9007199254740993LL); // not representable as a double
            prefs.setDouble("d", 0.75);
            prefs.setString("s", "中文");
            prefs.setStringList("l", {"a", "b"});
            prefs.setData("x", QByteArray("\x00\xff{", 3));
        }
        Preferences prefs(path);
        QCOMPARE(prefs.boolValue("b"), std::optional<bool>(true));
        QCOMPARE(prefs.integerValue("i"), std::optional<qint64>(9007199254740993LL));
        QCOMPARE(prefs.doubleValue("d"), std::optional<double>(0.75));
        QCOMPARE(prefs.stringValue("s"), std::optional<QString>("中文"));
        QCOMPARE(prefs.stringListValue("l"), std::optional<QStringList>({"a", "b"}));
        QCOMPARE(prefs.dataValue("x"), std::optional<QByteArray>(QByteArray("\x00\xff{", 3)));
        // Wrong types read as none, not as a converted value.
        QVERIFY(!prefs.stringValue("i"));
        QVERIFY(!prefs.dataValue("s"));
        QCOMPARE(hushwend::test::posixMode(path), 0600);
        QCOMPARE(hushwend::test::posixMode(dir.path() + "/sub"), 0700);
    }

    void emitsOnEverySetAndRemove()
    {
        Preferences prefs(QString{});
        QSignalSpy spy(&prefs, &Preferences::valueChanged);
        prefs.setString("k", "v");
        prefs.setString("k", "v");
        prefs.remove("k");
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(2).at(0).toString(), QString("k"));
        QVERIFY(!prefs.contains("k"));
    }

    void corruptFileIsKeptAsideAndDefaultsUsed()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/preferences.json";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
        file.close();

        Preferences prefs(path);
        QVERIFY(!prefs.contains("anything"));
        QVERIFY(!prefs.quarantinedPath().isEmpty());
        QFile kept(prefs.quarantinedPath());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("{ not json"));
        prefs.setString("k", "v");
        QCOMPARE(Preferences(path).string("k"), QString("v"));
    }

    void failedWriteIsReportedAndKeepsValueInMemory()
    {
        QTemporaryDir dir;
        QFile blocker(dir.path() + "/file");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Preferences prefs(dir.path() + "/file/preferences.json"); // parent is a file
        prefs.setString("k", "v");
        QVERIFY(!prefs.lastWriteError().isEmpty());
        QCOMPARE(prefs.string("k"), QString("v"));
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
