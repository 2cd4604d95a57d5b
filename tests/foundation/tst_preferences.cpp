/*
 * Tests Preferences, a store of typed values kept in a JSON file. The tests cover round trips
 * through reload, large data values that survive other writes and outside edits, quarantine of
 * unreadable files, write failures, delayed writing, and flush and destruction. Most tests write
 * through one instance on a temporary path, then open a fresh instance on the same path to read
 * what reached the disk. Tests that pass a ManualClock decide when delayed writes fall due by
 * advancing it. The others rely on flush or the destructor to write unsaved changes.
 */
#include "ManualClock.h"
#include "foundation/Preferences.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using quorril::Preferences;

class TestPreferences : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typedValuesSurviveReload()
    {
        QTemporaryDir dir;
        // The "sub" folder does not exist yet, so saving has to create it.
        const QString path = dir.path() + "/sub/preferences.json";
        {
            Preferences prefs(path);
            prefs.setBool("b", true);
            prefs.setInteger("i", 9007199254740993LL); // not representable as a double
            prefs.setDouble("d", 0.75);
            prefs.setString("s", "中文");
            prefs.setStringList("l", {"a", "b"});
            // Three bytes with an explicit length: a NUL, 0xff and a brace.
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
        // Text stored as a string does not read back as data.
        QVERIFY(!prefs.dataValue("s"));
        // The file is saved as 0600 and the folder made for it as 0700.
        QCOMPARE(hushwend::test::posixMode(path), 0600);
        QCOMPARE(hushwend::test::posixMode(dir.path() + "/sub"), 0700);
    }

    // Large data values (stored lists) are kept apart from the others, as the
    // file's own text: they read back whole, however the file was written,
    // and survive the writes of other values, copies and replacements.
    void largeDataValuesSurviveReloadAndOtherWrites()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/preferences.json";
        // 300 KiB of varying bytes from i*7 % 251. The byte at i = 0 is NUL.
        QByteArray big(300 * 1024, '\0');
        for (qsizetype i = 0; i < big.size(); ++i)
            big[i] = char(i * 7 % 251);
        const QByteArray other = big.left(200 * 1024);
        {
            Preferences prefs(path);
            // The key holds quotes and the other key a dot, so key names must survive JSON
            // escaping.
            prefs.setData("list \"one\"", big);
            prefs.setData("list.two", other);
            prefs.setString("s", "v");
        }
        {
            Preferences prefs(path);
            QCOMPARE(prefs.dataValue("list \"one\""), std::optional<QByteArray>(big));
            // dataValueAsBase64 hands back the stored base64 text, which decodes to the original
            // bytes.
            QCOMPARE(QByteArray::fromBase64(prefs.dataValueAsBase64("list.two").value_or(QByteArray())), other);
            QVERIFY(prefs.contains("list.two"));
            // A data value is not readable as a string.
            QVERIFY(!prefs.stringValue("list.two"));
            prefs.setInteger("i", 3);
            // Copies the data value under a new key.
            QVERIFY(prefs.copyValue("list.two", "copy"));
            // Setting a string over a data key replaces the data with text.
            prefs.setString("list \"one\"", "replaced");
            QVERIFY(prefs.flush());
        }
        // What another writer (or an older version) leaves: one line, no indentation.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        QVERIFY(document.isObject());
        file.close();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(document.toJson(QJsonDocument::Compact));
        file.close();
        // The first instance leaves the copy in place. The second removes it, and its destructor
        // saves the removal.
        for (const bool removeCopy : {false, true}) {
            Preferences prefs(path);
            QCOMPARE(prefs.string("list \"one\""), QString("replaced"));
            QCOMPARE(prefs.dataValue("list.two"), std::optional<QByteArray>(other));
            QCOMPARE(prefs.integer("i"), 3);
            QCOMPARE(prefs.string("s"), QString("v"));
            QCOMPARE(prefs.dataValue("copy"), std::optional<QByteArray>(other));
            if (removeCopy)
                prefs.remove("copy");
        }
        QVERIFY(!Preferences(path).contains("copy"));
        // Removing the copy leaves the value it was copied from intact.
        QCOMPARE(Preferences(path).dataValue("list.two"), std::optional<QByteArray>(other));
    }

    // Another program may truncate or rewrite the file in place while the
    // values read from it are still being decoded, before the first save: the
    // values stay the ones read, and saves go on working.
    void fileChangedInPlaceAfterReadingKeepsValuesAndSaves_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("truncated") << "truncate";
        QTest::newRow("truncated halfway") << "halve";
        QTest::newRow("rewritten with other values") << "rewrite";
    }
    void fileChangedInPlaceAfterReadingKeepsValuesAndSaves()
    {
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QString path = dir.path() + "/preferences.json";
        QByteArray big(300 * 1024, '\0');
        for (qsizetype i = 0; i < big.size(); ++i)
            big[i] = char(i * 7 % 251);
        {
            Preferences prefs(path);
            prefs.setData("list", big);
            prefs.setString("s", "v");
        }
        Preferences prefs(path);
        // As a worker takes it to decode.
        const QByteArray base64 = prefs.dataValueAsBase64("list").value_or(QByteArray());

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray text = file.readAll();
        if (change == "truncate") {
            QVERIFY(file.resize(0));
        } else if (change == "halve") {
            QVERIFY(file.resize(text.size() / 2));
        } else {
            // The reversed bytes have the same length, so their base64 is the same length too. The
            // rewrite keeps the file size, as the write count checks.
            QByteArray other = big;
            std::reverse(other.begin(), other.end());
            QVERIFY(file.seek(0));
            QCOMPARE(file.write(QByteArray(text).replace(big.toBase64(), other.toBase64())), text.size());
        }
        file.close();

        // Saving after the change writes the values read at load time, not the file's new
        // contents.
        prefs.setString("s", "w");
        QVERIFY2(prefs.flush(), qPrintable(prefs.lastWriteError()));
        QCOMPARE(QByteArray::fromBase64(base64), big);
        QCOMPARE(prefs.dataValue("list"), std::optional<QByteArray>(big));
        Preferences reloaded(path);
        QCOMPARE(reloaded.dataValue("list"), std::optional<QByteArray>(big));
        QCOMPARE(reloaded.string("s"), QString("w"));
    }

    void emitsOnEverySetAndRemove()
    {
        // No file path. The test only checks the signals and the in-memory values.
        Preferences prefs(QString{});
        QSignalSpy spy(&prefs, &Preferences::valueChanged);
        prefs.setString("k", "v");
        // Setting the same value again still emits, so three calls give three signals.
        prefs.setString("k", "v");
        prefs.remove("k");
        QCOMPARE(spy.count(), 3);
        // The third signal, from remove, carries the key.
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
        // The unreadable file is moved aside byte for byte, and the instance starts with no
        // values.
        QVERIFY(!prefs.quarantinedPath().isEmpty());
        QFile kept(prefs.quarantinedPath());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("{ not json"));
        prefs.setString("k", "v");
        // Saving after a quarantine writes a fresh file at the original path.
        QVERIFY(prefs.flush());
        QCOMPARE(Preferences(path).string("k"), QString("v"));
    }

    // A read torn by another program's truncation can hold NULs inside a
    // string (from the page cache) and still parse: such a file is no JSON,
    // is kept aside like any unreadable one, and its value is never saved
    // again. Escaped control characters are ordinary text.
    void rawControlCharactersInStringsAreKeptAside_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("refused");
        // 200 KiB of 'x' as base64. The first row splits this text at 90000 and inserts 4096 NULs
        // inside the data string.
        const QByteArray base64 = QByteArray(200 * 1024, 'x').toBase64();
        const QByteArray nuls(4096, '\0');
        QTest::newRow("NULs in a large data value")
            << QByteArray("{\"list\": {\"$data\": \"" + base64.left(90000) + nuls + base64.mid(90000)
                          + "\"}, \"s\": \"v\"}")
            << true;
        QTest::newRow("NULs in a text") << QByteArray("{\"list\": \"ab" + nuls + "cd\", \"s\": \"v\"}") << true;
        // A raw NUL right after a backslash is still a raw control character.
        QTest::newRow("NUL after a backslash")
            << QByteArray(QByteArray("{\"list\": \"ab\\") + '\0' + "cd\", \"s\": \"v\"}") << true;
        // A raw 0x01 inside a key nested in an array is refused as well.
        QTest::newRow("control character in a nested key")
            << QByteArray("{\"list\": [{\"a\x01\": 1}], \"s\": \"v\"}") << true;
        // The escaped form is accepted and reads back as the 5 characters a, b, NUL, c, d.
        QTest::newRow("NUL written as an escape") << QByteArray("{\"list\": \"ab\\u0000cd\", \"s\": \"v\"}") << false;
    }
    void rawControlCharactersInStringsAreKeptAside()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        const QString path = dir.path() + "/preferences.json";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(text), text.size());
        file.close();

        {
            Preferences prefs(path);
            // A refused file gives no "list" value and a quarantine path. An accepted file gives
            // the value and no quarantine path.
            QCOMPARE(prefs.contains("list"), !refused);
            QCOMPARE(prefs.quarantinedPath().isEmpty(), !refused);
            if (refused) {
                QFile kept(prefs.quarantinedPath());
                QVERIFY(kept.open(QIODevice::ReadOnly));
                QCOMPARE(kept.readAll(), text);
            } else {
                QCOMPARE(prefs.string("list"), QString::fromUtf8("ab\0cd", 5));
            }
            prefs.setString("k", "v");
            QVERIFY(prefs.flush());
        }
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray written = saved.readAll();
        // The saved file names "list" only when the load accepted it, and it never holds a raw
        // NUL. The escaped NUL is written back as an escape.
        QCOMPARE(written.contains("\"list\""), !refused);
        QVERIFY(!written.contains('\0'));
        QCOMPARE(Preferences(path).string("k"), QString("v"));
    }

    // A full disk, say: the value stays in memory, every later change and
    // flush tries again, and the start of each run of failures is signalled once.
    void failedWriteIsReportedAndKeepsValueInMemory()
    {
        QTemporaryDir dir;
        const QString blocker = dir.path() + "/file";
        // Creates a regular file at the blocker path, so the folder for the preferences file
        // cannot be made there.
        const auto block = [&] {
            QFile file(blocker);
            return file.open(QIODevice::WriteOnly);
        };
        QVERIFY(block());
        quorril::ManualClock clock;
        Preferences prefs(blocker + "/preferences.json", clock); // its folder cannot be made
        QSignalSpy startedFailing(&prefs, &Preferences::writesStartedFailing);
        QSignalSpy writes(&prefs, &Preferences::written);
        prefs.setString("k", "v");
        // The quiet period has passed, so one write is attempted. written is emitted even though
        // the write fails.
        clock.advance(Preferences::quietPeriod);
        QCOMPARE(writes.count(), 1);
        QVERIFY(prefs.isFailingToWrite());
        QVERIFY(!prefs.lastWriteError().isEmpty());
        QCOMPARE(startedFailing.count(), 1);
        QCOMPARE(prefs.string("k"), QString("v"));
        // The value stays in memory and still counts as unsaved.
        QVERIFY(prefs.hasUnsavedChanges());
        // Retried at the next change and at a flush, without a second signal.
        prefs.setString("k", "w");
        clock.advance(Preferences::quietPeriod);
        QCOMPARE(writes.count(), 2);
        QVERIFY(!prefs.flush());
        QCOMPARE(startedFailing.count(), 1);

        // With the blocker gone, the next flush can create the folder and succeed, which ends the
        // failing run.
        QVERIFY(QFile::remove(blocker));
        QVERIFY(prefs.flush());
        QVERIFY(!prefs.isFailingToWrite());
        QCOMPARE(Preferences(blocker + "/preferences.json").string("k"), QString("w"));

        // A later run of failures is told again.
        QVERIFY(QDir(blocker).removeRecursively());
        QVERIFY(block());
        prefs.setString("k", "x");
        QVERIFY(!prefs.flush());
        // A new run of failures emits writesStartedFailing again.
        QCOMPARE(startedFailing.count(), 2);
    }

    // A drag sets the same keys many times a second: the file is written once
    // the values are quiet, always whole, and at the latest after the longest delay.
    void burstOfSetsWritesOnceWhenQuiet()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/preferences.json";
        quorril::ManualClock clock;
        Preferences prefs(path, clock);
        QSignalSpy writes(&prefs, &Preferences::written);
        // A missing file counts as whole. An existing file must parse as a JSON object without
        // error, so a half-written file would fail this check.
        const auto fileIsWhole = [&path] {
            QFile file(path);
            if (!file.exists())
                return true;
            QJsonParseError error{};
            return file.open(QIODevice::ReadOnly)
                && QJsonDocument::fromJson(file.readAll(), &error).isObject() && error.error == QJsonParseError::NoError;
        };

        // 40 sets 16 ms apart span 640 ms, and each set restarts the wait, so no write happens
        // during the burst.
        for (int i = 0; i < 40; ++i) {
            prefs.setInteger("x", i);
            clock.advance(std::chrono::milliseconds(16));
            QVERIFY(fileIsWhole());
        }
        QCOMPARE(writes.count(), 0);
        QVERIFY(!QFile::exists(path));
        // Once the values are quiet for the full period, a single write stores the last value, 39.
        clock.advance(Preferences::quietPeriod);
        QCOMPARE(writes.count(), 1);
        QVERIFY(fileIsWhole());
        QCOMPARE(Preferences(path).integer("x"), 39);
        // With no further changes, time passing brings no further writes.
        clock.advance(std::chrono::seconds(10));
        QCOMPARE(writes.count(), 1);

        // Values that never pause still reach the file.
        for (int i = 0; i < 400 && writes.count() == 1; ++i) {
            prefs.setInteger("x", 100 + i);
            clock.advance(std::chrono::milliseconds(16));
        }
        QCOMPARE(writes.count(), 2);
        // The value written is one set mid-burst, so it is at least 100 but not necessarily the
        // last.
        QVERIFY(Preferences(path).integer("x") >= 100);
        QVERIFY(fileIsWhole());
    }

    void flushAndDestructionWriteWhatIsUnsaved()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/preferences.json";
        quorril::ManualClock clock;
        {
            Preferences prefs(path, clock);
            prefs.setString("a", "1");
            QVERIFY(prefs.hasUnsavedChanges());
            // Flush writes at once without advancing the clock, and clears the unsaved state.
            QVERIFY(prefs.flush());
            QVERIFY(!prefs.hasUnsavedChanges());
            QCOMPARE(Preferences(path).string("a"), QString("1"));
            prefs.setString("b", "2");
        }
        // The unflushed "b" reached the file when the instance was destroyed.
        QCOMPARE(Preferences(path).string("b"), QString("2"));
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
